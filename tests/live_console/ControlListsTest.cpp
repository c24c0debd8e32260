// The operator console's lists, counts and commands: columns by sign-in mode
// and keypad model, the sign-in counts, agenda and projection selection,
// paging, the editors' round trips, signing everybody out and the
// background picture.
#include "ConsoleFixture.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

namespace vt::test
{
namespace
{

class ControlListsTest : public ConsoleFixture
{
protected:
    void Tv(int n)
    {
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(gAdoConn->execute("Insert Into T_TY(ty_no, ty_name, ty_Type, ty_play, ty_path) Values(?,?,?,?,?)",
                                        {i, QStringLiteral("资料%1").arg(i), i == 1 ? 3 : 1, 1,
                                         QStringLiteral("pic%1.jpg").arg(i)}),
                      1);
    }
    void Reopen(int mode)
    {
        if (frmControl::exists())
            delete frmControl::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Open(mode);
    }
};

TEST_F(ControlListsTest, DelegateColumnsFollowSignInModeAndKeypadModel)
{
    Hall(2);
    struct Case {
        int16_t icVote;
        int32_t keyboard;
        bool icShown, seatShown;
        int timeCol;
    };
    const Case cases[] = {{0, 0, false, true, 7}, {1, 0, true, false, 7}, {0, 1, false, true, 6}, {1, 2, true, false, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "ic " << k.icVote << " model " << k.keyboard);
        gtMeetInfo.hy_icvote = k.icVote;
        gSysPar.keyboardtype = k.keyboard;
        Reopen(1);
        frmControl* c = frmControl::instance();
        QTreeWidget* lv = c->lvSign();
        EXPECT_EQ(lv->isColumnHidden(4), !k.icShown);
        EXPECT_EQ(lv->isColumnHidden(5), !k.seatShown);
        EXPECT_EQ(c->signTimeCol(), k.timeCol);
        EXPECT_EQ(lv->headerItem()->text(k.timeCol), QStringLiteral("签到时间"));
        EXPECT_EQ(lv->topLevelItemCount(), 2);
        EXPECT_EQ(Row(lv, 2, 1), QStringLiteral("代表2"));
        // the sign-in time column takes the rest of the list, wide enough to read the time
        int sum = 0;
        for (int col = 0; col < lv->columnCount(); ++col)
            sum += lv->isColumnHidden(col) ? 0 : lv->columnWidth(col);
        EXPECT_EQ(sum, lv->width() - 20);
    }
    // and so do the last columns of the agenda list and the projection list
    for (QTreeWidget* lv : {frmControl::instance()->lvYA(), frmControl::instance()->lvTV()}) {
        int sum = 0;
        for (int col = 0; col < lv->columnCount(); ++col)
            sum += lv->columnWidth(col);
        EXPECT_EQ(sum, lv->width() - 20) << lv->objectName().toStdString();
    }
}

// With the microphone column of keypad model Ovmel the sign-in time and a long
// delegation still read whole on one line; the unit column gives up the room.
TEST_F(ControlListsTest, SignTimeAndDelegationAreNeverCut)
{
    // The smallest screens the program runs on.
    SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), QRect(1024, 0, 1024, 768)}; });
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_group=?, ry_unit=?, ry_signtime='2026-12-13  08:59:59'",
                                {QStringLiteral("新疆维吾尔自治区代表团"), QStringLiteral("某单位")}),
              3);
    LoadVoteMan();
    for (const int32_t model : {0, 1}) {
        SCOPED_TRACE(model);
        gSysPar.keyboardtype = model;
        Reopen(1);
        frmControl* c = frmControl::instance();
        QTreeWidget* lv = c->lvSign();
        const QFontMetrics fm = lv->fontMetrics();
        EXPECT_GE(lv->columnWidth(c->signTimeCol()),
                  fm.horizontalAdvance(QStringLiteral("2026-12-13  08:59:59")));
        EXPECT_GE(lv->columnWidth(2), fm.horizontalAdvance(QStringLiteral("新疆维吾尔自治区代表团")));
        int sum = 0;
        for (int col = 0; col < lv->columnCount(); ++col)
            sum += lv->isColumnHidden(col) ? 0 : lv->columnWidth(col);
        EXPECT_LE(sum, lv->width() - 20);
        const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
        if (!dir.isEmpty() && model == 0) {
            c->show();
            c->raise();
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(20);
            }
            lv->window()->grab().save(dir + QStringLiteral("/41-console-sign-ovmel.png"));
        }
    }
}

TEST_F(ControlListsTest, SignInCountsRewriteOnlyChangedCellsAndClampTheAbsent)
{
    Hall(3);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(Cell(c->mshSign(), 0, 0), QStringLiteral("应到人数:"));
    EXPECT_EQ(Cell(c->mshSign(), 0, 1), QStringLiteral("3"));
    EXPECT_EQ(Cell(c->mshSign(), 2, 1), QStringLiteral("3"));
    gtVoteMan[1].ry_signTime = QStringLiteral("2026-12-12  09:01:00");
    gtVoteMan[3].ry_signTime = QStringLiteral("2026-12-12  09:02:00");
    gtMeetInfo.hy_manproper = 1; // more signed in than expected
    c->DrawSign();
    const int col = c->signTimeCol();
    EXPECT_EQ(Row(c->lvSign(), 1, col), QStringLiteral("2026-12-12  09:01:00"));
    EXPECT_TRUE(Row(c->lvSign(), 2, col).isEmpty());
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(c->mshSign(), 2, 1), QStringLiteral("0"));
    // A missing photo shows an empty picture.
    gtVoteMan[2].ry_photo = QStringLiteral("nobody.jpg");
    c->lvSign_Click(2);
    EXPECT_TRUE(c->imgPhoto()->pixmap().isNull());
}

// A delegate's photo in the sign-in list comes from inside the photo folder,
// from its sub-folder where it has one; a name that leads elsewhere shows none.
TEST_F(ControlListsTest, SignInPhotosComeFromInsideThePhotoFolder)
{
    Hall(2);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(gSysPath.Photo + QStringLiteral("2026")));
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("2026/zs.jpg"), "JPG"));
    ASSERT_TRUE(img.save(gSysPath.Photo + QStringLiteral("../out.jpg"), "JPG"));
    const struct {
        QString stored;
        bool shown;
    } cases[] = {
        {"2026/zs.jpg", true},
        {"2026\\zs.jpg", true},
        {"../out.jpg", false},
        {QFileInfo(gSysPath.Photo + "../out.jpg").absoluteFilePath(), false},
    };
    for (const auto& k : cases) {
        gtVoteMan[1].ry_photo = QStringLiteral("nobody.jpg");
        c->lvSign_Click(1);
        ASSERT_TRUE(c->imgPhoto()->pixmap().isNull());
        gtVoteMan[2].ry_photo = k.stored;
        c->lvSign_Click(2);
        EXPECT_EQ(!c->imgPhoto()->pixmap().isNull(), k.shown) << k.stored.toStdString();
    }
}

TEST_F(ControlListsTest, AgendaSelectionAndItemTexts)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    Item(QStringLiteral("议案二"), 0, VoteParText());
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_state=2 Where ya_no=2"), 1);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    QTreeWidget* lv = c->lvYA();
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    EXPECT_EQ(Row(lv, 2, 2), QStringLiteral("√"));
    EXPECT_TRUE(Row(lv, 1, 2).isEmpty());

    // Beyond the count selects item 1, which shows its texts.
    c->LoadYA(9, false);
    EXPECT_EQ(Selected(lv), 1);
    EXPECT_EQ(gCurFlowIdx, 1);
    EXPECT_EQ(c->txtTitle()->toPlainText(), QStringLiteral("议案一"));
    EXPECT_FALSE(c->txtPar()->toPlainText().isEmpty());

    // A number outside the list leaves no current item and the texts as they were.
    c->ShowFlow(5, false);
    EXPECT_EQ(gtFVYA.ya_id, 0);
    EXPECT_EQ(c->txtTitle()->toPlainText(), QStringLiteral("议案一"));

    // Count cells: row 4 of column 0 and rows outside the grid stay.
    struct Case {
        int16_t row, col;
        bool written;
    };
    const Case cells[] = {{2, 1, true}, {4, 0, false}, {5, 1, false}, {-1, 1, false}, {4, 1, true}};
    for (const Case& k : cells) {
        SCOPED_TRACE(testing::Message() << k.row << "," << k.col);
        c->ShowVoteInfoTxt(k.row, QStringLiteral("X"), k.col);
        if (k.row >= 0 && k.row < 5) {
            EXPECT_EQ(Cell(c->mshVote(), k.row, k.col) == QStringLiteral("X"), k.written);
        }
    }
    EXPECT_EQ(Cell(c->mshVote(), 4, 0), QStringLiteral("表决计时:"));

    // An empty agenda selects nothing and keeps the current position.
    ASSERT_EQ(gAdoConn->execute("Delete From T_YA"), 2);
    gCurFlowIdx = 2;
    c->LoadYA(1, false);
    EXPECT_EQ(lv->topLevelItemCount(), 0);
    EXPECT_EQ(gCurFlowIdx, 2);
}

TEST_F(ControlListsTest, ParameterBoxShowsAVotesFiveLinesAboveTheCounts)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    QPlainTextEdit* par = c->txtPar();
    // the explanation of the vote itself, as the console shows it
    c->ShowFlow(1, false);
    ASSERT_EQ(par->toPlainText().count(QLatin1Char('\n')), 4) << par->toPlainText().toStdString();
    par->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // every line shows: nothing to scroll to
    EXPECT_EQ(par->verticalScrollBar()->maximum(), 0)
        << par->height() << " viewport " << par->viewport()->height() << " lines " << par->document()->lineCount()
        << " block " << par->document()->documentLayout()->blockBoundingRect(par->document()->firstBlock()).height()
        << " width " << par->width();
    // the counts and the result text start below the box
    const int parBottom = par->geometry().bottom();
    EXPECT_GT(c->mshVote()->y(), parBottom);
    EXPECT_GT(c->txtVoteResult()->y(), parBottom);
    EXPECT_GT(c->mshVote()->height(), 5 * 15);
}

TEST_F(ControlListsTest, VoteMarksAndScanLocks)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    c->SetVoteSign(1, true);
    EXPECT_EQ(Row(c->lvYA(), 1, 2), QStringLiteral("√"));
    c->SetVoteSign(1, false);
    EXPECT_TRUE(Row(c->lvYA(), 1, 2).isEmpty());

    c->SetScanSign(true);
    EXPECT_FALSE(c->optNetState(2)->isEnabled());
    EXPECT_FALSE(c->cmdVote0()->isEnabled());
    EXPECT_TRUE(c->optNetState(1)->isEnabled());
    c->SetScanSign(false);
    c->txtVoteResult()->setPlainText(QStringLiteral("旧结果"));
    c->SetScanVote(true);
    EXPECT_FALSE(c->optNetState(1)->isEnabled());
    EXPECT_FALSE(c->lvYA()->isEnabled());
    EXPECT_TRUE(c->txtVoteResult()->toPlainText().isEmpty());
    c->SetScanVote(false);
    EXPECT_TRUE(c->lvYA()->isEnabled());
    EXPECT_TRUE(c->cmdVote0()->isEnabled());

    // The monitor's lock takes the display buttons and the whole tab control.
    c->EnabledWatch(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(c->optNetState(i)->isEnabled()) << i;
    EXPECT_FALSE(c->stabContorl()->isEnabled());
    EXPECT_FALSE(c->menuSet()->actions().at(0)->isEnabled());
    c->EnabledWatch(false);
    EXPECT_TRUE(c->stabContorl()->isEnabled());
}

TEST_F(ControlListsTest, ProjectionPagingWrapsAndPlaysOnlyInProjectionMode)
{
    Hall(1);
    Tv(3);
    int16_t current = 0;
    QStringList played;
    gProjectionScreens.currentItem = [&] { return current; };
    gProjectionScreens.setCurrentItem = [&](int16_t i) { current = i; };
    gProjectionScreens.ShowList = [&](int16_t i, bool) {
        played << QString::number(i);
        current = i;
    };
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(Row(c->lvTV(), 1, 2).isEmpty()); // type 3: no type name
    EXPECT_EQ(Row(c->lvTV(), 1, 3), QStringLiteral("pic1.jpg"));
    EXPECT_EQ(Row(c->lvTV(), 2, 2), QStringLiteral("图  片"));
    ASSERT_EQ(Selected(c->lvTV()), 1);

    c->cmdTv_Click(0); // "前翻" on the first: the last
    EXPECT_EQ(Selected(c->lvTV()), 3);
    EXPECT_EQ(current, 3);
    c->cmdTv_Click(1); // "后翻" on the last: the first
    EXPECT_EQ(Selected(c->lvTV()), 1);
    EXPECT_TRUE(played.isEmpty());

    c->optNetState_Click(nsProjection);
    EXPECT_EQ(played, QStringList{QStringLiteral("1")});
    c->cmdTv_Click(1);
    EXPECT_EQ(played, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // With one item neither button does anything.
    ASSERT_EQ(gAdoConn->execute("Delete From T_TY Where ty_no>1"), 2);
    c->LoadTV(1, false);
    played.clear();
    c->cmdTv_Click(1);
    c->cmdTv_Click(0);
    EXPECT_EQ(Selected(c->lvTV()), 1);
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(ControlListsTest, EditorsHideTheConsoleAndTheirReturnReselects)
{
    gSysPar.BackupEnabled = true; // a main machine
    Hall(1);
    Tv(3);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    Item(QStringLiteral("议案二"), 0, VoteParText());
    QStringList opened;
    int16_t current = 0;
    gProjectionScreens.currentItem = [&] { return current; };
    gProjectionScreens.setCurrentItem = [&](int16_t i) { current = i; };
    gProjectionScreens.showEditor = [&](int32_t caller, int16_t item) {
        opened << QStringLiteral("tv %1 %2").arg(caller).arg(item);
    };
    frmControl* c = Open(1);
    ASSERT_TRUE(c);

    // Until the agenda editor is installed its button does nothing.
    c->cmdVote_Click();
    EXPECT_TRUE(c->isVisible());

    c->cmdTv_Click(2);
    EXPECT_FALSE(c->isVisible());
    gControlForProjection.LoadTV(2, true);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(Selected(c->lvTV()), 2);
    EXPECT_EQ(gCurFormIdx, FormNo::FlowScan);

    gAgendaEditor.ShowForm = [&](int32_t caller, int16_t item) {
        opened << QStringLiteral("ya %1 %2").arg(caller).arg(item);
    };
    gCurFlowIdx = 1;
    c->cmdVote_Click();
    EXPECT_FALSE(c->isVisible());
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_name='议案二(改)' Where ya_no=2"), 1);
    backup.clear();
    gControlForAgenda.LoadYA(2, true);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(Selected(c->lvYA()), 2);
    EXPECT_EQ(Row(c->lvYA(), 2, 1), QStringLiteral("议案二(改)"));
    EXPECT_EQ(frmFlowScan::instance()->agenda().at(2).ya_name, QStringLiteral("议案二(改)"));
    EXPECT_EQ(backup, QStringList{QStringLiteral("db")});
    EXPECT_EQ(opened, (QStringList{QStringLiteral("tv 10 1"), QStringLiteral("ya 10 1")}));
}

TEST_F(ControlListsTest, SignOutEverybodyByDisplayMode)
{
    gSysPar.BackupEnabled = true;
    frmControl* c = VoteRunning(3, 3, {QStringLiteral("议案一")});
    ASSERT_TRUE(c && gbKeyScanning);
    frmFlowScan* f = frmFlowScan::instance();

    // No keeps everything.
    Boxes().answers = {vbNo};
    c->menuAllSignOut_Click();
    EXPECT_EQ(SignedInRows(), 3);

    // During a vote: the vote runs on and only the sign-in data are marked changed.
    Boxes().clear();
    Boxes().answers = {vbYes};
    backup.clear();
    gbSignChanged = false;
    c->menuAllSignOut_Click();
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_TRUE(gbSignChanged);
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("此操作会清空已签到数据，是否继续"), QStringLiteral("全部销报成功!")}));
    EXPECT_EQ(backup, QStringList{QStringLiteral("db")});
    f->cmdScan_Click(0);

    // In sign-in mode every seat shows not signed in and the absent count is the expected one.
    c->optNetState_Click(nsSign);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    LoadVoteMan();
    c->DrawSign();
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("3"));
    Boxes().answers = {vbYes};
    c->menuAllSignOut_Click();
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(c->mshSign(), 2, 1), QStringLiteral("3"));
}

// A meeting file that refuses the clearing keeps every sign-in, in the file, in
// memory and on the console, whatever is on display: the operator is told it
// was not done, never that it was, and nothing goes to the backup.
TEST_F(ControlListsTest, SignOutEverybodyRefusedByTheFileKeepsEverySignIn)
{
    gSysPar.BackupEnabled = true;
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    ASSERT_GE(AdoConnExecute(
                  "Create Trigger lockry Before Update On T_RY Begin Select Raise(Abort, 'locked'); End"),
              0);
    auto memory = [] {
        QStringList out;
        for (int i = 1; i <= giVoteManCount; ++i)
            out << gtVoteMan[size_t(i)].ry_signTime << QString::number(gtVoteMan[size_t(i)].ry_seat);
        for (size_t k = 1; k < gtKey.size(); ++k)
            out << QString::number(gtKey[k].bytState);
        return out << QString::number(gtMeetInfo.iPresentCount);
    };
    const struct {
        const char* name;
        int show;
    } cases[] = {{"sign-in", nsSign}, {"vote", nsVote}, {"background", nsBackground}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->optNetState_Click(k.show);
        const QStringList before = memory();
        const QString signedCell = Cell(c->mshSign(), 1, 1), strip = f->labRevKey()->text();
        ASSERT_EQ(signedCell, QStringLiteral("3"));
        Boxes().clear();
        Boxes().answers = {vbYes};
        backup.clear();
        gbSignChanged = false;
        c->menuAllSignOut_Click();
        const QStringList texts = BoxTexts();
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts.first(), QStringLiteral("此操作会清空已签到数据，是否继续"));
        EXPECT_FALSE(texts.contains(QStringLiteral("全部销报成功!")));
        EXPECT_EQ(texts.last(), QStringLiteral("无法全部销报：无法清空已签到数据，签到数据没有改变。"));
        EXPECT_EQ(SignedInRows(), 3);
        EXPECT_EQ(memory(), before);
        EXPECT_EQ(Cell(c->mshSign(), 1, 1), signedCell);
        EXPECT_EQ(f->labRevKey()->text(), strip);
        EXPECT_FALSE(gbSignChanged);
        EXPECT_TRUE(backup.isEmpty()) << backup.join(QLatin1Char(' ')).toStdString();
    }

    // In card mode the seats taken by card go with the times: a file that
    // would take the times but refuses the seats keeps both.
    ASSERT_GE(AdoConnExecute("Drop Trigger lockry"), 0);
    ASSERT_GE(AdoConnExecute("Create Trigger lockseat Before Update Of ry_seat On T_RY "
                             "Begin Select Raise(Abort, 'locked'); End"),
              0);
    gtMeetInfo.hy_icvote = 1;
    {
        const QStringList before = memory();
        Boxes().clear();
        Boxes().answers = {vbYes};
        backup.clear();
        c->menuAllSignOut_Click();
        EXPECT_FALSE(BoxTexts().contains(QStringLiteral("全部销报成功!")));
        EXPECT_EQ(BoxTexts().last(), QStringLiteral("无法全部销报：无法清空已签到数据，签到数据没有改变。"));
        EXPECT_EQ(SignedInRows(), 3);
        EXPECT_EQ(memory(), before);
        EXPECT_TRUE(backup.isEmpty());
    }
    ASSERT_GE(AdoConnExecute("Drop Trigger lockseat"), 0);
    gtMeetInfo.hy_icvote = 0;

    // Once the file takes it, the same command clears them all and says so.
    Boxes().clear();
    Boxes().answers = {vbYes};
    c->menuAllSignOut_Click();
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("全部销报成功!"));
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("0"));
}

TEST_F(ControlListsTest, BackgroundPictureIsStoredAndShownAtTheNextBackgroundSwitch)
{
    gSysPar.BackupEnabled = true;
    Hall(1);
    const QString file = gSysPath.SysPic + QStringLiteral("newback.jpg");
    QDir().mkpath(gSysPath.SysPic);
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(file));
    frmControl* c = Open(2);
    ASSERT_TRUE(c);

    const QStringList before = BackupPush::instance()->sendFileList();
    frmControl::choosePicture = [] { return QString(); };
    c->menuSelPic_Click();
    EXPECT_EQ(BackupPush::instance()->sendFileList(), before);

    frmControl::choosePicture = [file] { return file; };
    c->menuSelPic_Click();
    EXPECT_EQ(gSysPar.screen2pic, QStringLiteral("newback.jpg"));
    // The backup push lists the background picture alone.
    EXPECT_EQ(BackupPush::instance()->listMode(), 1);
    ASSERT_EQ(BackupPush::instance()->sendFileList().size(), 2);
    EXPECT_TRUE(BackupPush::instance()->sendFileList().at(1).startsWith(file));
    EXPECT_FALSE(Shown("frmShowScreen"));
    c->optNetState_Click(nsBackground);
    EXPECT_TRUE(Shown("frmShowScreen"));
    EXPECT_EQ(frmShowScreen::instance()->picture().size(), QSize(64, 48));
}

TEST_F(ControlListsTest, KeypadReplacementOpensByName)
{
    Hall(1);
    QStringList opened;
    RegisterScreen(QStringLiteral("frmReplaceKeypad"), [&](QWidget* caller) { opened << caller->objectName(); });
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    c->menuReplaceKeypad_Click();
    UnregisterScreen(QStringLiteral("frmReplaceKeypad"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmControl")});
    QStringList items;
    for (QAction* a : c->menuSet()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("背景界面选择..."), QStringLiteral("-"), QStringLiteral("键盘替换"),
                                  QStringLiteral("-"), QStringLiteral("手动签到"), QStringLiteral("全部销报")}));
}

} // namespace
} // namespace vt::test
