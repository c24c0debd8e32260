// Real end signals sent to a running program: this test program run again in
// a child process as the program during a running named vote (the console, the
// device host, the exit routine and the end signals as the program has them),
// and sent SIGINT (Ctrl+C), SIGTERM, SIGHUP or SIGQUIT. The vote is stored
// with every named answer, the log names the signal, and the process ends
// by its own exit routine.
#include "LiveFixture.h"

#include "app/EndSignals.h"
#include "core/mdlMain.h"
#include "live_backup/MachineProcess.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>

namespace vt::test
{
namespace
{

// Set in the child: names the signals the child is started with ignored
// (as nohup starts a program), "-" for none.
const char* const kChildEnv = "VT_END_SIGNAL_CHILD";
constexpr int kDelegates = 60;

// The child: a named vote running with every delegate's answer taken, then
// the program's own end signals and exit routine, waiting for a signal.
class EndSignalChild : public LiveFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildEnv))
            GTEST_SKIP() << "runs in a child process, started by EndSignalProcess";
        LiveFixture::SetUp();
        ready_ = true;
    }
    void TearDown() override
    {
        if (ready_)
            LiveFixture::TearDown();
    }
    bool ready_ = false;
};

TEST_F(EndSignalChild, RunningNamedVote)
{
    Hall(kDelegates);
    LoadVoteMan();
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(Press(k, QString::number(k % 2 + 1)));
    Second(f);
    // The exit routine as the program has it, ending the process for real.
    gExitSteps = {};
    gExitSteps.unloadAllForms = [] { UnloadAllForms(); };
    gExitSteps.closeMeetingDb = [] { CloseADOConn(QStringLiteral("ExitSystem")); };
    gExitSteps.closeSystemDb = [] { CloseADOConnSys(); };
    const QStringList ignored = qEnvironmentVariable(kChildEnv).split(QLatin1Char(','));
    for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        std::signal(s, ignored.contains(EndSignalName(s)) ? SIG_IGN : SIG_DFL);
    ASSERT_TRUE(InstallEndSignals(EndOnSignal));
    // A signal ignored from the start comes and goes: taken, it would end the
    // program here, in the events that follow it, before it says it runs.
    for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        if (ignored.contains(EndSignalName(s))) {
            ASSERT_EQ(::raise(s), 0);
            Deliver();
        }
    }
    std::printf("RUNNING\t%s\t%s\t%s\n", qPrintable(meeting_), qPrintable(gSysPath.ErrLog), qPrintable(app_->root()));
    std::fflush(stdout);
    // Only the end ends this wait.
    WaitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "no end signal came";
}

QString FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The parent's side: the child started and running, its files, and its end.
class EndSignalProcess : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (child.proc.state() != QProcess::NotRunning)
            child.kill();
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }
    // Starts the child with the signals named ignored; false when it does not come to run.
    bool Start(const QString& ignored = QStringLiteral("-"))
    {
        if (!child.start(QStringLiteral("EndSignalChild.RunningNamedVote"), {{QString::fromLatin1(kChildEnv), ignored}}) ||
            !child.waitFor(QStringLiteral("RUNNING\t")))
            return false;
        const QStringList parts = child.lineStarting(QStringLiteral("RUNNING\t"))->split(QLatin1Char('\t'));
        if (parts.size() != 4)
            return false;
        meeting = parts[1];
        log = parts[2];
        root = parts[3];
        return true;
    }
    bool Send(int signal) { return ::kill(pid_t(child.proc.processId()), signal) == 0; }
    // The child ended by its own exit routine, not by the signal.
    void ExpectEndedInOrder()
    {
        ASSERT_TRUE(child.waitEnd()) << child.text();
        EXPECT_EQ(child.proc.exitStatus(), QProcess::NormalExit) << child.text();
        EXPECT_EQ(child.proc.exitCode(), 0) << child.text();
    }
    // The vote is in the meeting file with every named answer.
    void ExpectVoteStored()
    {
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select ya_state<>0, ya_result<>'' From T_YA")),
                  QStringList{QStringLiteral("1|1")});
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")),
                  QStringList{QString::number(kDelegates)});
    }
    // The item as the log names it: its number, title and id.
    QString ItemName() const
    {
        return QStringLiteral("议程1-记名表决 (ya_id %1)")
            .arg(Rows(meeting, QStringLiteral("Select ya_id From T_YA")).value(0));
    }
    // The log says the program ended on the signal and stored the vote.
    void ExpectLogNames(const QString& name)
    {
        const QString text = FileText(log);
        for (const QString& line : {QStringLiteral("收到结束信号%1，程序按退出的步骤结束"),
                                    QStringLiteral("收到结束信号%1：正在进行的%2的表决按停止的步骤结束并存入"),
                                    QStringLiteral("收到结束信号%1：%2的表决结果已存入会议文件")})
            EXPECT_TRUE(text.contains(line.arg(name, ItemName()))) << text.toStdString();
    }

    Machine child;
    QString meeting, log, root;
};

TEST_F(EndSignalProcess, EachSignalStoresTheRunningVoteAndNamesItself)
{
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const QString name = EndSignalName(s);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Start()) << child.text();
        ASSERT_TRUE(Send(s));
        ExpectEndedInOrder();
        ExpectVoteStored();
        ExpectLogNames(name);
        QDir(root).removeRecursively();
        root.clear();
    }
}

// SIGTERM, then Ctrl+C while the end waits for the meeting file (another
// program holds it a moment): the second signal neither kills the process
// nor starts the end again; the end stores the vote once the file is free.
TEST_F(EndSignalProcess, ASecondSignalDuringTheEndLetsItStore)
{
    ASSERT_TRUE(Start()) << child.text();
    auto lock = std::make_unique<LockFromAnotherThread>(meeting);
    ASSERT_TRUE(lock->held());
    ASSERT_TRUE(Send(SIGTERM));
    ASSERT_TRUE(WaitUntil([&] {
        return FileText(log).contains(QStringLiteral("正在进行的") + ItemName() +
                                      QStringLiteral("的表决按停止的步骤结束并存入")) ||
               child.proc.state() == QProcess::NotRunning;
    })) << child.text();
    ASSERT_TRUE(Send(SIGINT));
    lock->releaseAfter(0);
    ExpectEndedInOrder();
    lock.reset();
    ExpectVoteStored();
    ExpectLogNames(QStringLiteral("SIGTERM"));
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("收到结束信号SIGINT"))) << FileText(log).toStdString();
}

// A program started with SIGHUP ignored (nohup) keeps it ignored: a closed
// terminal does not end it; SIGTERM still does, in order.
TEST_F(EndSignalProcess, ASignalIgnoredAtStartStaysIgnored)
{
    ASSERT_TRUE(Start(QStringLiteral("SIGHUP"))) << child.text();
    ASSERT_TRUE(Send(SIGTERM));
    ExpectEndedInOrder();
    ExpectVoteStored();
    ExpectLogNames(QStringLiteral("SIGTERM"));
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("SIGHUP"))) << FileText(log).toStdString();
}

} // namespace
} // namespace vt::test
