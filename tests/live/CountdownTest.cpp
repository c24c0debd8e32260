// The console's 250 ms tick: countdown, time tip, automatic stop, deferred
// redraws, the delayed result send and the results shown on keypads; and the
// agenda list dialog.
#include "LiveFixture.h"
#include "core/widgets/mdlCommonCtl6.h"

#include <QTreeWidget>

namespace vt::test
{
namespace
{

// Fixture for timed vote items; its helpers count the console calls and sound cues that the shared
// fixture records while an item runs.
class CountdownTest : public LiveFixture
{
protected:
    // Builds a two-keypad hall with one vote item whose time limit is the given seconds (0 for
    // none), opens the console with the time tip on, and starts the scan.
    frmFlowScan* Timed(int32_t seconds)
    {
        Hall(2);
        itemId = Item(QStringLiteral("表决"), 0, VoteParText(), 0, seconds);
        frmFlowScan* f = Console(false);
        gbTimeTip = true;
        gSysPar.timetip = QStringLiteral("即将结束");
        f->cmdScan_Click(1);
        // Emptied after the start so that the counts and cues below hold only what the ticks
        // produce.
        calls.clear();
        cues.clear();
        return f;
    }
    int32_t itemId = 0;
    int Count(const QString& prefix) const
    {
        // Each recorded call that starts with the prefix adds one, as the bool converts to 0 or 1.
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(prefix);
        return n;
    }
};

TEST_F(CountdownTest, SixtySecondsWithTheTipFromTheTipTime)
{
    // Runs twice, with a tip time of 10 seconds and of 0, tearing the item down at the end of each
    // pass so that the next starts from an empty agenda.
    for (int32_t tip : {10, 0}) {
        SCOPED_TRACE(tip);
        gSysPar.tiptime = tip;
        frmFlowScan* f = Timed(60);
        EXPECT_EQ(gVoteResult.lTimeLeft, 60);
        // Each Second advances one whole second; after all 60 the item must still be scanning,
        // because the stop comes on the tick after 00:00.
        for (int s = 1; s <= 60; ++s) {
            Second(f);
            ASSERT_TRUE(gbKeyScanning) << s;
        }
        EXPECT_EQ(Count(QStringLiteral("time ")), 60);
        EXPECT_EQ(calls.filter(QStringLiteral("time ")).last(), QStringLiteral("time 00:00"));
        // For tip 10 the cues are ten alarms, one for each of the last ten seconds, then the
        // time-up cue; for tip 0 only the time-up cue.
        const std::vector<int32_t> alarms(size_t(tip), SoundAlarm);
        std::vector<int32_t> expected = alarms;
        expected.push_back(SoundTimeUp);
        EXPECT_EQ(cues, expected);
        EXPECT_EQ(calls.filter(QStringLiteral("tip ")).first(), QStringLiteral("tip 表决即将结束"));
        // Tip calls: every tick from tip seconds left on (4 per second), the 00:00 tick once.
        EXPECT_EQ(Count(QStringLiteral("tip ")), tip * 4 + 1);
        // The next tick stops the item.
        Tick(f);
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_FALSE(f->running());
        // The automatic stop writes 3 into the item's first stored field.
        EXPECT_EQ(YaRow(itemId).value(0), QStringLiteral("3"));
        EXPECT_EQ(cues.back(), SoundVoteEnd);
        delete f;
        // Empties the agenda and the delegates and resets the item counter and the seat map, so
        // that the next pass's Hall and Item build afresh.
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_RY");
        items_ = 0;
        IniArySeatMap(0, 0);
    }
}

TEST_F(CountdownTest, UntimedItemNeverStops)
{
    frmFlowScan* f = Timed(0);
    // -1 marks an item with no limit, so no countdown, tip or stop comes even after 120 seconds.
    EXPECT_EQ(gVoteResult.lTimeLeft, -1);
    for (int s = 0; s < 120; ++s)
        Second(f);
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_EQ(Count(QStringLiteral("time ")), 0);
    EXPECT_EQ(Count(QStringLiteral("tip ")), 0);
}

TEST_F(CountdownTest, AnswersAreDrawnOnTheNextWholeSecond)
{
    frmFlowScan* f = Timed(0);
    // Three ticks leave the clock one tick short of a whole second, so the presses that follow are
    // drawn only on the fourth tick.
    for (int i = 0; i < 3; ++i)
        Tick(f);
    Press(1, QStringLiteral("1")); // just before a whole second
    Press(2, QStringLiteral("2"));
    EXPECT_EQ(Count(QStringLiteral("cmd 2/2")), 0);
    Tick(f);
    EXPECT_EQ(Count(QStringLiteral("cmd 2/2")), 1);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("2/2"));
    // Keypad 1 changes its answer; the count stays 2/2 but is redrawn once more, and only on the
    // next whole second, four ticks later.
    Press(1, QStringLiteral("2")); // just after it
    for (int i = 0; i < 3; ++i)
        Tick(f);
    EXPECT_EQ(Count(QStringLiteral("cmd 2/2")), 1);
    Tick(f);
    EXPECT_EQ(Count(QStringLiteral("cmd 2/2")), 2);
}

TEST_F(CountdownTest, StopSendsTheResultOneSecondLater)
{
    frmFlowScan* f = Timed(0);
    // With results not shown at once, the stop only arms the delayed send; firing its timer sends
    // the result once and disarms it.
    f->cmdScan_Click(0);
    EXPECT_TRUE(f->delaySendOn());
    f->tmrDelaySend_Timer();
    EXPECT_FALSE(f->delaySendOn());
    EXPECT_EQ(calls.filter(QStringLiteral("SendVoteResult")), QStringList{QStringLiteral("SendVoteResult 1")});
}

TEST_F(CountdownTest, ResultsShownAtOnceOpenTheResultView)
{
    gtMeetInfo.hy_resultshow = 1;
    frmFlowScan* f = Timed(0);
    gtMeetInfo.hy_resultshow = 1;
    // Because results are shown at once, the stop ticks the result box and opens the result view
    // instead of arming the delayed send.
    f->cmdScan_Click(0);
    EXPECT_TRUE(f->chkResult()->isChecked());
    EXPECT_TRUE(calls.contains(QStringLiteral("ShowResultView 1")));
    EXPECT_FALSE(f->delaySendOn());
}

// Keypads that can show results get the counts of the result page; "," never
// separated the stored tallies.
TEST_F(CountdownTest, KeypadResultTallies)
{
    struct Case {
        const char* name;
        int16_t noKey;
        int16_t keySet;
        // The first element of the list the keypads receive is left out here; the test copies it
        // from what was actually sent.
        QStringList shown; // flag, pass code, not pressed, count 1..3
    };
    // Both keypads press 1, giving counts of 2 and 0. A no-key option reports the not-pressed
    // count as -1 instead of 0, and a two-option set reports its absent third count as -1.
    const Case cases[] = {
        {"two options, no-key option", 1, 0, {"0", "1", "-1", "2", "0", "-1"}},
        {"three options, no-key option", 1, 1, {"0", "1", "-1", "2", "0", "0"}},
        {"two options, not pressed counted", 0, 0, {"0", "1", "0", "2", "0", "-1"}},
    };
    // Each case adds a new item, so n walks the console to the item just added.
    int n = 0;
    Hall(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item(QString::fromUtf8(c.name), 0, VoteParText(), c.keySet, 0, 0, 0, {}, c.noKey);
        frmFlowScan* f = Console(false);
        f->PreviewFlow(int16_t(++n), false);
        gtMeetInfo.hy_keyshowresult = 1;
        f->cmdScan_Click(1);
        Press(1, QStringLiteral("1"));
        Press(2, QStringLiteral("1"));
        f->cmdScan_Click(0);
        f->ShowKeypadResult(0, true);
        QStringList expected = c.shown;
        expected.prepend(sim.lastResultShown().value(0));
        EXPECT_EQ(sim.lastResultShown(), expected) << gVoteResult.sKeyCount.toStdString();
        delete f;
        gtMeetInfo.hy_keyshowresult = 0;
    }
}

TEST_F(CountdownTest, KeypadResultOfThreeOptionsAndOfSignIn)
{
    Hall(3);
    Item(QStringLiteral("表决"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(false);
    gtMeetInfo.hy_keyshowresult = 1;
    f->cmdScan_Click(1);
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("2"));
    f->cmdScan_Click(0);
    // Reads as not pressed 1, then 1, 1 and 0 for keys 1 to 3, because keypad 3 pressed nothing.
    ASSERT_EQ(gVoteResult.sKeyCount, QStringLiteral("1/1/1/0"));
    f->ShowKeypadResult(0, true);
    // Not passed (1 of 3), one keypad pressed nothing.
    EXPECT_EQ(sim.lastResultShown().mid(1), (QStringList{"0", "2", "1", "1", "1", "0"}));
    // Sign-in results, and nothing at all when keypads show no results.
    f->ShowSign();
    f->ShowKeypadResult(99, true);
    EXPECT_EQ(sim.lastResultShown().mid(1), (QStringList{"0", "3", "3", "0"}));
    gtMeetInfo.hy_keyshowresult = 0;
    // With keypad results turned off, a further show must leave the last list the keypads received
    // unchanged.
    const QStringList before = sim.lastResultShown();
    f->ShowKeypadResult(99, true);
    EXPECT_EQ(sim.lastResultShown(), before);
}

class AgendaListTest : public LiveFixture
{
};

TEST_F(AgendaListTest, EmptyAgendaListsNothingAndChoosesNothing)
{
    Hall(1);
    frmFlowScan* f = Console(false);
    frmFlowItem* d = frmFlowItem::ShowForm();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("议案列表"));
    EXPECT_EQ(d->lvRecord()->topLevelItemCount(), 0);
    // On an empty list, Return and an explicit choice both leave the dialog open and the current
    // item at 0.
    d->KeyDown(Qt::Key_Return, 0);
    d->ChooseFlowItem();
    EXPECT_TRUE(frmFlowItem::exists());
    EXPECT_TRUE(d->lvRecord()->isEnabled());
    EXPECT_EQ(gCurFlowIdx, 0);
    (void)f;
}

TEST_F(AgendaListTest, ListsTheAgendaAndMakesTheChoiceCurrent)
{
    Hall(2);
    Item(QStringLiteral("第一项"), 0, VoteParText());
    Item(QStringLiteral("第二项\n下一行"), 0, VoteParText());
    Item(QStringLiteral("第三项"), 0, VoteParText());
    // The second item's state 2 gives its row small icon 2, while the untouched first row shows
    // icon 1.
    gAdoConn->execute("Update T_YA Set ya_state=2 Where ya_no=2");
    frmFlowScan* f = Console(false);
    // With no item current, the dialog opens with no row selected.
    gCurFlowIdx = 0;
    frmFlowItem* d = frmFlowItem::ShowForm();
    QTreeWidget* lv = d->lvRecord();
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    EXPECT_TRUE(lv->selectedItems().isEmpty());
    EXPECT_EQ(lv->topLevelItem(1)->text(1), QStringLiteral("第二项\r\n下一行"));
    EXPECT_EQ(LVSmallIcon(lv->topLevelItem(0)), 1);
    EXPECT_EQ(LVSmallIcon(lv->topLevelItem(1)), 2);
    // Ctrl+H toggles the help strip; Ctrl+Shift+H does nothing.
    QWidget* help = d->findChild<QWidget*>(QStringLiteral("picHelp"));
    d->KeyDown(Qt::Key_H, 3);
    EXPECT_TRUE(help->isHidden());
    d->KeyDown(Qt::Key_H, 2);
    EXPECT_FALSE(help->isHidden());

    // Rows are chosen 1-based here: row 3 becomes current item 3.
    SelectLVItem(lv, 3);
    gCurFormIdx = FormNo::FlowScan;
    d->KeyDown(Qt::Key_Return, 0);
    // The dialog closes by deferred deletion, so posted deletes must run before exists() can turn
    // false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlowItem::exists());
    EXPECT_EQ(gCurFlowIdx, 3);
    EXPECT_EQ(gtFVYA.ya_name, QStringLiteral("第三项"));
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(gCurFormIdx, FormNo::FlowScan);

    // The list of the current item selects its row; a closed console is not reopened.
    d = frmFlowItem::ShowForm();
    EXPECT_EQ(lv = d->lvRecord(), d->lvRecord());
    ASSERT_EQ(d->lvRecord()->selectedItems().size(), 1);
    EXPECT_EQ(d->lvRecord()->indexOfTopLevelItem(d->lvRecord()->selectedItems().first()), 2);
    delete f;
    // With the console deleted, choosing row 1 neither reopens the console nor changes the current
    // item.
    SelectLVItem(d->lvRecord(), 1);
    d->ChooseFlowItem();
    EXPECT_FALSE(frmFlowScan::exists());
    EXPECT_EQ(gCurFlowIdx, 3);
}

} // namespace
} // namespace vt::test
