// Starting and stopping sign-in and item scans on the live console, with the
// device host on a simulated base.
#include "LiveFixture.h"
#include "core/widgets/SwitchForm.h"
#include "data/mdlScanList.h"
#include "live/LiveInstall.h"
#include "shell/frmMain.h"

namespace vt::test
{
namespace
{

// Adds nothing to LiveFixture; it gives these cases their own suite and is the base that
// NamedStopTest builds its named-vote setup on.
class ScanControlTest : public LiveFixture
{
};

// Each case sets up the meeting flags and, unless it is a sign-in case, the item's style and
// parameters. The start, cmdScan_Click(1), must then show that case's message as its only box,
// start no scan, leave the console enabled and leave the flash timer off.
TEST_F(ScanControlTest, StartChecksStopTheStartWithTheirMessage)
{
    // style 99 marks a sign-in case: the console opens in sign-in mode and no item is made or
    // changed. expected is written to hy_manproper only after the console is open.
    struct Case {
        const char* name;
        int16_t style;
        QString par;
        int seats;
        int16_t expected;
        int16_t signVote;
        int16_t icVote;
        const char* message;
    };
    // Order matters: the two sign-in cases run before any delegate exists, and that is what gives
    // them their seat-number and card-number messages. The later cases share the three delegates
    // and the one item made for the first of them.
    const Case cases[] = {
        {"sign-in without keypads", 99, {}, 0, 5, 0, 0, "请先设置与会代表的座位编号!"},
        {"card sign-in without keypads", 99, {}, 0, 5, 0, 1, "请先设置与会代表的IC卡号!"},
        {"only signed-in vote, nobody signed in", 0, VoteParText(), 3, 3, 1, 0, "请先签到"},
        {"anybody votes, nobody expected", 0, VoteParText(), 3, 0, 0, 0, "请先设置好与会人员"},
        {"evaluation by the signed-in count", 1, Par({"0", "0", "0"}), 3, 3, 0, 0,
         "该议案启用按签到人数计算百分比，请先签到"},
        // "|" where the program writes "||": the parameters cannot be read, and
        // a scan would take presses by the rules left from before.
        {"item whose parameters cannot be read", 0, QStringLiteral("0|1|0|0|50|0|0|0|"), 3, 3, 0, 0,
         "议案1「议案」的参数无法读取，不能开始表决。\n\n请在 议案编辑 中打开该议案，重新设置它的参数并保存，再开始表决。"},
    };
    // The fixture is not reset between cases, so delegates, the item and the meeting flags carry
    // over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().clear();
        // Delegates are made once, on the first case that asks for seats; later cases see
        // giVoteManCount above zero and reuse them.
        if (c.seats > 0 && giVoteManCount == 0)
            Hall(c.seats);
        // Only one item is ever made, when items_ is still zero; each later case rewrites the
        // style and parameters of every T_YA row instead of adding a row.
        if (c.style != 99 && items_ == 0)
            Item(QStringLiteral("议案"), c.style, c.par);
        if (c.style != 99)
            gAdoConn->execute("Update T_YA Set ya_style=?, ya_par=?", {c.style, c.par});
        gtMeetInfo.hy_signvote = c.signVote;
        gtMeetInfo.hy_icvote = c.icVote;
        frmFlowScan* f = Console(c.style == 99);
        // Written after Console() returns, so the start check reads the case's value and not
        // whatever held while the console opened.
        gtMeetInfo.hy_manproper = c.expected;
        // Boxes raised while the console opened are dropped, so the list holds only what the start
        // itself said.
        Boxes().clear();
        f->cmdScan_Click(1);
        ASSERT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_FALSE(f->running());
        EXPECT_TRUE(f->isEnabled());
        EXPECT_FALSE(f->flashTimerOn());
        // Deleted so that the next case's Console() builds a fresh console with that case's mode.
        delete f;
    }
}

TEST_F(ScanControlTest, RevoteAsksAndNoKeepsTheStoredResult)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        Press(k, QStringLiteral("1"));
    f->cmdScan_Click(0);
    // After all three keypads pressed 1, field 0 (state) reads 2 and field 2 holds the stamp the
    // fixture's clock gives.
    const QStringList stored = YaRow(id);
    ASSERT_EQ(stored.value(0), QStringLiteral("2"));
    EXPECT_EQ(stored.value(2), QStringLiteral("2026-12-12  09:00:00"));

    Boxes().clear();
    // The re-vote question is answered 否: the stored row must come back unchanged and no scan may
    // start.
    Boxes().answers = {vbNo};
    f->cmdScan_Click(1);
    ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("此议案已表决,是否重新表决")});
    // vbDefaultButton2 makes 否 the default, so pressing Enter keeps the stored result.
    EXPECT_EQ(Boxes().boxes[0].style, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(YaRow(id), stored);
    EXPECT_FALSE(gbKeyScanning);

    // Only the 是 path clears the row: the state goes back to 0 and the date is emptied before the
    // scan runs.
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
    EXPECT_EQ(YaRow(id).value(2), QString());
}

TEST_F(ScanControlTest, NewSignInClearsSignInTimesOnlyAfterYes)
{
    Hall(4);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    EXPECT_EQ(gScanType, skSignIn);
    Press(1, QStringLiteral("1"));
    Press(3, QStringLiteral("1"));
    // Key 2 is not a sign-in key, so keypad 4 must not be counted; the label then reads 2 of 4.
    Press(4, QStringLiteral("2")); // not a sign-in key
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("2/4"));
    f->cmdScan_Click(0);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(cues, (std::vector<int32_t>{3, 3, 4}));

    Boxes().clear();
    // A new sign-in over existing times must ask first; 否 keeps both signed-in rows and starts
    // nothing.
    Boxes().answers = {vbNo};
    f->cmdScan_Click(1);
    ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("此操作会清空已签到数据，是否继续")});
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_FALSE(gbKeyScanning);

    Boxes().answers = {vbYes};
    // 是 empties every sign-in time and the in-memory present count before the scan begins.
    f->cmdScan_Click(1);
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 0);
    EXPECT_TRUE(gbKeyScanning);
}

// A base that refuses the start (here before the console has heard that it
// went off line): the sign-in times stay in the file and on the screen.
TEST_F(ScanControlTest, ASignInStartTheBaseRefusesClearsNothing)
{
    Hall(4);
    // Seats 1 and 2 get a sign-in time; LoadVoteMan reloads the delegates so gtVoteMan and
    // iPresentCount show those two.
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:00:00' Where ry_seat<=2");
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    // Kept so the label can be checked as untouched after the refused start.
    const QString counted = f->labRevKey()->text();
    sim.setOnline(false);
    Boxes().clear();
    // The clear question is answered 是, yet the base's refusal must still leave every sign-in time
    // in place, in the file, in memory and on the label.
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("此操作会清空已签到数据，是否继续"),
                                       QStringLiteral("无法开始签到：基站不在线，未开始签到。")}));
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 2);
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QStringLiteral("2026-12-12  08:00:00"));
    EXPECT_EQ(f->labRevKey()->text(), counted);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(cues.empty());
}

TEST_F(ScanControlTest, StopWithoutTheRunningFlagStoresNothing)
{
    Hall(2);
    const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    const QStringList before = YaRow(id);
    // The flag is set by hand, so the console's own running state stays off; the stop must clear
    // the flag without storing anything or arming the delayed send.
    gbKeyScanning = true; // a scan the console did not start
    f->cmdScan_Click(0);
    EXPECT_EQ(YaRow(id), before);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->delaySendOn());
    EXPECT_TRUE(cues.empty());
    // Index 2 never starts anything.
    f->cmdScan_Click(2);
    EXPECT_FALSE(gbKeyScanning);
}

TEST_F(ScanControlTest, KeypadSettingsByItemTypeAsTheBaseSawThem)
{
    Hall(2);
    struct Case {
        const char* name;
        int16_t style;
        QString par;
        int16_t keySet;
        int32_t keyboard;
        int16_t rule, availKey;
        QString flash;
        QStringList args;
    };
    // Each Par value is one item's parameter list; the comments in the case table give the order
    // of the fields that the base's start arguments must show.
    const QString titled = Par({"0", "1", "0", "0", "50", "0", "0", "1", "请表决"});
    const QString elect = Par({"", "0", "3", "2", "1", "1", "1"});
    const QString electFlash = Par({"2", "甲//乙//丙", "1//1//1", "0", "0"});
    const QString batch = Par({"一//二//三", "1", "0", "0", "50", "0", "0", "0", "0"});
    const QString batchFlash = Par({"0", "1//1//1", "一//二//三", "1//1//1", "0", "0"});
    const Case cases[] = {
        // key mode, option count, title, anonymous, last press, new
        {"vote, key set 0", 0, VoteParText(), 0, 0, 0, 0, {}, {"1", "0", "", "1", "1", "1"}},
        {"named vote, first press, key set 1", 0, VoteParText(), 1, 0, 1, 1, {}, {"0", "0", "", "0", "0", "1"}},
        {"model 1 keeps the later key mode", 0, VoteParText(), 0, 1, 0, 0, {}, {"1", "1", "", "1", "1", "1"}},
        {"keypad title", 0, titled, 1, 0, 0, 0, {}, {"2", "2", "请表决", "1", "1", "1"}},
        {"evaluation", 1, Par({"1", "0", "0"}), 1, 0, 0, 0, {}, {"2", "5", "", "1", "1", "1"}},
        // list mode, file count, file max, table, to elect, write-in, must full, new, anonymous, last press
        {"list election", 34, elect, 0, 0, 0, 0, electFlash, {"0", "0", "0", "0", "2", "1", "0", "1", "1", "1"}},
        {"list election, model 1", 34, elect, 0, 1, 0, 0, electFlash,
         {"1", "2", "2", "0", "2", "1", "0", "1", "1", "1"}},
        // mode, items, table, must full, anonymous, last press, new
        {"batch vote", 30, batch, 0, 0, 1, 0, batchFlash, {"1", "3", "0", "1", "0", "1", "1"}},
    };
    // Each case adds one more item, so ++n makes the preview land on the item the case has just
    // made.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item(QString::fromUtf8(c.name), c.style, c.par, c.keySet, 0, c.rule, c.availKey, c.flash);
        // keyboardtype 1 changes the start arguments: the key mode in the vote case, the list mode
        // and file counts in the election case.
        gSysPar.keyboardtype = c.keyboard;
        frmFlowScan* f = Console(false);
        f->PreviewFlow(int16_t(++n), false);
        ASSERT_EQ(gCurFlowIdx, n);
        Boxes().clear();
        f->cmdScan_Click(1);
        // Every case here must pass the start checks without any box.
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(' ').toStdString();
        EXPECT_TRUE(gbKeyScanning);
        EXPECT_EQ(sim.lastStartArgs(), c.args);
        // Each case stops and deletes its console, so nothing is left scanning when the next case
        // starts.
        f->cmdScan_Click(0);
        delete f;
    }
}

TEST_F(ScanControlTest, ItemWithoutKeypadObjectStillCountsAsScanning)
{
    Hall(2);
    Item(QStringLiteral("选举"), 2, Par({"", "0", "2", "1", "1", "0", "0"}), 0, 0, 0, 0,
         Par({"1", "甲//乙", "1//1", "0", "0"}));
    frmFlowScan* f = Console(false);
    // Noted before the start: an item with no keypad object must not send start arguments to the
    // base, yet the console still counts as scanning.
    const QStringList before = sim.lastStartArgs();
    f->cmdScan_Click(1);
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_EQ(sim.lastStartArgs(), before);
    EXPECT_EQ(cues, (std::vector<int32_t>{9}));
}

TEST_F(ScanControlTest, FailedKeypadStartPutsTheStoredResultBack)
{
    Hall(2);
    const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
    // A stored result with state 3, a result string and a date; the failed start must put all
    // three back.
    gAdoConn->execute("Update T_YA Set ya_state=3, ya_result=?, ya_date=? Where ya_id=?",
                      {Par({"", "2", "2", "2", "0", "0/2", "", ""}), "2026-12-01  10:00:00", id});
    frmFlowScan* f = Console(false);
    const QStringList before = YaRow(id);
    // The base goes off line and the re-vote question is answered 是, so the clearing runs and the
    // keypad start then fails.
    sim.setOnline(false);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    EXPECT_EQ(YaRow(id), before);
    EXPECT_EQ(gtFVYA.ya_state, 3);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_FALSE(f->flashTimerOn());
    EXPECT_TRUE(f->cmdScan(1)->isEnabled());
    EXPECT_TRUE(f->isEnabled());
    // The failure is logged under the start routine's name.
    EXPECT_TRUE(LogText().contains(QStringLiteral("frmFlowScan_ScanBoxKey")));
}

// With the base link down nothing can be heard: the console says so and does
// not pretend to run a scan; the stored result stays.
TEST_F(ScanControlTest, AStartWithTheBaseLinkDownSaysSoAndRunsNoScan)
{
    Hall(2);
    const int32_t id = Item(QStringLiteral("表决一"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    // The base link stays closed for both rounds: first the item start, then the sign-in start.
    frmSDK::instance()->CloseConnect();
    const QStringList before = YaRow(id);
    for (const bool sign : {false, true}) {
        SCOPED_TRACE(sign ? "sign-in" : "item");
        if (sign) {
            // Delegates signed in already: a sign-in that cannot run clears nobody (and asks nothing).
            gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:00:00'");
            LoadVoteMan();
            delete f;
            f = Console(true);
        }
        Boxes().clear();
        f->cmdScan_Click(1);
        // Exactly one box: the link-down notice, with no clear-sign-ins question ahead of it.
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        const QString text = Boxes().boxes[0].text;
        EXPECT_TRUE(text.startsWith(sign ? QStringLiteral("基站未连接（离线），未开始签到")
                                         : QStringLiteral("基站未连接（离线），未开始表决")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("BaseLink.key")));
        EXPECT_FALSE(gbKeyScanning);
        EXPECT_FALSE(f->running());
        EXPECT_FALSE(f->flashTimerOn());
        EXPECT_TRUE(f->cmdScan(1)->isEnabled());
        // The count label shows the base offline.
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("labRevKey"))->palette().color(QPalette::Window),
                  QColor(255, 0, 0));
        if (sign) {
            EXPECT_EQ(SignedInRows(), 2);
        }
    }
    // Neither round changes the item's stored row.
    EXPECT_EQ(YaRow(id), before);
}

class NamedStopTest : public ScanControlTest {
protected:
    // A named vote of three keypads, voted once: all pressed 1.
    frmFlowScan* Voted()
    {
        Hall(3);
        id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        for (int k = 1; k <= 3; ++k)
            Press(k, QStringLiteral("1"));
        f->cmdScan_Click(0);
        // Each entry pairs a delegate id with the key stored for that delegate.
        EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1"}));
        return f;
    }
    int32_t id = 0;
};

// A re-vote clears the stored result and the named answers together; a start
// whose keypads fail to start keeps both.
TEST_F(NamedStopTest, RevoteClearsResultAndNamedAnswersTogether)
{
    frmFlowScan* f = Voted();
    const QStringList voted = YaRow(id);
    ASSERT_EQ(voted.value(0), QStringLiteral("2"));

    // With the base off line the keypads cannot start, so the 是 to the re-vote question must not
    // cost the stored result or the named answers.
    sim.setOnline(false);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_EQ(YaRow(id), voted);
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1"}));

    sim.setOnline(true);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    EXPECT_EQ(YaRow(id).value(0), QStringLiteral("0"));
    EXPECT_TRUE(AjRows(id).isEmpty());
}

// A re-vote whose clearing the file refuses keeps the stored result and named
// answers, and says so with the file's reason in one box, shown only once the
// clearing has rolled back: what is read while it stands is the file's, and
// what an event run in its loop writes is kept.
TEST_F(NamedStopTest, ARefusedClearingIsToldOnceItHasRolledBack)
{
    frmFlowScan* f = Voted();
    const QStringList voted = YaRow(id);
    // The trigger aborts every update of ya_state, so the re-vote's clearing fails inside its
    // transaction.
    ASSERT_GE(gAdoConn->execute("Create Trigger fail_ya Before Update Of ya_state On T_YA "
                                "Begin Select Raise(Abort, 'injected failure'); End"),
              0);
    QList<MsgBoxRequest> boxes;
    QStringList readInBox;
    // The 是/否 question is answered 是. Inside the refusal box the handler reads the named answers
    // and writes to T_RY; both show that the box comes only after the rollback.
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        boxes << r;
        if ((r.style & 7) == vbYesNo)
            return int(vbYes); // 是否重新表决
        readInBox = AjRows(id);
        // This write is made while the box is up; it has to survive, so no transaction may still
        // be open around the box.
        gAdoConn->execute("Update T_RY Set ry_resume='写于框中' Where ry_seat=1");
        return int(vbOK);
    });
    f->cmdScan_Click(1);
    InstallBoxRecorder();
    EXPECT_FALSE(gbKeyScanning);
    ASSERT_EQ(boxes.size(), 2) << BoxTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(boxes[1].title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("无法清除此议案原有的结果，未开始表决。\n\n")))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("injected failure"))) << boxes[1].text.toStdString();
    EXPECT_EQ(readInBox, (QStringList{"1:|1", "2:|1", "3:|1"}));
    EXPECT_EQ(YaRow(id), voted);
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1"}));
    SqlStatement st = gAdoConn->prepare("Select ry_resume From T_RY Where ry_seat=1");
    EXPECT_TRUE(st.next() && st.text(0) == QStringLiteral("写于框中"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("injected failure"))) << LogText().toStdString();
}

// The stop stores result and named answers in one transaction: when the named
// answers cannot be written, the stored result stays as it was before the
// stop, and the operator is asked to try again; once the file takes writes
// again, 重试 stores both.
TEST_F(NamedStopTest, StopWhoseNamedAnswersFailStoresNothingUntilTriedAgain)
{
    frmFlowScan* f = Voted();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    const QStringList beforeStop = YaRow(id);
    const QStringList ajBeforeStop = AjRows(id);
    for (int k = 1; k <= 3; ++k)
        Press(k, QStringLiteral("2"));
    // Only the third delegate's insert fails, so the first two named answers are written and must
    // be rolled back with the rest.
    ASSERT_GE(gAdoConn->execute("Create Trigger fail_aj Before Insert On T_AJ When NEW.ry_id=3 "
                                "Begin Select Raise(Abort, 'injected failure'); End"),
              0);
    Boxes().clear();
    f->cmdScan_Click(0);
    // Nothing from the failed stop may remain: the row and named answers are as the re-vote left
    // them, and the in-memory state is 0.
    EXPECT_EQ(YaRow(id), beforeStop);
    EXPECT_EQ(AjRows(id), ajBeforeStop);
    EXPECT_EQ(gtFVYA.ya_state, 0);

    QStringList questions;
    // Every box is answered 重试. The trigger is dropped while the second question is up, so the
    // first retry fails again, the second succeeds and no third question comes.
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        questions << r.text;
        if (questions.size() == 2)
            gAdoConn->execute("Drop Trigger fail_aj");
        return int(vbRetry);
    });
    Deliver();
    InstallBoxRecorder();
    ASSERT_EQ(questions.size(), 2) << questions.join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("本次表决的结果未能存入会议文件。\n\n")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("计出的结果和记名数据保留在本机，尚未存入。")))
        << questions[0].toStdString();
    // After the successful retry the state is 3 and each delegate's stored key is the 2 pressed in
    // the re-vote.
    EXPECT_EQ(YaRow(id).value(0), QStringLiteral("3"));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|2", "2:|2", "3:|2"}));
    EXPECT_EQ(gtFVYA.ya_state, 3);
}

// An answer that arrives after the stop changes neither the counts nor T_YA.
TEST_F(ScanControlTest, StopEndsTheScanForLateAnswers)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("测评"), 1, Par({"1", "0", "0"}), 0);
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    Press(1, QStringLiteral("1"));
    f->cmdScan_Click(0);
    const QStringList stored = YaRow(id);
    const int16_t pressed = gVoteResult.iPressed;
    EXPECT_EQ(pressed, 1);
    // Press returns false because the base's scan has ended as well.
    EXPECT_FALSE(Press(2, QStringLiteral("1"))); // the base's scan ended too
    // Calling the press, timer and redraw paths directly must still leave the count and the stored
    // row untouched.
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,2"));
    Second(f);
    f->DrawSeat(true);
    EXPECT_EQ(gVoteResult.iPressed, pressed);
    EXPECT_EQ(YaRow(id), stored);
}

TEST_F(ScanControlTest, CloseWhileScanningAsksAndNoKeepsTheScan)
{
    Hall(2);
    Item(QStringLiteral("表决一"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    Boxes().clear();
    Boxes().answers = {vbNo};
    // 否 to the close question keeps the console open and the scan running.
    EXPECT_FALSE(f->close());
    ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("正在按键，是否停止退出")});
    EXPECT_TRUE(frmFlowScan::exists());
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_TRUE(gbFlowScanOpen);

    Boxes().answers = {vbYes};
    EXPECT_TRUE(f->close());
    // The console is removed through deferred deletion; posted deletes are delivered here so that
    // exists() can report the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlowScan::exists());
    EXPECT_FALSE(gbKeyScanning);
    // The first item made gets id 1. Stopping with no presses stores it as not passed, state 3.
    EXPECT_EQ(YaRow(1).value(0), QStringLiteral("3")); // stored: nobody pressed, not passed
    // Unloaded: the receivers are cleared, later calls are dropped.
    EXPECT_FALSE(gbFlowScanOpen);
    EXPECT_FALSE(gFlowScanReceiver.ShowPress);
    EXPECT_FALSE(gFlowScanForProjection.ShowFrmTop);
    EXPECT_TRUE(calls.contains(QStringLiteral("unload frmVote")));
    EXPECT_FALSE(gbFlowScanClosing);
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
}

TEST_F(ScanControlTest, MainWindowChecksComeFromTheLiveLayer)
{
    InstallLive();
    // With no item yet, the live hook rejects the agenda.
    EXPECT_FALSE(gMainHooks.judgeYA());
    Hall(2);
    EXPECT_TRUE(gMainHooks.judgeMan(true));
    // A hy_manproper of 1 makes the delegate check fail when called with false, and it says so in
    // one box.
    gtMeetInfo.hy_manproper = 1;
    Boxes().clear();
    EXPECT_FALSE(gMainHooks.judgeMan(false));
    EXPECT_EQ(BoxTexts().size(), 1);
    gtMeetInfo.hy_manproper = 2;
    Item(QStringLiteral("表决一"), 0, VoteParText());
    EXPECT_TRUE(gMainHooks.judgeYA());

    Host();
    ShowFormByIdx(FormNo::FlowControl);
    ASSERT_TRUE(frmFlowScan::exists());
    // Opening flow control brings up the console in agenda mode on the first item.
    EXPECT_EQ(frmFlowScan::instance()->FlowScanMode(), fsmAgenda);
    EXPECT_EQ(gCurFlowIdx, 1);
    EXPECT_EQ(gCurFormIdx, FormNo::FlowScan);
    // Opening sign-in switches the same console instance to sign-in mode, and the current item
    // becomes style 99.
    ShowFormByIdx(FormNo::Sign);
    EXPECT_EQ(frmFlowScan::instance()->FlowScanMode(), fsmSignIn);
    EXPECT_EQ(gtFVYA.ya_style, 99);
    // The hooks are reset so later tests in the process do not run with the live layer's checks.
    gMainHooks = {};
}

TEST_F(ScanControlTest, NumberNinetyOpensTheConsoleOnTheCurrentItem)
{
    InstallLive();
    Hall(2);
    Item(QStringLiteral("表决一"), 0, VoteParText());
    const int32_t second = Item(QStringLiteral("表决二"), 0, VoteParText());
    Host();
    QWidget caller;
    // The main form is registered as the local caller widget, so switching back shows it again.
    RegisterForm(FormNo::Main, [&]() -> QObject* {
        caller.show();
        return &caller;
    });
    caller.show();
    // The console must open on the second item, the current one, and not on the first.
    gCurFlowIdx = 2;
    gCurFormIdx = FormNo::Main;
    // Records whether the console was already visible at the moment the caller hid, so the caller
    // is only hidden once the console is up.
    struct Watch : QObject {
        bool consoleUp = false; // when the caller went away
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                consoleUp = frmFlowScan::exists() && frmFlowScan::instance()->isVisible();
            return false;
        }
    } watch;
    caller.installEventFilter(&watch);
    SwitchForm(FormNo::FlowScan, &caller);
    caller.removeEventFilter(&watch);
    ASSERT_TRUE(frmFlowScan::exists());
    frmFlowScan* f = frmFlowScan::instance();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(caller.isVisible());
    EXPECT_TRUE(watch.consoleUp);
    EXPECT_EQ(f->FlowScanMode(), fsmAgenda);
    EXPECT_EQ(gtFVYA.ya_id, second);
    EXPECT_EQ(gCurFormIdx, FormNo::FlowScan);
    EXPECT_EQ(gPrevFormIdx, FormNo::Main);
    EXPECT_TRUE(BoxTexts().isEmpty());

    // Closing goes back through 0; -1 then opens the console again.
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlowScan::exists());
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(gPrevFormIdx, FormNo::FlowScan);
    // Previous holds the console's number after the close, so switching to it opens the console
    // again on the same item.
    SwitchForm(FormNo::Previous, &caller);
    ASSERT_TRUE(frmFlowScan::exists());
    EXPECT_TRUE(frmFlowScan::instance()->isVisible());
    EXPECT_FALSE(caller.isVisible());
    EXPECT_EQ(gtFVYA.ya_id, second);
    // The registry holds a lambda that refers to the local caller widget; it is cleared before
    // that widget goes out of scope.
    ClearFormRegistry(); // the stand-in main window goes with this test
    gMainHooks = {};
}

TEST_F(ScanControlTest, EmptyAgendaDisablesAllButReturn)
{
    Hall(2);
    frmFlowScan* f = Console(false);
    // With no items, opening the console says so once.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请先建立议案！")});
    EXPECT_EQ(f->FlowScanMode(), fsmAgenda);
    // Menu buttons 0 to 3 are disabled and only button 4 stays enabled, along with the start
    // button being off.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(f->cmdMenu(i)->isEnabled()) << i;
    EXPECT_TRUE(f->cmdMenu(4)->isEnabled());
    EXPECT_FALSE(f->cmdScan(1)->isEnabled());
    EXPECT_EQ(gCurFlowIdx, 0);
}

TEST_F(ScanControlTest, BenchPressAnswersOneToNinetyNineAndKeypadHundredApart)
{
    // 101 keypads, so the bench press covers keypads 1 to 99, keypad 100 and one beyond.
    Hall(101);
    Item(QStringLiteral("表决"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    f->TestPress();
    for (int k : {1, 50, 99})
        EXPECT_EQ(gsValidKey.at(k, 1), QStringLiteral("1")) << k;
    // Keypad 100 answers 2, not 1, and keypad 101 gets no press at all, so 99 plus 1 gives the 100
    // pressed keypads counted below.
    EXPECT_EQ(gsValidKey.at(100, 1), QStringLiteral("2"));
    EXPECT_TRUE(gsValidKey.at(101, 1).isEmpty());
    int pressed = 0;
    for (int k = 1; k <= giKeyCount; ++k)
        pressed += gtKey[size_t(k)].bPressed;
    EXPECT_EQ(pressed, 100);
}

} // namespace
} // namespace vt::test
