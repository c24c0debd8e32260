/*
 * Tests the projection feature end to end. This covers storing projection items in T_TY, keeping
 * stored file names inside the ShowFile folder, the frmTV player, the utlTMShow page control and
 * the frmTVEdit editor with its full-screen view. ProjectionTest builds on MeetingFixture and
 * fixes a single 1024 x 768 monitor through SetMonitorsProbe. It replaces gOpenProjectionFile with
 * a recorder, so nothing is handed to another program and the test can see what would have been
 * opened. RtfOf and PlainOf round-trip plain text through the RTF writer and reader, so assertions
 * compare text instead of exact RTF markup. TearDown deletes the singleton forms and flushes
 * deferred deletes before the fixture's own teardown.
 */
#include "common/TestSupport.h"
#include "controls/PropertyBag.h"
#include "core/Clock.h"
#include "core/CodePage.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/rtf/Rtf.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/DataFixture.h"
#include "data/SqliteDb.h"
#include "data/mdlSysDB.h"
#include "projection/RtfEditBar.h"
#include "projection/frmTV.h"
#include "projection/frmTVEdit.h"
#include "projection/frmTVEditShow.h"
#include "projection/mdlTVItem.h"
#include "projection/utlTMShow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vt::test
{
namespace
{

// Makes an item body from plain text by writing a plain-text QTextDocument out as RTF.
QString RtfOf(const QString& plain)
{
    QTextDocument doc;
    doc.setPlainText(plain);
    return rtf::WriteRtf(doc);
}

// Reads RTF back into a document and returns its plain text, the inverse of RtfOf.
QString PlainOf(const QString& rtfText)
{
    QTextDocument doc;
    rtf::ReadRtf(rtfText, &doc);
    return doc.toPlainText();
}

class ProjectionTest : public MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        // One 1024 x 768 monitor and no second one, so player sizes are predictable. The reload
        // check expects exactly 1024 x 768.
        SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), std::nullopt}; });
        gSysPar.control = 0;
        // The player reads and writes giCurTVNo as its current position, so each test starts it
        // from 0.
        giCurTVNo = 0;
        // Level 3 may edit through the player. One test lowers it to 1 to show editing is refused
        // and to 2 to show it is allowed.
        gOperatorLevel = 3;
        // Records the requested file and reports success, so the tests can check what the player
        // tried to open.
        gOpenProjectionFile = [this](const QString& f) {
            opened << f;
            return true;
        };
    }
    void TearDown() override
    {
        // The forms are singletons that would otherwise outlive the test; deleting them makes the
        // next instance() build fresh ones.
        if (frmTVEdit::exists())
            delete frmTVEdit::instance();
        if (frmTV::exists())
            delete frmTV::instance();
        frmTV::ResetCurrent();
        // Flushes deleteLater from closed forms so they are really gone before the fixture tears
        // down the database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gOpenProjectionFile = {};
        SetMonitorsProbe({});
        ClearFormRegistry();
        MeetingFixture::TearDown();
    }
    // Appends an item at the end of the list; its id.
    int32_t add(const QString& name, int16_t type, bool play, const QString& pathOrFull, const QString& body = {})
    {
        // The new item's number is the count of all stored items plus one; false loads non-playing
        // items too. With three items stored, the next gets number 4.
        std::vector<TYType> all;
        LoadTYList(all, false);
        TYType t;
        t.ty_no = int16_t(all.size() + 1);
        t.ty_name = name;
        t.ty_Type = type;
        t.ty_play = play;
        t.ty_path = pathOrFull;
        // Text items get page colour 0xA75F0E. The render test shows its low byte is red: 0x0E
        // red, 0x5F green, 0xA7 blue.
        t.ty_bcolor = type == tvText ? 0xA75F0E : 0;
        t.ty_txt = body;
        // True inserts a new row. The id returned is the one the save leaves in t.
        EXPECT_TRUE(SaveTYItem(t, true));
        return t.ty_id;
    }
    // Lists items as "number:name"; playOnly keeps only items marked to play.
    QStringList names(bool playOnly = false)
    {
        std::vector<TYType> items;
        LoadTYList(items, playOnly);
        QStringList n;
        for (const TYType& t : items)
            n << QString::number(t.ty_no) + QLatin1Char(':') + t.ty_name;
        return n;
    }
    QStringList opened;
};

TEST_F(ProjectionTest, ItemsKeepOrderAndRichTextBodies)
{
    // The body mixes curly and straight quotes, braces, a backslash and a line break, all of which
    // RTF must escape and restore.
    const QString body = QStringLiteral("第一页：“引号”和'单引号' \"双引号\"\n第二行 {大括号} \\反斜杠");
    add(QStringLiteral("开幕词"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(body));
    add(QStringLiteral("会场图"), tvPicture, false, gSysPath.ShowFile + QStringLiteral("hall.jpg"));
    add(QStringLiteral("It's \"quoted\""), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("闭幕")));

    EXPECT_EQ(names(), (QStringList{QStringLiteral("1:开幕词"), QStringLiteral("2:会场图"),
                                    QStringLiteral("3:It's \"quoted\"")}));
    // Filtering to playing items drops item 2 but keeps numbers 1 and 3 as stored; nothing is
    // renumbered.
    EXPECT_EQ(names(true), (QStringList{QStringLiteral("1:开幕词"), QStringLiteral("3:It's \"quoted\"")}));

    std::vector<TYType> items;
    ASSERT_TRUE(LoadTYList(items, false));
    EXPECT_EQ(PlainOf(items[0].ty_txt), body);
    // A file inside the projection folder is stored by its bare name.
    EXPECT_EQ(items[1].ty_path, QStringLiteral("hall.jpg"));
    // A picture item carries no body.
    EXPECT_EQ(items[1].ty_txt, QString());

    // Saving an existing item rewrites it in place.
    items[0].ty_name = QStringLiteral("开幕词（修改）");
    // False updates the existing row, so the count stays at 3.
    ASSERT_TRUE(SaveTYItem(items[0], false));
    EXPECT_EQ(names().first(), QStringLiteral("1:开幕词（修改）"));
    EXPECT_EQ(names().size(), 3);
}

TEST_F(ProjectionTest, DeleteRenumbersAndSwapExchangesOnlyTwoRows)
{
    const int32_t a = add(QStringLiteral("A"), tvText, true, {});
    const int32_t b = add(QStringLiteral("B"), tvText, true, {});
    const int32_t c = add(QStringLiteral("C"), tvText, true, {});
    add(QStringLiteral("D"), tvText, true, {});

    // Only the two positions trade places: B at 2 and C at 3 become C at 2 and B at 3, while A and
    // D keep theirs.
    ASSERT_TRUE(SwapTYItems(b, c));
    EXPECT_EQ(names(), (QStringList{"1:A", "2:C", "3:B", "4:D"}));
    // An unknown id fails and leaves the order as it was.
    EXPECT_FALSE(SwapTYItems(a, 9999));
    EXPECT_EQ(names(), (QStringList{"1:A", "2:C", "3:B", "4:D"}));

    // Deletion takes the id and the item's number. Every later item moves down one, so C, B, D
    // become 1, 2, 3.
    ASSERT_TRUE(DeleteTYItem(a, 1));
    EXPECT_EQ(names(), (QStringList{"1:C", "2:B", "3:D"}));
    std::vector<TYType> items;
    LoadTYList(items, false);
    // Removing the last item leaves no gap in the numbering.
    ASSERT_TRUE(DeleteTYItem(items.back().ty_id, 3));
    EXPECT_EQ(names(), (QStringList{"1:C", "2:B"}));
}

TEST_F(ProjectionTest, FileNamesAreConfinedToTheProjectionFolder)
{
    const QString base = gSysPath.ShowFile;
    struct Case {
        QString stored;
        QString usable;
        bool refused;
    } cases[] = {
        {QString(), QString(), false},
        {QStringLiteral("a.jpg"), base + QStringLiteral("a.jpg"), false},
        {QStringLiteral("sub\\b.jpg"), base + QStringLiteral("sub/b.jpg"), false},
        {QStringLiteral("../SysData/Vote.ini"), QString(), true},
        {QStringLiteral("sub/../../x.jpg"), QString(), true},
        {QStringLiteral("/srv/pictures/c.jpg"), QStringLiteral("/srv/pictures/c.jpg"), false},
    };
    for (const Case& k : cases) {
        bool refused = false;
        EXPECT_EQ(UsableShowPath(k.stored, &refused), k.usable) << k.stored.toStdString();
        EXPECT_EQ(refused, k.refused) << k.stored.toStdString();
    }
    // StoreShowPath is the reverse: it strips the folder prefix and leaves an outside absolute
    // path whole.
    EXPECT_EQ(StoreShowPath(base + QStringLiteral("sub/b.jpg")), QStringLiteral("sub/b.jpg"));
    EXPECT_EQ(StoreShowPath(QStringLiteral("/srv/c.jpg")), QStringLiteral("/srv/c.jpg"));

    // A text page's background with ".." is not taken; the size still is.
    const TextPagePath p = SplitTextPagePath(QStringLiteral("15360,11520,../../etc/x.jpg"));
    EXPECT_TRUE(p.hasSize);
    EXPECT_EQ(p.width, 15360);
    EXPECT_TRUE(p.back.isEmpty());
    EXPECT_TRUE(p.backRefused);
    // Two fields give a size but no background.
    const TextPagePath two = SplitTextPagePath(QStringLiteral("100,200"));
    EXPECT_TRUE(two.hasSize);
    EXPECT_FALSE(two.hasBack);
    EXPECT_FALSE(SplitTextPagePath(QStringLiteral("7")).hasSize);
    // An empty background still writes the trailing comma, matching the "15360,11520," used by
    // add.
    EXPECT_EQ(BuildTextPagePath(1, 2, QString()), QStringLiteral("1,2,"));
    EXPECT_EQ(BuildTextPagePath(1, 2, base + QStringLiteral("bg.jpg")), QStringLiteral("1,2,bg.jpg"));
}

// A document item shows the bare page with the button strip and is never
// handed to another program, wherever it lies; a recording outside the
// projection folder is opened only when the operator agrees; a stored name
// leaving the folder is refused.
TEST_F(ProjectionTest, PlayerOpensNoDocumentAndAsksBeforeARecordingOutside)
{
    QDir().mkpath(gSysPath.ShowFile);
    const QString outside = QDir::tempPath() + QStringLiteral("/vt_projection_outside.doc");
    const QString clip = QDir::tempPath() + QStringLiteral("/vt_projection_outside.mp4");
    // Writes three one-byte files: an outside document, an outside recording, and a document
    // inside the projection folder.
    for (const QString& name : {outside, clip, gSysPath.ShowFile + QStringLiteral("议程.doc")}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Item 1 escapes the folder, item 2 is an outside document, item 3 an inside document and item
    // 4 an outside recording.
    add(QStringLiteral("逃逸"), tvFile, true, QStringLiteral("../SysData/Vote.ini"));
    add(QStringLiteral("外部"), tvFile, true, outside);
    add(QStringLiteral("议程"), tvFile, true, QStringLiteral("议程.doc"));
    add(QStringLiteral("录像"), tvMedia, true, clip);

    Boxes().clear();
    // Creating the player shows item 1, whose refused name produces the path-not-found box checked
    // next.
    frmTV* tv = frmTV::instance(); // shows item 1
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_TRUE(Boxes().boxes.back().text.startsWith(QStringLiteral("找不到路径：")));

    for (int16_t no : {2, 3}) {
        SCOPED_TRACE(no);
        Boxes().clear();
        tv->ShowList(no, false);
        EXPECT_TRUE(Boxes().boxes.empty()) << "nothing to ask: the document is not opened";
        // Items 2 and 3 are documents: no box, shown as the document part with the help bar, and
        // never passed to gOpenProjectionFile.
        EXPECT_EQ(tv->page()->ShowPart(), utlTMShow::spDocument);
        EXPECT_TRUE(tv->helpBar()->isVisible());
    }
    EXPECT_TRUE(opened.isEmpty());

    Boxes().clear();
    // The preloaded vbNo answers the question about the outside recording. The question names the
    // file, and nothing is opened.
    Boxes().answers = {vbNo};
    tv->ShowList(4, false);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.contains(clip));
    EXPECT_TRUE(opened.isEmpty());

    Boxes().clear();
    Boxes().answers = {vbYes};
    // Item 3 is a document and asks nothing, so the single queued vbYes is left for item 4. Only
    // the recording is opened.
    tv->ShowList(3, false);
    tv->ShowList(4, false);
    EXPECT_EQ(opened, QStringList{clip});
    QFile::remove(outside);
    QFile::remove(clip);
}

TEST_F(ProjectionTest, PlayerWrapsRoundAtBothEnds)
{
    add(QStringLiteral("一"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("一")));
    add(QStringLiteral("不播"), tvText, false, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("x")));
    add(QStringLiteral("二"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("二")));
    add(QStringLiteral("三"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("三")));

    frmTV* tv = frmTV::instance();
    // Only playing items count. From here on numbers are positions among the three played items,
    // so "三", stored as number 4, is reached as 3.
    ASSERT_EQ(tv->itemCount(), 3);
    EXPECT_EQ(giCurTVNo, 1);
    struct Step {
        int key;
        int16_t expect;
    } steps[] = {
        {Qt::Key_F11, 3},      {Qt::Key_F12, 1},      {Qt::Key_PageDown, 2}, {Qt::Key_Down, 3},
        {Qt::Key_F12, 1},      {Qt::Key_PageUp, 3},   {Qt::Key_Up, 2},
    };
    for (const Step& s : steps) {
        tv->KeyDown(s.key);
        EXPECT_EQ(giCurTVNo, s.expect);
        EXPECT_EQ(frmTV::currentNo(), s.expect);
    }
    tv->cmdMenu_Click(1); // 后翻
    EXPECT_EQ(giCurTVNo, 3);
    tv->cmdMenu_Click(0); // 前翻
    EXPECT_EQ(giCurTVNo, 2);
    // Out-of-range targets wrap as the keys do: above the count goes to the first, 0 goes to the
    // last.
    tv->ShowList(99, false);
    EXPECT_EQ(giCurTVNo, 1);
    tv->ShowList(0, false);
    EXPECT_EQ(giCurTVNo, 3);
    EXPECT_EQ(PlainOf(tv->page()->rtfText()), QStringLiteral("三"));
}

// The player counts its steps in full numbers: "next" on the last of as many
// items as a meeting holds (32767) goes round to the first, "previous" on the
// first to the last, by key and by button.
TEST_F(ProjectionTest, PlayerGoesRoundPastTheLastOfTheMostItems)
{
    {
        // The 32767 rows are inserted with one prepared statement in a single transaction instead
        // of through add. Only the first and last rows get bodies, so the page check can tell them
        // apart.
        SqliteDb::Transaction tx(*gAdoConn);
        SqlStatement st = gAdoConn->prepare(QStringLiteral(
            "Insert Into T_TY(ty_no, ty_name, ty_Type, ty_play, ty_path, ty_txt) Values(?, ?, ?, 1, '15360,11520,', ?)"));
        for (int i = 1; i <= 32767; ++i) {
            // The statement is reset before each bind so the same prepared insert is reused for
            // every row.
            st.reset();
            const QString body = i == 1 ? RtfOf(QStringLiteral("第一")) : i == 32767 ? RtfOf(QStringLiteral("最后")) : QString();
            // Values bind in placeholder order: ty_no, ty_name, ty_Type, ty_txt. ty_play and
            // ty_path are fixed in the SQL.
            ASSERT_TRUE(st.bindAll({i, QString::number(i), tvText, body}) && st.exec()) << i;
        }
        ASSERT_TRUE(tx.commit());
    }
    frmTV* tv = frmTV::instance();
    ASSERT_EQ(tv->itemCount(), 32767);
    ASSERT_EQ(giCurTVNo, 1);
    const struct {
        const char* step;
        std::function<void()> take;
        int16_t expect;
        const char* page;
    } steps[] = {
        {"F11 on the first", [&] { tv->KeyDown(Qt::Key_F11); }, 32767, "最后"},
        {"F12 on the last", [&] { tv->KeyDown(Qt::Key_F12); }, 1, "第一"},
        {"Up on the first", [&] { tv->KeyDown(Qt::Key_Up); }, 32767, "最后"},
        {"PageDown on the last", [&] { tv->KeyDown(Qt::Key_PageDown); }, 1, "第一"},
        {"前翻 on the first", [&] { tv->cmdMenu_Click(0); }, 32767, "最后"},
        {"后翻 on the last", [&] { tv->cmdMenu_Click(1); }, 1, "第一"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.take();
        EXPECT_EQ(giCurTVNo, s.expect);
        EXPECT_EQ(frmTV::currentNo(), s.expect);
        // The list row is 0-based, so it is the number minus one.
        EXPECT_EQ(tv->showList()->currentRow(), s.expect - 1);
        // Checking the page text proves the right body was loaded, not just that the counter
        // moved.
        EXPECT_EQ(PlainOf(tv->page()->rtfText()), QString::fromUtf8(s.page));
    }
}

// The help bar and the text-edit bar follow the mouse while the left button
// is held on them; a double click puts the help bar back in its corner. The
// bar's "黑体" and 36 reach the caret of the page shown when the player loads.
TEST_F(ProjectionTest, PlayerBarsFollowTheMouseAndTheBarsFontReachesThePage)
{
    add(QStringLiteral("一"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("原文")));
    frmTV* tv = frmTV::instance();
    // Builds a mouse event with both the local and the global position and delivers it
    // synchronously, so its effect can be checked on the next line.
    const auto mouse = [](QEvent::Type type, QWidget* w, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    const auto mouseMove = [&](QWidget* w, QPoint at, Qt::MouseButtons held) {
        mouse(QEvent::MouseMove, w, at, Qt::NoButton, held);
    };
    const auto press = [&](QWidget* w, QPoint at) {
        mouse(QEvent::MouseButtonPress, w, at, Qt::LeftButton, Qt::LeftButton);
    };
    const auto release = [&](QWidget* w, QPoint at) {
        mouse(QEvent::MouseButtonRelease, w, at, Qt::LeftButton, Qt::NoButton);
    };
    // A double click is followed by a release, as a real click sequence ends.
    const auto doubleClick = [&](QWidget* w, QPoint at) {
        mouse(QEvent::MouseButtonDblClick, w, at, Qt::LeftButton, Qt::LeftButton);
        release(w, at);
    };

    // On load the page caret takes the edit bar's size of 36. The family is checked only where the
    // font list offers "黑体".
    const QTextCharFormat caret = tv->page()->Rtf()->currentCharFormat();
    EXPECT_EQ(caret.fontPointSize(), 36.0);
    EXPECT_EQ(tv->editBar()->fontSize()->currentText(), QStringLiteral("36"));
    if (tv->editBar()->fontName()->findText(QStringLiteral("黑体")) >= 0)
        EXPECT_EQ(caret.fontFamilies().toStringList().value(0), QStringLiteral("黑体"));

    tv->KeyDown(Qt::Key_F2);
    QWidget* help = tv->helpBar();
    ASSERT_TRUE(help->isVisible());
    // The help bar's home is the player's bottom-right corner.
    const QPoint corner(tv->width() - help->width(), tv->height() - help->height());
    EXPECT_EQ(help->pos(), corner);
    // a move without a button sets where the bar is held; the left button drags
    mouseMove(help, {500, 10}, Qt::NoButton);
    // The earlier buttonless move fixed the held point at (500, 10). Moving to (460, -90) with the
    // left button shifts the bar by (-40, -100).
    mouseMove(help, {460, -90}, Qt::LeftButton);
    EXPECT_EQ(help->pos(), corner + QPoint(-40, -100));
    mouseMove(help, {520, 0}, Qt::LeftButton); // the bar's own pixels: held at (500, 10)
    // Event positions are in the bar's current coordinates: (520, 0) less the held (500, 10) is
    // (20, -10), giving a total of (-20, -110).
    EXPECT_EQ(help->pos(), corner + QPoint(-20, -110));
    // Moves with only the right button held do not drag.
    mouseMove(help, {300, 300}, Qt::RightButton);
    EXPECT_EQ(help->pos(), corner + QPoint(-20, -110));
    // held on the legend, the bar under it moves
    QWidget* legend = help->findChild<QWidget*>(QStringLiteral("labHelp"));
    ASSERT_NE(legend, nullptr);
    // A press sets the held point to (5, 5), so moving to (35, 5) shifts the bar 30 right, to (10,
    // -110).
    press(legend, {5, 5});
    mouseMove(legend, {35, 5}, Qt::LeftButton);
    EXPECT_EQ(help->pos(), corner + QPoint(10, -110));
    release(legend, {35, 5});
    doubleClick(legend, {35, 5});
    EXPECT_EQ(help->pos(), corner);

    // the text-edit bar, open for editing
    tv->KeyDown(Qt::Key_F4);
    // F4 turns editing on; operator level 3 allows it.
    ASSERT_TRUE(tv->editing());
    QWidget* bar = tv->editBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint at = bar->pos();
    press(bar, {900, 10});
    // Held at (900, 10) and moved to (850, -190), the edit bar shifts by (-50, -200).
    mouseMove(bar, {850, -190}, Qt::LeftButton);
    EXPECT_EQ(bar->pos(), at + QPoint(-50, -200));
    release(bar, {900, 10});
    doubleClick(bar, {900, 10});
    EXPECT_EQ(bar->pos(), at + QPoint(-50, -200)) << "only the help bar goes back";
    // what the operator types now takes the bar's font
    tv->page()->Rtf()->insertPlainText(QStringLiteral("新"));
    const QTextCursor typed = tv->page()->Rtf()->document()->find(QStringLiteral("新"));
    ASSERT_FALSE(typed.isNull());
    // Text typed after load takes the 36-point size the bar gave the caret.
    EXPECT_EQ(typed.charFormat().fontPointSize(), 36.0);
}

// The help bar goes back to the bottom right corner when the player loads and
// on a double click only: a resize of the player, or an item that re-places
// it, leaves the bar where the operator put it.
TEST_F(ProjectionTest, PlayerHelpBarKeepsItsPlaceWhenThePlayerIsResized)
{
    add(QStringLiteral("一"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("一")));
    add(QStringLiteral("二"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("二")));
    const auto mouse = [](QEvent::Type type, QWidget* w, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Recomputes the corner from the player's current size, unlike the corner taken once at load.
    const auto cornerOf = [](frmTV* tv) {
        return QPoint(tv->width() - tv->helpBar()->width(), tv->height() - tv->helpBar()->height());
    };
    // Screenshots are taken only when VT_SHOTS_DIR is set. Each one first spins the event loop ten
    // times with short waits so the screen is painted, then grabs the whole screen.
    const QString shots = qEnvironmentVariable("VT_SHOTS_DIR");
    const auto shot = [&](const char* name) {
        if (shots.isEmpty())
            return;
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(shots + QLatin1Char('/') + QLatin1String(name));
    };

    frmTV* tv = frmTV::instance();
    ASSERT_TRUE(tv->isVisible());
    QWidget* help = tv->helpBar();
    tv->KeyDown(Qt::Key_F2);
    ASSERT_TRUE(help->isVisible());
    const QPoint corner = cornerOf(tv);
    EXPECT_EQ(help->pos(), corner);

    // Unmoved, the bar stays put too: the corner is taken at load only.
    tv->resize(tv->width() - 100, tv->height() - 80);
    EXPECT_EQ(help->pos(), corner);

    // Moved by the operator, then the player resized and re-placed by the next item.
    mouse(QEvent::MouseMove, help, {300, 10}, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, help, {300, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, help, {260, -290}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, help, {260, -290}, Qt::LeftButton, Qt::NoButton);
    const QPoint moved = corner + QPoint(-40, -300);
    ASSERT_EQ(help->pos(), moved);
    shot("tv-1-help-bar-moved.png");
    tv->resize(tv->width() - 200, tv->height() - 150);
    EXPECT_EQ(help->pos(), moved);
    shot("tv-2-player-resized.png");
    // F12 moves to item 2, which re-places the player; the bar keeps the operator's position.
    tv->KeyDown(Qt::Key_F12);
    ASSERT_EQ(giCurTVNo, 2);
    EXPECT_EQ(help->pos(), moved);
    tv->resize(tv->width() - 150, tv->height() - 100);
    EXPECT_EQ(help->pos(), moved);

    // A double click puts it in the corner of the player as it is now.
    tv->KeyDown(Qt::Key_F2);
    // F2 toggles the help bar, so a second press covers the case where the first hid it.
    if (!help->isVisible())
        tv->KeyDown(Qt::Key_F2);
    ASSERT_TRUE(help->isVisible());
    mouse(QEvent::MouseButtonDblClick, help, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, help, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(help->pos(), cornerOf(tv));
    // The player has shrunk since load, so its current corner differs from the load-time corner.
    EXPECT_NE(cornerOf(tv), corner);

    // Loaded again, the bar starts in the corner.
    mouse(QEvent::MouseMove, help, {300, 10}, Qt::NoButton, Qt::NoButton);
    // A left-button move after a buttonless one drags without a press, moving the bar off the
    // corner before the player is closed.
    mouse(QEvent::MouseMove, help, {250, -40}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(help->pos(), cornerOf(tv));
    // Close deletes the player once deferred deletes run. The new instance starts at the probe's
    // 1024 x 768 with the bar in its corner.
    tv->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frmTV::exists());
    tv = frmTV::instance();
    EXPECT_EQ(tv->helpBar()->pos(), cornerOf(tv));
    EXPECT_EQ(tv->size(), QSize(1024, 768));
}

TEST_F(ProjectionTest, PlayerWritesAnEditedPageBackWhenLeavingIt)
{
    add(QStringLiteral("一"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("原文")));
    add(QStringLiteral("二"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("二")));
    frmTV* tv = frmTV::instance();
    tv->KeyDown(Qt::Key_F4);
    ASSERT_TRUE(tv->editing());
    tv->page()->Rtf()->setPlainText(QStringLiteral("改过的文字"));
    tv->KeyDown(Qt::Key_F4); // editing ends
    // Leaving the edited page with F12 writes its text back, keeps its path and leaves item 2
    // untouched.
    tv->KeyDown(Qt::Key_F12);
    std::vector<TYType> items;
    LoadTYList(items, false);
    EXPECT_EQ(PlainOf(items[0].ty_txt), QStringLiteral("改过的文字"));
    EXPECT_EQ(items[0].ty_path, QStringLiteral("15360,11520,"));
    EXPECT_EQ(PlainOf(items[1].ty_txt), QStringLiteral("二"));
}

// Pages made on another screen size keep their stored rows when merely shown;
// a level-1 operator cannot edit through the player; a failed write-back
// keeps the page as stored and says so.
TEST_F(ProjectionTest, PlayerWritesOnlyEditedPagesOfAnOperatorAllowedToEdit)
{
    // A stored page size other than the probe screen's 15360,11520, i.e. a page made on another
    // screen.
    const QString made = QStringLiteral("19200,14400,");
    add(QStringLiteral("一"), tvText, true, made, RtfOf(QStringLiteral("原文")));
    add(QStringLiteral("二"), tvText, true, made, RtfOf(QStringLiteral("二")));
    // Snapshots path, colour and body of every row, so any rewrite of an unedited page shows up as
    // a change.
    const auto rows = [] {
        std::vector<TYType> items;
        LoadTYList(items, false);
        QStringList out;
        for (const TYType& t : items)
            out << t.ty_path + QLatin1Char('|') + QString::number(t.ty_bcolor) + QLatin1Char('|') + t.ty_txt;
        return out;
    };
    const QStringList stored = rows();

    // Viewed back and forth on a 1024 x 768 screen.
    frmTV* tv = frmTV::instance();
    // With two items this goes 1 to 2, 2 to 1 (wrap), 1 to 2 (wrap), leaving each page unedited.
    for (int key : {Qt::Key_F12, Qt::Key_F12, Qt::Key_F11})
        tv->KeyDown(key);
    tv->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(), stored);

    // Level 1: F4 opens no editing, and text changed anyhow is not stored.
    gOperatorLevel = 1;
    tv = frmTV::instance();
    tv->KeyDown(Qt::Key_F4);
    EXPECT_FALSE(tv->editing());
    // The text is changed directly, without F4; leaving the page must still store nothing.
    tv->page()->Rtf()->setPlainText(QStringLiteral("一级改的"));
    tv->KeyDown(Qt::Key_F12);
    tv->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(), stored);

    // A write-back the database refuses.
    gOperatorLevel = 2;
    // The trigger aborts every update of T_TY, so the write-back on leaving the page fails.
    ASSERT_GE(AdoConnExecute(QStringLiteral(
                  "Create Trigger no_write Before Update On T_TY Begin Select Raise(Abort, 'locked'); End")),
              0);
    tv = frmTV::instance();
    tv->KeyDown(Qt::Key_F4);
    ASSERT_TRUE(tv->editing());
    tv->page()->Rtf()->setPlainText(QStringLiteral("写不进去"));
    tv->KeyDown(Qt::Key_F4);
    Boxes().clear();
    tv->KeyDown(Qt::Key_F12);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    // One box names the page "一". The stored rows stay unchanged.
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("文字页“一”的修改未能保存。"));
    EXPECT_EQ(rows(), stored);
    // Coming back shows the stored text, not the failed edit, and raises no second box.
    tv->KeyDown(Qt::Key_F11); // back on the page: as stored
    EXPECT_EQ(PlainOf(tv->page()->rtfText()), QStringLiteral("原文"));
    EXPECT_EQ(Boxes().boxes.size(), 1u);
}

TEST(PageControl, KeptPropertiesPersistWithoutChangingWhatIsShown)
{
    utlTMShow page;
    // the values a newly placed control starts with
    EXPECT_EQ(page.TextColor(), 0);
    EXPECT_EQ(page.TextColor2(), -1);
    EXPECT_TRUE(page.Text().isEmpty());
    EXPECT_FALSE(page.AutoFontSize());
    EXPECT_EQ(page.AutoFontMax(), 42.0f);
    EXPECT_EQ(page.AutoFontMin(), 9.0f);
    EXPECT_EQ(page.Slide(), 1);
    EXPECT_EQ(page.TextAlignmentX(), 0);
    EXPECT_EQ(page.TextAlignmentY(), 0);
    // Writing a fresh control's properties stores none of these keys.
    PropertyBag empty;
    page.WriteProperties(empty);
    for (const char* key : {"TextColor", "TextColor2", "Text", "AutoFontSize", "AutoFontMax", "AutoFontMin",
                            "Slide", "TextAlignmentX", "TextAlignmentY", "ShowType", "Path"})
        EXPECT_FALSE(empty.Contains(QString::fromLatin1(key))) << key; // defaults are not stored

    QStringList changed;
    // Each setter below emits PropertyChanged once with its property name, in call order.
    QObject::connect(&page, &utlTMShow::PropertyChanged, [&](const QString& n) { changed << n; });
    page.setTextColor(0xFF);
    page.setTextColor2(0x00FF00);
    page.setText(QStringLiteral("不显示"));
    page.setAutoFontSize(true);
    page.setAutoFontMax(60);
    page.setAutoFontMin(12);
    page.setSlide(3);
    page.setTextAlignmentX(2);
    page.setTextAlignmentY(1);
    EXPECT_EQ(changed, (QStringList{"TextColor", "TextColor2", "Text", "AutoFontSize", "AutoFontMax",
                                    "AutoFontMin", "Slide", "TextAlignmentX", "TextAlignmentY"}));
    page.setShowType(1);
    page.setPath(QStringLiteral("/nowhere/a.txt"));
    PropertyBag bag;
    page.WriteProperties(bag);
    // Read takes the key and a default returned when the key is absent.
    EXPECT_EQ(bag.Read(QStringLiteral("Text"), QString()).toString(), QStringLiteral("不显示"));
    EXPECT_EQ(bag.Read(QStringLiteral("TextColor2"), -1).toInt(), 0x00FF00);

    // Loading takes the stored values and chooses no layer.
    utlTMShow loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.TextColor(), 0xFF);
    EXPECT_EQ(loaded.TextColor2(), 0x00FF00);
    EXPECT_EQ(loaded.Text(), QStringLiteral("不显示"));
    EXPECT_TRUE(loaded.AutoFontSize());
    EXPECT_EQ(loaded.AutoFontMax(), 60.0f);
    EXPECT_EQ(loaded.AutoFontMin(), 12.0f);
    EXPECT_EQ(loaded.Slide(), 3);
    EXPECT_EQ(loaded.TextAlignmentX(), 2);
    EXPECT_EQ(loaded.TextAlignmentY(), 1);
    EXPECT_EQ(loaded.ShowType(), 1);
    EXPECT_EQ(loaded.Path(), QStringLiteral("/nowhere/a.txt"));
    // ShowType comes back as 1, yet ShowPart stays 0: loading shows nothing until the page is
    // refreshed.
    EXPECT_EQ(loaded.ShowPart(), 0);
    // the text is never shown in the text layer
    loaded.Refresh();
    EXPECT_TRUE(loaded.findChild<QPlainTextEdit*>(QStringLiteral("txtData"))->toPlainText().isEmpty());
}

TEST(PageControl, SurfaceSettingsPersistAndLeaveThePageAsDrawn)
{
    const QStringList surface{"Appearance", "BackStyle", "BorderStyle"};
    utlTMShow page;
    EXPECT_EQ(page.Appearance(), 1); // 3-D
    EXPECT_EQ(page.BackStyle(), 1);  // opaque
    EXPECT_EQ(page.BorderStyle(), 0);
    PropertyBag empty;
    page.WriteProperties(empty);
    for (const QString& key : surface)
        EXPECT_FALSE(empty.Contains(key)) << key.toStdString();

    page.resize(120, 90);
    page.setRtfText(RtfOf(QStringLiteral("页")));
    page.setShowType(2);
    // A rendered RTF page gives the control pixels to compare before and after the surface
    // changes.
    page.setPreviewRtf(true);
    const QImage before = page.grab().toImage();
    QStringList changed;
    QObject::connect(&page, &utlTMShow::PropertyChanged, [&](const QString& n) { changed << n; });
    page.setAppearance(0);
    page.setBackStyle(0); // no effect, and nothing to save
    page.setBorderStyle(1);
    // BackStyle 0 emits nothing and the value stays 1.
    EXPECT_EQ(changed, (QStringList{"Appearance", "BorderStyle"}));
    EXPECT_EQ(page.BackStyle(), 1);
    // The grab after the surface changes matches the one before, pixel for pixel.
    EXPECT_EQ(page.grab().toImage(), before);

    // Stored ahead of the control's other settings; a stored back style is loaded and kept.
    PropertyBag bag;
    page.WriteProperties(bag);
    // Write takes the value and its default; writing 0 against a default of 1 stores it.
    bag.Write(QStringLiteral("BackStyle"), int16_t(0), int16_t(1));
    utlTMShow loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.Appearance(), 0);
    EXPECT_EQ(loaded.BackStyle(), 0);
    EXPECT_EQ(loaded.BorderStyle(), 1);
    PropertyBag again;
    loaded.WriteProperties(again);
    // The three surface keys come first, in this order.
    EXPECT_EQ(again.Keys().mid(0, 3), surface);
    EXPECT_EQ(again.Read(QStringLiteral("BackStyle"), 1).toInt(), 0);
}

TEST(PageControl, GetTextFromFileJoinsTheLinesWithCrLf)
{
    Boxes().clear();
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"crlf.txt", "第一行\r\n第二行\r\n", "第一行\r\n第二行"},
        {"lf.txt", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
        {"cr.txt", "a\rb", "a\r\nb"},
        {"bom.txt", "\xEF\xBB\xBF议程", "议程"},
        {"gbk.txt", CodePage::ToGbk(QStringLiteral("会议\r\n议程")), "会议\r\n议程"},
        {"empty.txt", "", ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(utlTMShow::GetTextFromFile(path), QString::fromUtf8(c.text)) << c.name;
    }
    // A missing file is no error.
    EXPECT_TRUE(utlTMShow::GetTextFromFile(dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
    EXPECT_TRUE(utlTMShow::GetTextFromFile(QString()).isEmpty());
    EXPECT_TRUE(Boxes().boxes.empty());

    // A file that opens but whose first byte cannot be read.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // Skipped where /proc/self/mem does not exist.
    if (!ExistFile(unreadable))
        GTEST_SKIP() << "no /proc here";
    EXPECT_TRUE(utlTMShow::GetTextFromFile(unreadable).isEmpty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("utlTMShow_GetTextFromFile"));
    // The read failure is reported in one information box titled after the function.
    EXPECT_EQ(Boxes().boxes[0].style, vbInformation);
    EXPECT_FALSE(Boxes().boxes[0].text.isEmpty());
    Boxes().clear();
}

TEST(PageControl, LowerExtension)
{
    const struct {
        const char* path;
        const char* ext;
    } cases[] = {{"/a/b.JPG", "jpg"}, {"/a/b.tar.Gz", "gz"},     {"/a/noext", ""}, {".hidden", ""},
                 {"x.", ""},          {"/dir.d/file", "d/file"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(utlTMShow::LowerExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
}

TEST(PageControl, BackPicturePaintPictureSelectTextAndDelay)
{
    QWidget host;
    host.resize(200, 150);
    QImage back(200, 150, QImage::Format_RGB32);
    back.fill(Qt::white);
    back.setPixel(35, 25, qRgb(255, 0, 0)); // under the control's first pixel
    // The container's picture comes from its "picture" property. The red pixel sits under the
    // control's top-left corner at (35, 25).
    host.setProperty("picture", back);
    utlTMShow page(&host);
    page.setGeometry(35, 25, 60, 40);

    // what lies behind: the part of the container's picture under the control
    page.SetBackPicture();
    ASSERT_EQ(page.BackPicture().size(), QSize(60, 40));
    EXPECT_EQ(page.BackPicture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(page.BackPicture().pixel(1, 1), qRgb(255, 255, 255));
    // a given picture is stretched over the control
    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The 2 x 2 image is stretched to 60 x 40, so the far corner (59, 39) is blue.
    page.SetBackPicture(blue);
    EXPECT_EQ(page.BackPicture().pixel(59, 39), qRgb(0, 0, 255));
    // no picture behind: the container's back colour
    host.setProperty("picture", QVariant());
    QPalette pal = host.palette();
    pal.setColor(host.backgroundRole(), QColor(0, 128, 0));
    host.setPalette(pal);
    // Without a picture, the container's background-role colour fills the back picture.
    page.SetBackPicture();
    EXPECT_EQ(page.BackPicture().pixel(30, 20), qRgb(0, 128, 0));

    // a picture drawn at (150, 150) twips scaled to 300 by 150 twips: 10,10 to 29,19 in pixels
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // At 15 twips per pixel, 150,150 is pixel 10,10; 300 by 150 twips is 20 by 10 pixels, covering
    // 10..29 by 10..19, so (30, 20) keeps the green.
    page.PaintPicture(red, 150, 150, 300, 150);
    EXPECT_EQ(page.BackPicture().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(page.BackPicture().pixel(29, 19), qRgb(255, 0, 0));
    EXPECT_EQ(page.BackPicture().pixel(30, 20), qRgb(0, 128, 0));
    // natural size, and an AND with black leaves black
    QImage black(3, 3, QImage::Format_RGB32);
    black.fill(Qt::black);
    // Drawn at natural size, the 3 x 3 image covers pixels 0..2, so (3, 3) is untouched.
    page.PaintPicture(black, 0, 0);
    EXPECT_EQ(page.BackPicture().pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(page.BackPicture().pixel(3, 3), qRgb(0, 128, 0));
    page.PaintPicture(red, 0, 0, -1, -1, 0, 0, -1, -1, 0x8800C6);
    EXPECT_EQ(page.BackPicture().pixel(1, 1), qRgb(0, 0, 0));

    // SelectText works on the edit-mode text only while it is shown
    host.show();
    auto* txt = page.findChild<QPlainTextEdit*>(QStringLiteral("txtData"));
    txt->setPlainText(QStringLiteral("第一行\n第二行"));
    page.SelectText(true);
    // "第一行\n第二行" is 3 + 1 + 3 = 7 characters, the line break counting as one.
    EXPECT_EQ(txt->textCursor().selectedText().size(), 7);
    page.SelectText(false);
    EXPECT_FALSE(txt->textCursor().hasSelection());
    // Deselecting leaves the caret at the end, position 7.
    EXPECT_EQ(txt->textCursor().position(), 7);
    txt->hide();
    QTextCursor c = txt->textCursor();
    c.setPosition(2);
    txt->setTextCursor(c);
    page.SelectText(true);
    // While hidden, the caret set at 2 is left alone.
    EXPECT_EQ(txt->textCursor().position(), 2);

    // Delay yields to the message loop until the clock has moved on
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        Clock::advance(20);
    });
    timer.start(0);
    // Each zero-interval tick advances the fake clock 20 ms. Delay must keep processing events
    // while it waits, otherwise the clock would never reach 50, which takes at least three ticks
    // (60 >= 50).
    page.Delay(50);
    Clock::useReal();
    EXPECT_GE(ticks, 3);
}

TEST_F(ProjectionTest, PageScrollStepsAndArrowHiding)
{
    utlTMShow page;
    page.resize(400, 300);
    page.show();
    // Nothing scrolls while no rendered page is shown.
    page.setShowType(2);
    // Without RTF there is no rendered page, so ScrollStart does nothing.
    page.ScrollStart(true);
    EXPECT_EQ(page.scrollStep(), 0);
    EXPECT_FALSE(page.scrolling());

    page.setRtfText(RtfOf(QStringLiteral("页")));
    page.setShowType(2);
    page.setPreviewRtf(true);
    struct {
        bool up;
        int16_t step;
    } cases[] = {{true, 2}, {false, -2}};
    for (const auto& c : cases) {
        page.ScrollStart(c.up);
        EXPECT_EQ(page.scrollStep(), c.step);
        EXPECT_TRUE(page.scrolling());
        page.tmrScroll_Timer();
        page.ScrollStop();
        EXPECT_EQ(page.scrollStep(), 0);
        EXPECT_FALSE(page.scrolling());
    }
    page.ScrollStart(true);
    // ScrollTop also stops a running scroll.
    page.ScrollTop();
    EXPECT_FALSE(page.scrolling());

    // Pressing arrow 0 shows the arrows and scrolls with the up step.
    page.arrowPressed(0);
    EXPECT_TRUE(page.arrowsVisible());
    EXPECT_EQ(page.scrollStep(), 2);
    page.tmrShowMove_Timer(); // the pressed arrow keeps both shown
    EXPECT_TRUE(page.arrowsVisible());
    // Release clears the step and starts the hide timer; its next tick hides the arrows and stops
    // the timer.
    page.arrowReleased(0);
    EXPECT_TRUE(page.arrowShowTimerActive());
    EXPECT_EQ(page.scrollStep(), 0);
    page.tmrShowMove_Timer();
    EXPECT_FALSE(page.arrowsVisible());
    EXPECT_FALSE(page.arrowShowTimerActive());
}

TEST_F(ProjectionTest, PageFileKinds)
{
    QDir().mkpath(gSysPath.ShowFile);
    const QString dir = gSysPath.ShowFile;
    for (const char* n : {"a.JPG", "b.txt", "c.doc", "d.xyz", "noext", ".hidden"}) {
        QFile f(dir + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    struct {
        const char* name;
        int16_t kind;
    } cases[] = {{"a.JPG", 3}, {"b.txt", 1}, {"c.doc", 5}, {"d.xyz", 4}, {"noext", 0}, {"missing.jpg", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(utlTMShow::FileKindOf(dir + QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST_F(ProjectionTest, EditorAsksBeforeLeavingUnsavedChanges)
{
    add(QStringLiteral("原题"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("正文")));
    struct Case {
        int answer;
        bool staysOpen;
        QString stored;
    } cases[] = {
        {vbCancel, true, QStringLiteral("原题")},
        {vbNo, false, QStringLiteral("原题")},
        {vbYes, false, QStringLiteral("新题")},
    };
    // Each answer reopens the editor, renames the item and presses return. Cancel keeps the editor
    // open and unsaved, No closes unsaved, and Yes saves and closes.
    for (const Case& c : cases) {
        frmTVEdit::ShowForm(0, 0);
        frmTVEdit* ed = frmTVEdit::instance();
        ASSERT_EQ(ed->list()->topLevelItemCount(), 1);
        ed->cmdMenu_Click(5); // 修改
        ASSERT_EQ(ed->editMode(), frmTVEdit::emModify);
        ed->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("新题"));
        Boxes().clear();
        Boxes().answers = {c.answer};
        ed->cmdMenu_Click(0); // 返回
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("是否保存投影资料修改?"));
        // The low three bits of the style hold the button set.
        EXPECT_EQ(Boxes().boxes[0].style & 7, int(vbYesNoCancel));
        EXPECT_EQ(frmTVEdit::exists(), c.staysOpen);
        EXPECT_EQ(names(), QStringList{QStringLiteral("1:") + c.stored});
        if (frmTVEdit::exists()) {
            // Cancelling the edit first lets return close the editor without asking.
            frmTVEdit::instance()->cmdMenu_Click(2); // 取消
            Boxes().clear();
            frmTVEdit::instance()->cmdMenu_Click(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(Boxes().boxes.empty());
            EXPECT_FALSE(frmTVEdit::exists());
        }
    }
}

TEST_F(ProjectionTest, EditorAddsDeletesAndMovesItems)
{
    add(QStringLiteral("A"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("a")));
    add(QStringLiteral("B"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("b")));
    add(QStringLiteral("C"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("c")));
    frmTVEdit::ShowForm(0, 3);
    frmTVEdit* ed = frmTVEdit::instance();
    EXPECT_EQ(ed->currentRow(), 3);
    // Opened on row 3, "up" swaps B and C both in storage and in the list, where row 2 is
    // renumbered and shows C.
    ed->cmdMenu_Click(6); // 上移
    EXPECT_EQ(names(), (QStringList{"1:A", "2:C", "3:B"}));
    EXPECT_EQ(ed->list()->topLevelItem(1)->text(1), QStringLiteral("C"));
    EXPECT_EQ(ed->list()->topLevelItem(1)->text(0), QStringLiteral("2"));

    ed->cmdMenu_Click(3); // 添加
    auto* name = ed->findChild<QLineEdit*>(QStringLiteral("txtName"));
    name->setText(QStringLiteral("   "));
    Boxes().clear();
    // A title of blanks only is refused, but " D " is stored with its spaces.
    ed->cmdMenu_Click(1); // 保存: a blank title is refused
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("请输入资料名称!"));
    name->setText(QStringLiteral(" D "));
    ed->cmdMenu_Click(1);
    EXPECT_EQ(names(), (QStringList{"1:A", "2:C", "3:B", "4: D "}));

    SelectLVItem(ed->list(), 1);
    // Row 1 is selected and clicked, so the delete targets A. The confirmation is answered yes and
    // the rest are renumbered.
    ed->ItemClick(1);
    Boxes().clear();
    Boxes().answers = {vbYes};
    ed->cmdMenu_Click(4); // 删除
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("确定要删除吗?"));
    EXPECT_EQ(names(), (QStringList{"1:C", "2:B", "3: D "}));
    EXPECT_EQ(ed->list()->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(ed->list()->topLevelItem(0)->text(1), QStringLiteral("C"));
    // Modifying without changing anything leaves without a question.
    ed->cmdMenu_Click(5);
    Boxes().clear();
    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_FALSE(frmTVEdit::exists());
    // After the editor closes, the player position is 1.
    EXPECT_EQ(giCurTVNo, 1);
}

// The editor is a titled window: it opens maximised, so the window manager
// keeps frame and bottom buttons on the screen, and every button lies inside.
// The focus sink of the player and the full-screen editor stays wholly off
// the window's left edge once shown (it used to show as a white square).
TEST_F(ProjectionTest, FocusSinksStayOffTheWindow)
{
    add(QStringLiteral("页"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("旧")));
    frmTV* tv = frmTV::instance();
    tv->show();
    frmTVEdit::ShowForm(0, 0);
    // View 2 opens the full-screen page in the read-only preview mode.
    frmTVEdit::instance()->cmdView_Click(2);
    frmTVEditShow* full = frmTVEditShow::instance();
    full->show();
    QCoreApplication::processEvents();
    for (QWidget* w : {static_cast<QWidget*>(tv), static_cast<QWidget*>(full)}) {
        const auto* sink = w->findChild<QLineEdit*>(QStringLiteral("txtHide"));
        ASSERT_NE(sink, nullptr) << w->objectName().toStdString();
        // A right edge below 0 means the whole sink lies left of the window.
        EXPECT_LT(sink->geometry().right(), 0) << w->objectName().toStdString();
    }
    full->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ProjectionTest, EditorOpensMaximisedWithEveryButtonInside)
{
    add(QStringLiteral("页"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("旧")));
    frmTVEdit::ShowForm(0, 0);
    frmTVEdit* ed = frmTVEdit::instance();
    EXPECT_TRUE(ed->windowState() & Qt::WindowMaximized);
    const QList<QPushButton*> buttons = ed->findChildren<QPushButton*>();
    // Hidden buttons are skipped. Each visible one is mapped into the editor's coordinates and
    // must lie inside its rectangle.
    ASSERT_GE(buttons.size(), 8);
    for (const QPushButton* b : buttons) {
        if (!b->isVisibleTo(ed))
            continue;
        const QRect r(b->mapTo(ed, QPoint(0, 0)), b->size());
        EXPECT_TRUE(ed->rect().contains(r)) << b->text().toStdString();
    }
}

TEST_F(ProjectionTest, FullScreenEditingHandsThePageBackToTheEditor)
{
    add(QStringLiteral("页"), tvText, true, QStringLiteral("15360,11520,"), RtfOf(QStringLiteral("旧")));
    frmTVEdit::ShowForm(0, 0);
    frmTVEdit* ed = frmTVEdit::instance();

    // A read-only preview gives nothing back.
    ed->cmdView_Click(2);
    frmTVEditShow* full = frmTVEditShow::instance();
    EXPECT_FALSE(full->editing());
    // The preview's page is locked, and text changed in it anyway is not handed back.
    EXPECT_TRUE(full->page()->rtfLocked());
    full->page()->Rtf()->setPlainText(QStringLiteral("不该回来"));
    full->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(PlainOf(ed->page()->rtfText()), QStringLiteral("旧"));

    ed->cmdMenu_Click(5); // 修改
    // View 1 edits full screen and hides the editor. Closing hands the text back with the editor
    // still in modify mode, and saving then stores it.
    ed->cmdView_Click(1); // 全屏编辑
    full = frmTVEditShow::instance();
    EXPECT_TRUE(full->editing());
    EXPECT_FALSE(ed->isVisible());
    full->page()->Rtf()->setPlainText(QStringLiteral("全屏改过"));
    full->close(); // as Esc does
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->editMode(), frmTVEdit::emModify);
    EXPECT_EQ(PlainOf(ed->page()->rtfText()), QStringLiteral("全屏改过"));
    ed->cmdMenu_Click(1); // 保存
    std::vector<TYType> items;
    LoadTYList(items, false);
    EXPECT_EQ(PlainOf(items[0].ty_txt), QStringLiteral("全屏改过"));
}

TEST_F(ProjectionTest, ATextPageRendersToAPicture)
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p align=center><span style='font-size:60pt;color:#ffffff'>大会开幕</span></p>"
                               "<p><span style='font-size:32pt;color:#ffff00'>“投票表决”须知：请按键。</span></p>"));
    utlTMShow page;
    page.resize(512, 384);
    page.show();
    page.setRtfText(rtf::WriteRtf(doc));
    // 0xA75F0E fills the page as red 0x0E, green 0x5F, blue 0xA7.
    page.setRtfBackColor(0xA75F0E);
    page.setSrcWidth(15360);
    page.setSrcHeight(11520);
    page.setShowType(2);
    page.setPreviewRtf(true);
    // The render follows the page's own size, not the widget's: 15360 x 11520 at 15 twips per
    // pixel is 1024 x 768, while the widget is 512 x 384.
    const QImage img = page.renderedPage();
    ASSERT_EQ(img.size(), QSize(1024, 768));
    // The page colour fills the corner; white text lies in the top band.
    EXPECT_EQ(img.pixelColor(1000, 750), QColor(0x0E, 0x5F, 0xA7));
    bool white = false;
    // The top 160 rows are searched for one pure white pixel from the 60-point white heading.
    for (int y = 0; y < 160 && !white; ++y)
        for (int x = 0; x < 1024 && !white; ++x)
            white = img.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
    // VT_SAVE_PAGE names a file to save the rendered page to for inspection.
    const QByteArray out = qgetenv("VT_SAVE_PAGE");
    if (!out.isEmpty())
        img.save(QString::fromLocal8Bit(out));
}

} // namespace
} // namespace vt::test
