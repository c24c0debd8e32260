/*
 * Drives the template designer window opened by form number after InstallTemplates: when leaving
 * asks to save, what a save writes to T_MB, how stored font names and pixel rounding survive, the
 * keyboard and readouts of design mode, the read-only operator, the grid and chart dialog, and a
 * system database that fails. Tests switch templates through gTempletDesigner.ShowTemplet, which
 * the window installs while open and removes on close. Answers to the save prompt are queued in
 * Boxes().answers before the close that asks. LayoutRows compares stored layouts with the
 * preview's GetLayoutPar text.
 */
#include "DesignerFixture.h"
#include "MouseMove.h"
#include "controls/frmSetChart.h"
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/FormSwitch.h"
#include "core/Twips.h"
#include "core/widgets/TextElement.h"
#include "templates/TemplatesInstall.h"
#include "templates/TempletPreview.h"
#include "templates/clsHandle.h"
#include "templates/frmDisTemPar.h"
#include "templates/frmEditTxt.h"
#include "templates/frmVoteTemplet.h"
#include "templates/frmVoteTempletSel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vt::test {
namespace {

class Designer : public DesignerFixture {
protected:
    // InstallTemplates must run before ShowFormByIdx; anything other than a frmVoteTemplet is
    // reported and returned as nullptr.
    frmVoteTemplet* Open()
    {
        InstallTemplates();
        QObject* o = ShowFormByIdx(FormNo::VoteTemplet);
        auto* w = qobject_cast<frmVoteTemplet*>(o);
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QPushButton* Btn(QWidget* w, const char* name)
    {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Design mode on, then box i dragged by (dx, dy) pixels.
    static void DragBox(frmVoteTemplet* w, int i, QPoint by)
    {
        // chkEdit toggles on each click, so it is clicked only when design mode is off.
        if (!Btn(w, "chkEdit")->isChecked())
            Btn(w, "chkEdit")->click();
        TextElement* box = w->Preview()->Box(i);
        // The press lands 5,5 pixels inside the box; the move and release go to the preview at the
        // same point shifted by the offset.
        const QPoint in(5, 5);
        QTest::mousePress(box, Qt::LeftButton, {}, in);
        // Mapped into preview coordinates because the rest of the drag is sent to the preview, not
        // to the box.
        const QPoint at = box->mapTo(w->Preview(), in);
        DragMove(w->Preview(), at + by);
        QTest::mouseRelease(w->Preview(), Qt::LeftButton, {}, at + by);
    }
    // Looks for the save prompt among every box shown since the last clear, so callers clear
    // Boxes() before the close they check.
    static bool Asked()
    {
        for (const auto& b : Boxes().boxes)
            if (b.text == QStringLiteral("是否保存修改?"))
                return true;
        return false;
    }
};

TEST_F(Designer, OpensFromTheMainWindowOnTheSignInTemplate)
{
    frmVoteTemplet* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("显示模板"));
    EXPECT_TRUE(w->isVisible());
    // The designer opens on the sign-in template, kind 99, for which the result view is disabled.
    EXPECT_EQ(w->Preview()->Kind(), 99);
    EXPECT_FALSE(Btn(w, "chkResult")->isEnabled());
    EXPECT_TRUE(gTempletDesigner.ShowTemplet != nullptr);
    EXPECT_TRUE(gSetChartHooks.templetChart != nullptr);
    // once saved, leaving unchanged asks nothing; the save reloads all templates
    Btn(w, "cmdMenu_1")->click();
    EXPECT_FALSE(Asked());
    EXPECT_EQ(LayoutRows(99, 0)[0].layout, w->Preview()->GetLayoutPar());
    w->close();
    Settle();
    EXPECT_FALSE(frmVoteTemplet::exists());
    EXPECT_FALSE(Asked());
    // SetUp left one empty record; more than one shows that the save reloaded all templates.
    EXPECT_GT(gtAllMB.size(), 1u);
    // Closing removes the designer's hooks again.
    EXPECT_TRUE(gTempletDesigner.ShowTemplet == nullptr);
    EXPECT_TRUE(gSetChartHooks.templetChart == nullptr);
}

TEST_F(Designer, LeavingAfterADragAsks)
{
    // Cancel keeps the window and writes nothing; No closes without writing; Yes writes and
    // closes.
    const struct {
        int answer;
        bool closes, written;
    } cases[] = {{vbCancel, false, false}, {vbNo, true, false}, {vbYes, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Boxes().clear();
        // Reset on each round so the reload check reflects only this round's answer.
        gtAllMB = {MBType{}};
        frmVoteTemplet* w = Open();
        gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
        const auto before = LayoutRows(0, 0);
        ASSERT_EQ(before.size(), 1u);
        DragBox(w, 1, {60, 45});
        // The answer is queued before the close that asks.
        Boxes().answers.push_back(c.answer);
        w->close();
        Settle();
        EXPECT_TRUE(Asked());
        EXPECT_EQ(frmVoteTemplet::exists(), !c.closes);
        const auto after = LayoutRows(0, 0);
        // Saving a layout never touches the stored show parameters.
        EXPECT_EQ(after[0].showpar, before[0].showpar);
        EXPECT_EQ(after[0].layout != before[0].layout, c.written);
        // all templates are reloaded only after a save
        EXPECT_EQ(gtAllMB.size() > 1, c.written);
        // After Cancel the window is still open; answering No closes it before the next round.
        if (!c.closes) {
            Boxes().answers.push_back(vbNo);
            w->close();
            Settle();
        }
    }
}

// Leaving templates that were only looked at asks nothing: pixel rounding, the
// chart's column count and a font stored under a name this machine maps to
// another face ("黑体") all read back as stored.
TEST_F(Designer, LeavingUntouchedTemplatesDoesNotAsk)
{
    // one shipped row renamed to the alias, as templates made elsewhere store it
    ASSERT_EQ(AdoConnExecuteSys(QStringLiteral(
                  "Update T_MB Set mb_layoutpar=replace(mb_layoutpar,'Noto Sans CJK SC','黑体') "
                  "Where mb_type=0 And mb_type2=0")),
              1);
    frmVoteTemplet* w = Open();
    const auto rows = Rows();
    ASSERT_FALSE(rows.empty());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const auto stored = LayoutRows(r.type, r.type2);
        // Only rows that are the first of their kind and key set and hold a layout are compared,
        // since ShowTemplet picks by kind and key set.
        if (stored.empty() || stored[0].id != r.id || stored[0].layout.isEmpty())
            continue;
        gTempletDesigner.ShowTemplet(r.type, r.type2, QString());
        EXPECT_EQ(w->Preview()->GetLayoutPar().toStdString(), stored[0].layout.toStdString());
    }
    // Cleared so only a prompt from this close counts.
    Boxes().clear();
    w->close();
    Settle();
    EXPECT_FALSE(Asked());
    EXPECT_FALSE(frmVoteTemplet::exists());
}

// A moved box writes its new place and keeps the alias name; a real font
// change writes the new face.
TEST_F(Designer, AChangedBoxWritesItsChangeUnderTheStoredFontName)
{
    // Exactly one row, the kind 0 key set 0 template, gets the alias in its layout.
    ASSERT_EQ(AdoConnExecuteSys(QStringLiteral(
                  "Update T_MB Set mb_layoutpar=replace(mb_layoutpar,'Noto Sans CJK SC','黑体') "
                  "Where mb_type=0 And mb_type2=0")),
              1);
    frmVoteTemplet* w = Open();
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    const QString before = LayoutRows(0, 0)[0].layout;
    DragBox(w, 1, {60, 45});
    QString after = w->Preview()->GetLayoutPar();
    // The layout is "||"-separated by box; the dragged box 1 is section 1 and its place changes.
    EXPECT_NE(after.section(QStringLiteral("||"), 1, 1), before.section(QStringLiteral("||"), 1, 1));
    // Within a box section the fifth comma field is the font name, which keeps the stored alias
    // after a move.
    EXPECT_EQ(after.section(QStringLiteral("||"), 1, 1).section(QLatin1Char(','), 4, 4), QStringLiteral("黑体"));
    // Sections from 2 on stay as stored, so only the moved box is rewritten.
    EXPECT_EQ(after.section(QStringLiteral("||"), 2), before.section(QStringLiteral("||"), 2));

    // Setting a different family on box 2 is a real font change and writes the new face.
    PicBox& box = *w->Preview()->BoxPic(2);
    QFont f = box.font();
    f.setFamily(QStringLiteral("Noto Serif CJK SC"));
    box.setFont(f);
    after = w->Preview()->GetLayoutPar();
    EXPECT_EQ(after.section(QStringLiteral("||"), 2, 2).section(QLatin1Char(','), 4, 4),
              QStringLiteral("Noto Serif CJK SC"));
    // No discards the changes on close.
    Boxes().answers.push_back(vbNo);
    w->close();
    Settle();
}

TEST_F(Designer, SavingAKeySetWithoutARowAddsOneTheParameterDialogThenUpdates)
{
    frmVoteTemplet* w = Open();
    // No row exists yet for kind 1 key set 1.
    ASSERT_TRUE(LayoutRows(1, 1).empty());
    gTempletDesigner.ShowTemplet(1, 1, QStringLiteral("满意度"));
    DragBox(w, 0, {30, 30});
    Btn(w, "cmdMenu_1")->click();
    const auto rows = LayoutRows(1, 1);
    ASSERT_EQ(rows.size(), 1u);
    // The added row holds the layout and an empty show-parameter text, and becomes the current
    // template.
    EXPECT_TRUE(rows[0].showpar.isEmpty());
    EXPECT_EQ(gtFVMB.mb_id, rows[0].id);
    EXPECT_EQ(rows[0].layout, w->Preview()->GetLayoutPar());
    // the evaluation parameter dialog writes into that same row
    Btn(w, "cmdMenu_3")->click();
    ASSERT_TRUE(frmDisTemPar::exists());
    Btn(frmDisTemPar::instance(), "cmdMenu_1")->click();
    const auto after = LayoutRows(1, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].showpar.isEmpty());
    EXPECT_TRUE(w->Saved());
}

TEST_F(Designer, ArrowKeysMoveTheSelectedBoxInDesignModeOnly)
{
    frmVoteTemplet* w = Open();
    PicBox& b = *w->Preview()->BoxPic(1);
    const int left = b.left();
    // Outside design mode the arrow keys leave the box where it is.
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(b.left(), left);
    // A zero drag selects box 1 and turns design mode on.
    DragBox(w, 1, {0, 0});
    const int l0 = b.left(), t0 = b.top();
    QTest::keyClick(w, Qt::Key_Right);
    // A plain arrow moves 15 pixels and Ctrl+arrow 1 more, so 16 pixels in all, both kept in
    // twips.
    EXPECT_EQ(b.left(), l0 + PxToTwips(15));
    QTest::keyClick(w, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(b.left(), l0 + PxToTwips(16));
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(b.top(), t0 + PxToTwips(15));
    // The X readout shows the left edge in twips.
    EXPECT_EQ(w->findChild<QLabel*>("labXY_0")->text(), QStringLiteral("X:%1").arg(b.left()));
    // F2 hides the toolbar and shows it again
    QWidget* bar = w->findChild<QWidget*>("picControl");
    // F2 toggles the picControl toolbar.
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_TRUE(bar->isVisible());
    Boxes().answers.push_back(vbNo);
}

// The position and size readouts hold the widest values of a wide screen whole,
// beside each other and clear of the buttons.
TEST_F(Designer, PositionReadoutsHoldFiveDigitValuesWithoutOverlap)
{
    frmVoteTemplet* w = Open();
    Btn(w, "chkEdit")->click();
    // The widest values shown on a wide screen, for example a negative five-digit X.
    const QStringList values{"X:-12345", "Y:11520", "W:24300", "H:3375"};
    std::vector<QLabel*> labels;
    for (int i = 0; i < 4; ++i) {
        labels.push_back(w->findChild<QLabel*>(QStringLiteral("labXY_%1").arg(i)));
        ASSERT_NE(labels.back(), nullptr);
        labels.back()->setText(values[i]);
        EXPECT_TRUE(labels.back()->isVisible());
        // Each label must be at least as wide as its text's horizontal advance.
        EXPECT_GE(labels.back()->width(), labels.back()->fontMetrics().horizontalAdvance(values[i]))
            << values[i].toStdString();
    }
    EXPECT_FALSE(labels[0]->geometry().intersects(labels[1]->geometry()));
    EXPECT_FALSE(labels[2]->geometry().intersects(labels[3]->geometry()));
    // No readout may overlap any button of its own parent.
    for (QLabel* l : labels)
        for (QPushButton* b : l->parentWidget()->findChildren<QPushButton*>())
            EXPECT_FALSE(l->geometry().intersects(b->geometry()))
                << l->objectName().toStdString() << " / " << b->objectName().toStdString();
    Btn(w, "chkEdit")->click();
}

TEST_F(Designer, ReadOnlyOperatorKeepsTheEditorButNeverSaves)
{
    // Level 1 turns off editing and saving but keeps the chooser and grid buttons.
    gOperatorLevel = 1;
    frmVoteTemplet* w = Open();
    EXPECT_FALSE(Btn(w, "chkEdit")->isEnabled());
    EXPECT_FALSE(Btn(w, "cmdMenu_1")->isEnabled());
    EXPECT_FALSE(Btn(w, "cmdMenu_3")->isEnabled());
    EXPECT_TRUE(Btn(w, "cmdMenu_2")->isEnabled());
    EXPECT_TRUE(Btn(w, "chkGrid")->isEnabled());
    const auto before = LayoutRows(99, 0);
    // the text-block editor changes the preview only
    QTest::mouseDClick(w->Preview()->Box(0), Qt::LeftButton);
    ASSERT_TRUE(frmEditTxt::exists());
    EXPECT_FALSE(w->isEnabled());
    frmEditTxt::instance()->findChild<QComboBox*>("cboFontSize")->setEditText(QStringLiteral("72"));
    frmEditTxt::instance()->findChild<QPushButton*>("cmdMenu_1")->click();
    EXPECT_TRUE(w->isEnabled());
    // The editor's 72-point size reaches the preview.
    EXPECT_EQ(w->Preview()->BoxPic(0)->font().pointSize(), 72);
    w->close();
    Settle();
    EXPECT_FALSE(frmVoteTemplet::exists());
    EXPECT_FALSE(Asked());
    // The change stays in the preview: no prompt on leaving and the stored layout is unchanged.
    EXPECT_EQ(LayoutRows(99, 0)[0].layout, before[0].layout);
}

TEST_F(Designer, GridAndChartDialog)
{
    frmVoteTemplet* w = Open();
    Btn(w, "chkGrid")->click();
    EXPECT_TRUE(w->Handles()->GridShown());
    Btn(w, "chkGrid")->click();
    EXPECT_FALSE(w->Handles()->GridShown());
    // A vote template is shown because the result view is disabled for sign-in.
    gTempletDesigner.ShowTemplet(0, 0, QStringLiteral("二键表决"));
    Btn(w, "chkResult")->click();
    utlChart* chart = w->Preview()->Chart();
    ASSERT_TRUE(chart->isVisible());
    // the chart dialog keeps the designer disabled while it is open
    QTest::mouseDClick(chart, Qt::LeftButton);
    ASSERT_TRUE(frmSetChart::exists());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->Selected(), w->Preview()->ChartEntry());
    frmSetChart::instance()->findChild<QPushButton*>("cmdMenu_1")->click();
    Settle();
    EXPECT_TRUE(w->isEnabled());
    // After OK the legend colours match what GetLetChartSet yields for the chart.
    EXPECT_EQ(w->Preview()->LegendColors(), GetLetChartSet(*chart, true, 0, QString(), 1.0f));
    Boxes().answers.push_back(vbNo);
}

TEST_F(Designer, AFailingQueryKeepsTheWindowOpen)
{
    frmVoteTemplet* w = Open();
    DragBox(w, 1, {45, 0});
    // Renaming T_MB makes every query of the window fail.
    ASSERT_GE(AdoConnExecuteSys(QStringLiteral("Alter Table T_MB Rename To T_MB_gone")), 0);
    w->close();
    Settle();
    // The failed save keeps the window open and the change unsaved.
    ASSERT_TRUE(frmVoteTemplet::exists());
    EXPECT_FALSE(w->Saved());
    Btn(w, "cmdMenu_2")->click(); // nor does the chooser open
    EXPECT_FALSE(frmVoteTempletSel::exists());
    // The table is restored so the last close can go through with No.
    AdoConnExecuteSys(QStringLiteral("Alter Table T_MB_gone Rename To T_MB"));
    Boxes().answers.push_back(vbNo);
    w->close();
    Settle();
    EXPECT_FALSE(frmVoteTemplet::exists());
}

// A system database that cannot be opened is said, with why, each time the
// designer is left with a change: the window stays and nothing is lost; with
// the file back, it is left as usual.
TEST_F(Designer, ASystemDatabaseThatCannotBeOpenedIsSaidAtEveryLeave)
{
    frmVoteTemplet* w = Open();
    DragBox(w, 1, {45, 0});
    CloseADOConnSys();
    // The real database is moved aside and a pipe put at its path, so opening fails with a reason.
    const QString kept = gSysPath.SysDB + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(gSysPath.SysDB, kept));
    ASSERT_TRUE(MakePipe(gSysPath.SysDB));
    // Each of three attempts shows exactly one box naming the path as a pipe, and the window
    // stays.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Boxes().clear();

        w->close();
        Settle();

        ASSERT_TRUE(frmVoteTemplet::exists());
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.contains(gSysPath.SysDB + QStringLiteral("是一个管道（FIFO），不是普通文件")))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_FALSE(w->Saved());
    }
    // With the file back, Yes saves and the window closes as usual.
    ASSERT_TRUE(QFile::remove(gSysPath.SysDB));
    ASSERT_TRUE(QFile::rename(kept, gSysPath.SysDB));
    Boxes().clear();
    Boxes().answers.push_back(vbYes);
    w->close();
    Settle();
    EXPECT_TRUE(Asked());
    EXPECT_FALSE(frmVoteTemplet::exists());
}

} // namespace
} // namespace vt::test
