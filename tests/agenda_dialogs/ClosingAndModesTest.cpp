// Every way of closing re-enables the editor once; only "确定" changes the
// item; browse mode and operators of level 1 get read-only dialogs.
#include "DialogFixture.h"

#include <QCloseEvent>

namespace vt::test {
namespace {

const int16_t kStyles[] = {isVote, isEvaluation, isListElection, isBatchVote};

class Closing : public DialogFixture {
protected:
    void storedItem(int16_t style)
    {
        // The whole item is reset first, so a ya_availkey stored by an earlier "确定" in the loop
        // cannot carry into the next case.
        gtFVYA = YaType{};
        gtFVYA.ya_style = style;
        gtFVYA.ya_name = QStringLiteral("议案");
        switch (style) {
        case isVote:
            // Each style gets a ya_par and ya_flash its dialog can read; the default branch serves
            // isBatchVote, the only other style in kStyles.
            gtFVYA.ya_par = "0||0||0||0||50||50||1";
            gtFVYA.ya_flash = "0";
            break;
        case isEvaluation:
            gtFVYA.ya_par = "1||0||1";
            gtFVYA.ya_flash = "1";
            break;
        case isListElection:
            gtFVYA.ya_par = "||1||2||1||0||0||1";
            gtFVYA.ya_flash = "1||甲//乙||1//1||0||0";
            break;
        default:
            gtFVYA.ya_par = "a//b||0||0||0||50||50||1||0||0";
            gtFVYA.ya_flash = "0||1||x//y||1//1||0||0";
            break;
        }
    }
    // Changes something every dialog stores: the press rule.
    static void Touch(QWidget* d) { Ctl<QRadioButton>(d, "optVoteAvailKey_1")->click(); }
};

TEST_F(Closing, EachWayReenablesTheEditorOnceAndOnlyOkChangesTheItem)
{
    // Cancel is button cmdEdit_0 and OkButton is cmdEdit_1; CloseBox and Escape go through the
    // window's own close and key handling.
    enum Way { Cancel, CloseBox, Escape, OkButton };
    for (int16_t style : kStyles) {
        for (Way way : {Cancel, CloseBox, Escape, OkButton}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " way " << way);
            storedItem(style);
            // The fixture zeroes the counters only in SetUp, so they are reset on each pass to
            // count exactly one re-enable per closing.
            enabled = refreshed = 0;
            FlowParDialog* d = Open(emModify);
            ASSERT_NE(d, nullptr);
            // Opening alone must not re-enable the editor; enabled rises only once the dialog goes
            // away.
            EXPECT_EQ(enabled, 0);
            QPointer<FlowParDialog> alive(d);
            // Touch sets the press rule, so a closing other than "确定" that still stored would show
            // as ya_availkey 1.
            Touch(d);
            switch (way) {
            case Cancel:
                Button(d, 0)->click();
                break;
            case CloseBox:
                d->close();
                break;
            case Escape:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            case OkButton:
                Button(d, 1)->click();
                break;
            }
            // The dialog is removed by a deferred delete, so posted deletes are flushed before the
            // QPointer is checked for null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alive.isNull());
            EXPECT_EQ(enabled, 1);
            // Only "确定" calls the SetFlowPar hook and stores; after Cancel, for example,
            // ya_availkey stays 0 from storedItem's reset.
            EXPECT_EQ(refreshed, way == OkButton ? 1 : 0);
            EXPECT_EQ(gtFVYA.ya_availkey, way == OkButton ? 1 : 0);
            EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("议案"));
        }
    }
}

TEST_F(Closing, ATypeWithoutDialogReenablesAtOnce)
{
    // These styles have no parameter dialog: ShowFlowParDialog returns false, re-enables the
    // editor straight away and leaves nothing open.
    for (int16_t style : {int16_t(3), int16_t(31), int16_t(40)}) {
        gtFVYA.ya_style = style;
        enabled = 0;
        EXPECT_FALSE(ShowFlowParDialog(emModify));
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(OpenFlowParDialog(), nullptr);
    }
}

TEST_F(Closing, BrowseModeAndLevelOneAreReadOnly)
{
    for (int16_t style : kStyles) {
        for (int level : {2, 1}) {
            for (int16_t mode : {emBrowse, emModify}) {
                // Level 2 in modify mode is the one editable combination, so it is skipped; the
                // other three must be read-only.
                if (level == 2 && mode == emModify)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "style " << style << " level " << level << " mode " << mode);
                gOperatorLevel = int16_t(level);
                storedItem(style);
                FlowParDialog* d = Open(mode);
                ASSERT_NE(d, nullptr);
                // "确定" is disabled in every read-only case, while Cancel stays enabled only above
                // level 1, so level 1 in browse mode has neither.
                EXPECT_FALSE(Button(d, 1)->isEnabled());
                EXPECT_EQ(Button(d, 0)->isEnabled(), level > 1);
                // Only these two styles have buttons 2 and 3; button 2 is always off here and
                // button 3 follows the level like Cancel.
                if (style == isListElection || style == isBatchVote) {
                    EXPECT_FALSE(Button(d, 2)->isEnabled());
                    EXPECT_EQ(Button(d, 3)->isEnabled(), level > 1);
                }
                // The option controls are checked only in browse mode; level 1 in modify mode is
                // held read-only by its buttons alone.
                if (mode == emBrowse) {
                    EXPECT_FALSE(Ctl<QRadioButton>(d, "optVoteAvailKey_1")->isEnabled());
                    EXPECT_FALSE(Ctl<QCheckBox>(d, "chkTime")->isEnabled());
                    EXPECT_FALSE(Ctl<QComboBox>(d, "cboNoKey")->isEnabled());
                }
                // Only grid dialogs are checked: the cell editor opens on (0, 1) in modify mode,
                // even at level 1, and never in browse mode.
                if (CellEditGrid* g = Grid(d)) {
                    g->grid()->setCurrentCell(0, 1);
                    g->startEdit();
                    EXPECT_EQ(g->editor()->isVisible(), mode != emBrowse);
                }
                // Esc does nothing while "取消" is locked; the close box still closes.
                QPointer<FlowParDialog> alive(d);
                QTest::keyClick(d, Qt::Key_Escape);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // At level 1 Cancel is disabled so Esc leaves the dialog alive; at level 2 Esc
                // closes it.
                EXPECT_EQ(alive.isNull(), level > 1);
                if (alive)
                    d->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

TEST_F(Closing, NamedAndMenuOptionsShowButCannotBeChosenAgain)
{
    gtFVYA.ya_style = isVote;
    gtFVYA.ya_par = "1||0||0||0||50||50||1";
    gtFVYA.ya_flash = "1";
    gtFVYA.ya_rule = 1;
    FlowParDialog* d = Open(emModify);
    auto* named = Ctl<QRadioButton>(d, "optVoteRule_1");
    auto* menu = Ctl<QRadioButton>(d, "optVoteKeyMode_1");
    EXPECT_TRUE(named->isChecked());
    EXPECT_TRUE(menu->isChecked());
    EXPECT_FALSE(named->isEnabled());
    EXPECT_FALSE(menu->isEnabled());
    ASSERT_TRUE(Ok(d));
    EXPECT_EQ(gtFVYA.ya_rule, 1);
    EXPECT_TRUE(gtFVYA.ya_par.startsWith("1||"));
}

// The stored limit is in seconds: 3700 = 3600 + 60 + 40 shows as 1:01:40.
TEST_F(Closing, TheTimeLimitShowsItsHours)
{
    gtFVYA.ya_style = isVote;
    gtFVYA.ya_par = "0||0||0||0||50||50||1";
    gtFVYA.ya_time = 3700;
    FlowParDialog* d = Open(emModify);
    auto* picker = Ctl<QTimeEdit>(d, "DTPicker");
    EXPECT_EQ(picker->time(), QTime(1, 1, 40));
    // A changed limit is stored as the picker shows it.
    picker->setTime(QTime(1, 2, 0));
    ASSERT_TRUE(Ok(d));
    // 1:02:00 is stored back as 3600 + 120 = 3720 seconds.
    EXPECT_EQ(gtFVYA.ya_time, 3720);
}

TEST_F(Closing, EvaluationResultDisplayFollowsSetAndSetting)
{
    gtFVYA.ya_style = isEvaluation;
    gtFVYA.ya_par = "1||1||1";
    gtFVYA.ya_flash = "0";
    // Setting 1 is run first; setting 0 then checks the same item with the shown option locked
    // off.
    for (int16_t setting : {int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(setting);
        gShowPar.EvalShowResult = setting;
        FlowParDialog* d = Open(emModify);
        auto* shown = Ctl<QRadioButton>(d, "optVoteShowPassMode_1");
        auto* tip = Ctl<QLabel>(d, "lblResultTip");
        auto* lv = Ctl<QTreeWidget>(d, "lvRecord");
        EXPECT_EQ(shown->isChecked(), setting == 1);
        EXPECT_EQ(shown->isEnabled(), setting == 1);
        EXPECT_EQ(tip->text().contains("应到人数*50%"), setting == 1);
        if (setting == 1) {
            Click(d, "optVoteBase_0");
            EXPECT_TRUE(tip->text().contains("X=签到人数*50%"));
            // Choosing entry 2 locks the shown option to option 0 and empties the tip; going back
            // to entry 1 unlocks it without re-checking it.
            d->lvRecord_ItemClick(2);
            EXPECT_FALSE(shown->isEnabled());
            EXPECT_TRUE(Ctl<QRadioButton>(d, "optVoteShowPassMode_0")->isChecked());
            EXPECT_EQ(tip->text(), "规则说明\r\n    无");
            d->lvRecord_ItemClick(1);
            EXPECT_TRUE(shown->isEnabled());
            EXPECT_FALSE(shown->isChecked());
            EXPECT_EQ(lv->topLevelItem(0)->text(0), "内置评议1");
        }
        ASSERT_TRUE(Ok(d));
        // Both expected strings differ from the stored "1||1||1" in the second field and from each
        // other only in the first.
        EXPECT_EQ(gtFVYA.ya_par, setting == 1 ? "0||0||1" : "1||0||1");
        // "确定" overwrote ya_par, so the stored value is restored for the next pass.
        gtFVYA.ya_par = "1||1||1";
    }
    // Another evaluation name in the caption and the entries.
    gShowPar.EvalKindName = QStringLiteral("测评");
    FlowParDialog* d = Open(emModify);
    EXPECT_EQ(d->windowTitle(), "测评参数");
    EXPECT_EQ(Ctl<QTreeWidget>(d, "lvRecord")->topLevelItem(1)->text(0), "内置测评2");
}

TEST_F(Closing, VoteKeySetChoiceRefillsTheNoKeyList)
{
    gtFVYA.ya_style = isVote;
    FlowParDialog* d = Open(emNew);
    auto* noKey = Ctl<QComboBox>(d, "cboNoKey");
    // The comment lists the four entries of the default vote key set.
    EXPECT_EQ(noKey->count(), 4); // 未按, 赞成, 反对, 弃权
    EXPECT_EQ(Ctl<QLabel>(d, "labExplain")->text(), "选项说明:\n    赞成,反对,弃权");
    noKey->setCurrentIndex(2);
    // Choosing entry 1 refills the list with three entries and falls back to index 0, so the
    // chosen index 2 is dropped.
    d->lvRecord_ItemClick(1);
    EXPECT_EQ(noKey->count(), 3);
    EXPECT_EQ(noKey->currentIndex(), 0);
    ASSERT_TRUE(Ok(d));
    EXPECT_EQ(gtFVYA.ya_type2, 0);
    EXPECT_EQ(gtFVYA.ya_flash, "0");
}

} // namespace
} // namespace vt::test
