/*
 * Drives the template-type chooser window through its controls to check which kinds and key sets
 * it lists for each keypad model, what it preselects and what it reports. Each test sets the
 * shared selection record and keypad settings, opens the window through Open, then reads or clicks
 * the kind list, the key-set tree and the numbered buttons by object name. Each confirmed choice
 * lands in the fixture's shown record, which the tests inspect for kind, sub-kind and label text.
 * Settle is called between openings within one test.
 */
#include "TemplatesFixture.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "templates/frmVoteTempletSel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace vt::test {
namespace {

// Helpers find controls by object name through Ctl and act on them the way a user would; they
// assume the window has those named controls.
class Chooser : public TemplatesFixture {
protected:
    // The kind and sub-kind are written into the global selection before ShowForm because the
    // window reads them to pick its initial row and key set.
    frmVoteTempletSel* Open(int16_t kind, int16_t type2)
    {
        gtFVMB.mb_type = kind;
        gtFVMB.mb_type2 = type2;
        frmVoteTempletSel::ShowForm(nullptr);
        return frmVoteTempletSel::instance();
    }
    static QStringList Kinds(QWidget* w)
    {
        QStringList out;
        auto* lst = Ctl<QListWidget>(w, "lstType");
        for (int i = 0; i < lst->count(); ++i)
            out << lst->item(i)->text();
        return out;
    }
    static QStringList SubKinds(QWidget* w)
    {
        QStringList out;
        auto* lv = Ctl<QTreeWidget>(w, "lvRecord");
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(0);
        return out;
    }
    // Returns an empty string when nothing is selected, which the custom-set test relies on under
    // a model that lacks that set.
    static QString Selected(QWidget* w)
    {
        auto* lv = Ctl<QTreeWidget>(w, "lvRecord");
        return lv->selectedItems().isEmpty() ? QString() : lv->selectedItems().first()->text(0);
    }
    static QString Label(QWidget* w, const char* name) { return Ctl<QLabel>(w, name)->text(); }
    // Clicks the centre of the row's visual rectangle on the viewport, so selection goes through
    // mouse input rather than a direct current-row change.
    static void ClickKind(QWidget* w, int row)
    {
        auto* lst = Ctl<QListWidget>(w, "lstType");
        QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, lst->visualItemRect(lst->item(row)).center());
    }
    static void ClickSub(QWidget* w, int row)
    {
        auto* lv = Ctl<QTreeWidget>(w, "lvRecord");
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                          lv->visualItemRect(lv->topLevelItem(row)).center());
    }
    // Buttons are named cmdEdit_ plus an index; in these tests 0 closes without showing, 1 shows
    // and closes, and 2 shows and keeps the window open.
    static void Button(QWidget* w, int i)
    {
        QTest::mouseClick(Ctl<QPushButton>(w, QStringLiteral("cmdEdit_%1").arg(i)), Qt::LeftButton);
    }
};

TEST_F(Chooser, KindsFollowTheKeypadModel)
{
    const QStringList all{"签到", "表决", "评议", "投票选举", "批次表决"};
    const struct {
        int model;
        int count;
    } cases[] = {{0, 5}, {4, 5}, {5, 5}, {1, 4}, {2, 4}, {3, 4}, {6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        SetKeyboardType(c.model);
        gSysPar.keyboardtype = c.model;
        frmVoteTempletSel* w = Open(99, 0);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("模板类型选择"));
        EXPECT_EQ(Kinds(w), all.mid(0, c.count));
        Button(w, 0);
        EXPECT_FALSE(w->isVisible());
        Settle();
    }
    // Cancel never reaches the shown record, so after all seven models it stays empty.
    EXPECT_TRUE(shown.empty());
}

// Opening on the three-key vote template selects it; OK shows it again.
TEST_F(Chooser, OpensOnTheCurrentTemplate)
{
    frmVoteTempletSel* w = Open(0, 1);
    // Template kind 0 maps to row 1 of the kind list, since row 0 is sign-in.
    EXPECT_EQ(Ctl<QListWidget>(w, "lstType")->currentRow(), 1);
    EXPECT_EQ(SubKinds(w), (QStringList{"二键表决", "三键表决"}));
    EXPECT_EQ(Selected(w), "三键表决");
    EXPECT_EQ(Label(w, "labType"), "表决\\三键表决");
    EXPECT_EQ(Label(w, "labExplain"), "选项说明:\r    赞成,反对,弃权");
    Button(w, 1);
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 0);
    EXPECT_EQ(shown[0].subKind, 1);
    EXPECT_EQ(shown[0].text, "表决\\三键表决");
}

// Every sub-type name shows whole: the one column spans the list.
TEST_F(Chooser, SubTypeNamesAreNotCutShort)
{
    for (int16_t kind : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(kind);
        frmVoteTempletSel* w = Open(kind, 0);
        // Shown so the tree is laid out before its item rectangles and column width are measured.
        w->show();
        auto* lv = Ctl<QTreeWidget>(w, "lvRecord");
        ASSERT_GT(lv->topLevelItemCount(), 0);
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            const QString text = lv->topLevelItem(i)->text(0);
            // Each row must fit its text plus the focus margin on both sides, e.g. 60 px of text
            // with a 1 px margin needs 62 px.
            EXPECT_GE(lv->visualItemRect(lv->topLevelItem(i)).width(),
                      lv->fontMetrics().horizontalAdvance(text) + 2 * lv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin))
                << text.toStdString();
        }
        // One pixel of slack allows for rounding when the single column is stretched to the
        // viewport.
        EXPECT_GE(lv->columnWidth(0), lv->viewport()->width() - 1);
        Button(w, 0);
    }
}

TEST_F(Chooser, ChoosingAKindStartsAtItsFirstKeySet)
{
    frmVoteTempletSel* w = Open(30, 1);
    EXPECT_EQ(Label(w, "labType"), "批次表决\\三键表决");
    ClickKind(w, 4); // the same kind again
    // Reselecting the current kind still resets to the first key set, dropping the three-key
    // choice.
    EXPECT_EQ(Selected(w), "二键表决");
    EXPECT_EQ(w->chosenSubKind(), 0);
    ClickSub(w, 1);
    EXPECT_EQ(w->chosenSubKind(), 1);
    EXPECT_EQ(Label(w, "labType"), "批次表决\\三键表决");
    // Switching to evaluation selects its first built-in set and updates both labels.
    ClickKind(w, 2);
    EXPECT_EQ(Label(w, "labType"), "评议\\内置评议1");
    EXPECT_EQ(Label(w, "labExplain"), "选项说明:\r    满意,基本满意,不满意");

    // Sign-in and elections have no key sets.
    for (int row : {0, 3}) {
        ClickKind(w, row);
        EXPECT_TRUE(Ctl<QTreeWidget>(w, "lvRecord")->isHidden());
        EXPECT_TRUE(Ctl<QLabel>(w, "labExplain")->isHidden());
        EXPECT_EQ(w->chosenSubKind(), 0);
    }
    EXPECT_EQ(Label(w, "labType"), "投票选举");
    // Row 3 reports kind 2, one less than its row, as vote sits at row 1 and evaluation at row 2.
    EXPECT_EQ(w->chosenKind(), 2);

    // Apply shows the template and keeps the window; Cancel then shows nothing more.
    Button(w, 2);
    EXPECT_TRUE(w->isVisible());
    Button(w, 0);
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 2);
    EXPECT_EQ(shown[0].subKind, 0);
    EXPECT_EQ(shown[0].text, "投票选举");
}

// Custom evaluation key sets are listed after the built-in ones, only for the
// keypad models that know them; the entries follow the configured name.
TEST_F(Chooser, EvaluationKeySets)
{
    gShowPar.EvalKindName = QStringLiteral("测评");
    gShowPar.EvalKeySets.append(KeySetType{QStringLiteral("未按||甲||乙"), QStringLiteral("1,2,3")});
    // The two built-in sets come first, so sub-kind 2 below is the first custom set.
    ASSERT_EQ(giDiscussKeySets, 2);

    frmVoteTempletSel* w = Open(1, 2);
    // The evaluation row's text comes from EvalKindName.
    EXPECT_EQ(Kinds(w).value(2), "测评");
    EXPECT_EQ(SubKinds(w), (QStringList{"内置测评1", "内置测评2", "自定义测评1"}));
    EXPECT_EQ(Selected(w), "自定义测评1");
    EXPECT_EQ(Label(w, "labType"), "测评\\自定义测评1");
    Button(w, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].subKind, 2);
    Settle();

    // Model 4 knows the built-in sets only: the current custom set is not
    // listed, nothing is selected and OK shows the current template again.
    SetKeyboardType(4);
    gSysPar.keyboardtype = 4;
    w = Open(1, 2);
    EXPECT_EQ(SubKinds(w), (QStringList{"内置测评1", "内置测评2"}));
    // Sub-kind 2 has no row under model 4, so nothing is selected and the type label falls back to
    // the kind name alone.
    EXPECT_EQ(Selected(w), "");
    EXPECT_EQ(Label(w, "labType"), "测评");
    Button(w, 1);
    // The first record is still there after Settle; OK keeps the unlisted sub-kind 2 unchanged.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, 1);
    EXPECT_EQ(shown[1].subKind, 2);
    EXPECT_EQ(shown[1].text, "测评");
}

TEST_F(Chooser, KindsNotOfferedOpenOnSignIn)
{
    // Kinds 34 and 3 are not offered under model 0, and 30 is batch voting, which model 1 lacks.
    for (int16_t kind : {34, 3, 30}) {
        SCOPED_TRACE(kind);
        SetKeyboardType(kind == 30 ? 1 : 0); // model 1 offers no batch votes
        frmVoteTempletSel* w = Open(kind, 0);
        EXPECT_EQ(Ctl<QListWidget>(w, "lstType")->currentRow(), 0);
        EXPECT_EQ(Label(w, "labType"), "签到");
        // Escape closes the window like Cancel, adding nothing to shown.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        Settle();
    }
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace vt::test
