// An end signal (SIGTERM, SIGHUP, Ctrl+C) while a scan runs, or while a result or
// sign-in the meeting file refused is kept, loses nothing unsaid: the running
// scan is stopped as the operator's stop does and what it counted stored;
// what the file refused is stored once more, or logged with all it held. The
// last try stores nothing over what another program stored meanwhile (its
// own result of the item, its sign-ins). The log names the item by its
// number, title and id.
#include "LiveFixture.h"

#include "app/EndSignals.h"
#include "core/mdlMain.h"

#include <csignal>
#include <deque>

namespace vt::test {
namespace {

enum class Scan { Vote, SignIn };
enum class Moment {
    Running,         // the scan runs
    Kept,            // a refused vote stop's result, kept after Esc on its question
    InQuestion,      // the 重试/取消 question of the button's stop stands
    InEscBoxQuestion // the same question of a stop through the Esc box stands
};

// What another program, which held the file, stored before it let it go.
enum class Other {
    Nothing,
    Result,  // its own result of the item, with named answers
    SignIns, // its own sign-ins
};

struct SignalCase {
    const char* name;
    int signal;
    Scan scan;
    Moment moment;
    bool lockedAtSignal; // another program still holds the file when the signal comes
    bool stored;
    // A line the log must hold, after "收到结束信号<name>："; {item} is the item's name.
    const char* logged;
    Other other = Other::Nothing;
};

class EndSignalStopTest : public LiveFixture, public ::testing::WithParamInterface<SignalCase> {
protected:
    void TearDown() override
    {
        InstallBoxRecorder();
        LiveFixture::TearDown();
    }

    CountedEnds ends;
};

TEST_P(EndSignalStopTest, NothingCountedGoesUnstoredAndUnsaid)
{
    const SignalCase& c = GetParam();
    const QString name = EndSignalName(c.signal);
    Hall(3);
    LoadVoteMan();
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(c.scan == Scan::SignIn);
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(Press(k, k == 3 && c.scan == Scan::Vote ? QStringLiteral("2") : QStringLiteral("1")));
    Second(f);

    std::unique_ptr<SqliteDb> lock;
    // The other program lets the file go, having stored its own or not.
    const auto release = [&] {
        switch (c.other) {
        case Other::Nothing:
            break;
        case Other::Result:
            EXPECT_EQ(lock->execute("Update T_YA Set ya_state=1, ya_result='其他程序', ya_date='2026-12-12 10:00:00' "
                                    "Where ya_id=?",
                                    {id}),
                      1);
            EXPECT_EQ(lock->execute("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?,1,'|2'),(?,2,'|2')", {id, id}),
                      2);
            EXPECT_TRUE(lock->commit());
            break;
        case Other::SignIns:
            EXPECT_EQ(lock->execute("Update T_RY Set ry_signtime='2026-12-12 10:00:00' Where ry_id=1"), 1);
            EXPECT_TRUE(lock->commit());
            break;
        }
        lock.reset();
    };
    // The signal comes while the question stands; every box from then on is recorded.
    bool signalled = false;
    const auto signalInBox = [&](const MsgBoxRequest& r) {
        if (signalled) {
            Boxes().boxes.push_back(r);
            return DefaultAnswer(r.style);
        }
        if (r.text.startsWith(QStringLiteral("正在按键")))
            return int(vbYes);
        if ((r.style & 7) != vbRetryCancel)
            return int(vbOK);
        if (!c.lockedAtSignal)
            release();
        signalled = true;
        EndOnSignal(c.signal);
        return int(vbClosed);
    };
    switch (c.moment) {
    case Moment::Running:
        if (c.lockedAtSignal)
            lock = HoldWriteLock();
        Boxes().clear();
        EndOnSignal(c.signal);
        break;
    case Moment::Kept:
        lock = HoldWriteLock();
        f->cmdScan_Click(0);
        Boxes().answers = {vbClosed};
        Deliver();
        ASSERT_TRUE(f->resultUnstored());
        if (!c.lockedAtSignal)
            release();
        Boxes().clear();
        EndOnSignal(c.signal);
        break;
    case Moment::InQuestion:
        lock = HoldWriteLock();
        SetMsgBoxHandler(signalInBox);
        f->cmdScan_Click(0);
        Deliver();
        break;
    case Moment::InEscBoxQuestion:
        lock = HoldWriteLock();
        SetMsgBoxHandler(signalInBox);
        f->close();
        Deliver();
        break;
    }
    InstallBoxRecorder();
    lock.reset();
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(gbKeyScanning);
    if (c.other == Other::Result) {
        // The other program's result and named answers, untouched.
        EXPECT_EQ(InFile(QStringLiteral("Select ya_state, ya_result From T_YA Where ya_id=%1").arg(id)),
                  QStringLiteral("1|其他程序"));
        EXPECT_EQ(InFile(QStringLiteral("Select ry_id, aj_key From T_AJ Where ya_id=%1 Order By ry_id").arg(id)),
                  QStringLiteral("1||2/2||2"));
    } else if (c.other == Other::SignIns) {
        EXPECT_EQ(InFile(QStringLiteral("Select ry_id, ry_signtime From T_RY Where ry_signtime<>''")),
                  QStringLiteral("1|2026-12-12 10:00:00"));
        if (c.scan == Scan::Vote)
            EXPECT_EQ(InFile(QStringLiteral("Select ya_state, (Select Count(*) From T_AJ Where ya_id=%1) From T_YA "
                                            "Where ya_id=%1")
                                 .arg(id)),
                      QStringLiteral("0|0"));
    } else if (c.scan == Scan::Vote) {
        EXPECT_EQ(InFile(QStringLiteral("Select ya_state<>0 From T_YA Where ya_id=%1").arg(id)),
                  c.stored ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(InFile(QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1 And aj_key<>''").arg(id)),
                  c.stored ? QStringLiteral("3") : QStringLiteral("0"));
    } else {
        EXPECT_EQ(InFile(QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                  c.stored ? QStringLiteral("3") : QStringLiteral("0"));
    }
    const QString log = LogText();
    const QString item = QStringLiteral("议程1-记名表决 (ya_id %1)").arg(id);
    EXPECT_TRUE(log.contains(QStringLiteral("收到结束信号") + name + QStringLiteral("：") +
                             QString::fromUtf8(c.logged).replace(QStringLiteral("{item}"), item)))
        << log.toStdString();
    if (c.moment == Moment::Running) {
        EXPECT_TRUE(
            log.contains(QStringLiteral("收到结束信号") + name + QStringLiteral("：正在进行的") +
                         (c.scan == Scan::Vote ? item + QStringLiteral("的表决") : QStringLiteral("签到")) +
                         QStringLiteral("按停止的步骤结束并存入")))
            << log.toStdString();
    }
    // Never by its place in the list alone.
    EXPECT_FALSE(log.contains(QStringLiteral("议程1的"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("议程1保留"))) << log.toStdString();
    if (!c.stored) {
        // All it held, so that it can be entered again by hand.
        if (c.scan == Scan::Vote) {
            EXPECT_TRUE(log.contains(QStringLiteral("记名数据3条"))) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("已签到3人（代表ry_id=签到时间）：")))
                << log.toStdString();
        }
    }
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryMoment, EndSignalStopTest,
    ::testing::Values(SignalCase{"VoteRunning", SIGTERM, Scan::Vote, Moment::Running, false, true,
                                 "{item}的表决结果已存入会议文件"},
                      SignalCase{"VoteRunningHangUp", SIGHUP, Scan::Vote, Moment::Running, false, true,
                                 "{item}的表决结果已存入会议文件"},
                      SignalCase{"VoteRunningFileHeld", SIGTERM, Scan::Vote, Moment::Running, true, false,
                                 "{item}的表决结果未能存入会议文件，已丢失"},
                      SignalCase{"SignInRunning", SIGTERM, Scan::SignIn, Moment::Running, false, true,
                                 "签到的结果已存入会议文件，已签到3人"},
                      SignalCase{"SignInRunningHangUp", SIGHUP, Scan::SignIn, Moment::Running, false, true,
                                 "签到的结果已存入会议文件，已签到3人"},
                      SignalCase{"SignInRunningFileHeld", SIGTERM, Scan::SignIn, Moment::Running, true, false,
                                 "本次签到的结果未能存入会议文件，已丢失"},
                      SignalCase{"SignInRunningCtrlC", SIGINT, Scan::SignIn, Moment::Running, false, true,
                                 "签到的结果已存入会议文件，已签到3人"},
                      SignalCase{"VoteKeptCtrlC", SIGINT, Scan::Vote, Moment::Kept, false, true,
                                 "{item}保留的表决结果已存入会议文件"},
                      SignalCase{"VoteInQuestionCtrlC", SIGINT, Scan::Vote, Moment::InQuestion, true, false,
                                 "{item}的表决结果未能存入会议文件，已丢失"},
                      SignalCase{"VoteKept", SIGTERM, Scan::Vote, Moment::Kept, false, true,
                                 "{item}保留的表决结果已存入会议文件"},
                      SignalCase{"VoteKeptFileHeld", SIGHUP, Scan::Vote, Moment::Kept, true, false,
                                 "{item}的表决结果未能存入会议文件，已丢失"},
                      SignalCase{"VoteInQuestion", SIGTERM, Scan::Vote, Moment::InQuestion, false, true,
                                 "{item}保留的表决结果已存入会议文件"},
                      SignalCase{"SignInInQuestion", SIGTERM, Scan::SignIn, Moment::InQuestion, false, true,
                                 "保留的签到结果已存入会议文件，已签到3人"},
                      SignalCase{"SignInInQuestionFileHeld", SIGTERM, Scan::SignIn, Moment::InQuestion, true,
                                 false, "本次签到的结果未能存入会议文件，已丢失"},
                      SignalCase{"VoteInEscBoxQuestion", SIGTERM, Scan::Vote, Moment::InEscBoxQuestion, false,
                                 true, "{item}保留的表决结果已存入会议文件"},
                      SignalCase{"SignInInEscBoxQuestion", SIGHUP, Scan::SignIn, Moment::InEscBoxQuestion,
                                 false, true, "保留的签到结果已存入会议文件，已签到3人"},
                      SignalCase{"VoteKeptAnotherProgramStoredItsResult", SIGTERM, Scan::Vote, Moment::Kept, false,
                                 false,
                                 "{item}的表决结果未能存入会议文件，已丢失，此议案在表决开始之后已由其他程序存入结果"
                                 "（状态1，2026-12-12 10:00:00）和记名数据2条，计出的结果不能覆盖它们。",
                                 Other::Result},
                      SignalCase{"VoteInQuestionAnotherProgramStoredItsResult", SIGHUP, Scan::Vote,
                                 Moment::InQuestion, false, false,
                                 "{item}的表决结果未能存入会议文件，已丢失，此议案在表决开始之后已由其他程序存入结果"
                                 "（状态1，2026-12-12 10:00:00）和记名数据2条，计出的结果不能覆盖它们。",
                                 Other::Result},
                      SignalCase{"VoteKeptAnotherProgramSignedIn", SIGTERM, Scan::Vote, Moment::Kept, false, false,
                                 "{item}的表决结果未能存入会议文件，已丢失，会议文件中的签到数据在表决开始之后"
                                 "已由其他程序改变",
                                 Other::SignIns},
                      SignalCase{"SignInInQuestionAnotherProgramSignedIn", SIGTERM, Scan::SignIn,
                                 Moment::InQuestion, false, false,
                                 "本次签到的结果未能存入会议文件，已丢失，会议文件中的签到数据在本次签到停止之后"
                                 "已由其他程序改变（停止时已签到0人，现在1人），保留的签到结果不能覆盖它们。",
                                 Other::SignIns}),
    [](const ::testing::TestParamInfo<SignalCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vt::test
