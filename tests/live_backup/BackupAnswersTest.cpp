// Two machines over TCP, this test program relaunched in either role: the
// main machine runs a named vote of 300 delegates on its simulated base, the
// operator stops it, then runs it again with other answers and stops it.
// Once the link has settled the backup machine's own meeting file holds every
// named answer of the last run, row by row as the main machine's, and none of
// the first; it kept no copy of its file for answers the main machine
// replaced. After the main machine is killed and the backup switches, the
// item's answers are there for the named-vote report.
#include "MachineRole.h"

#include "core/mdlSys.h"
#include "links/net/BaseLinkSettings.h"

#include <QDir>

namespace vt::test
{
namespace
{

const char* const kRoleEnv = "VT_ANSWERS_ROLE";
const char* const kDirEnv = "VT_ANSWERS_DIR";
const char* const kLinkPortEnv = "VT_ANSWERS_LINK_PORT";
constexpr int kDelegates = 300;

const RoleNames kRoles{QStringLiteral("BackupAnswersRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

TEST(BackupAnswersProcess, TheNamedAnswersOfAStoppedVoteAreOnTheBackupWhenItTakesOver)
{
    TwoMachines run(kRoles);
    ASSERT_TRUE(run.prepare());
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    RoleMachine &backup = run.backup, &main = run.main;

    // The vote runs and stops on the main machine; the link settles.
    ASSERT_TRUE(main.waitFor(QStringLiteral("SETTLED"), 3 * kMachineWaitMs)) << main.text();
    EXPECT_EQ(main.lineStarting(QStringLiteral("SETTLED")).value_or(QString()).toStdString(), "SETTLED 1")
        << main.text();
    const QStringList mainAnswers = main.linesStarting(QStringLiteral("AJ "));
    ASSERT_EQ(mainAnswers.size(), kDelegates) << main.text();
    const QString voted = main.lineStarting(QStringLiteral("VOTED ")).value_or(QString());
    ASSERT_TRUE(voted.startsWith(QStringLiteral("VOTED 2 "))) << main.text();
    // Nothing was said to be kept on the backup: it held nothing the main machine lacks.
    ASSERT_TRUE(main.waitFor(QStringLiteral("KEPT NOTICES"), kMachineWaitMs)) << main.text();
    EXPECT_EQ(main.lineStarting(QStringLiteral("KEPT NOTICES")).value_or(QString()).toStdString(), "KEPT NOTICES 0")
        << main.text();

    // The main machine dies; the operator switches the backup.
    ASSERT_TRUE(main.kill());
    ASSERT_TRUE(run.tell(QStringLiteral("switch")));
    ASSERT_TRUE(backup.waitEnd()) << backup.text();
    const std::string out = backup.text();
    EXPECT_EQ(backup.proc.exitCode(), 0) << out;
    // Row by row what the main machine stored: delegate, key and time.
    const QStringList backupAnswers = backup.linesStarting(QStringLiteral("AJ "));
    EXPECT_EQ(backupAnswers.size(), mainAnswers.size()) << out;
    EXPECT_EQ(backupAnswers.join('\n').toStdString(), mainAnswers.join('\n').toStdString());
    EXPECT_EQ(backup.lineStarting(QStringLiteral("VOTED ")).value_or(QString()).toStdString(), voted.toStdString())
        << out;
    EXPECT_EQ(backup.lineStarting(QStringLiteral("SHOWN ")).value_or(QString()).toStdString(),
              QStringLiteral("SHOWN %1").arg(kDelegates).toStdString())
        << out;
    EXPECT_TRUE(backup.lineStarting(QStringLiteral("SWITCHED"))) << out;
    EXPECT_EQ(backup.lineStarting(QStringLiteral("KEPT ")).value_or(QString()).toStdString(), "KEPT 0") << out;
}

// ---- the two machines, run in the children ----

class BackupAnswersRole : public MachineRoleFixture
{
protected:
    void SetUp() override { SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv); }
    // The stored result of the item numbered 1 and its named answers, as lines.
    static void SayItemOne()
    {
        SqlStatement ya = gAdoConn->prepare("Select ya_id, ya_state, ya_result, ya_date From T_YA Where ya_no=1");
        ASSERT_TRUE(ya.next());
        Say(QStringLiteral("VOTED %1 %2 %3").arg(ya.text(1), ya.text(2), ya.text(3)));
        SqlStatement aj =
            gAdoConn->prepare("Select ry_id, aj_key, aj_time From T_AJ Where ya_id=? Order By ry_id, rowid");
        aj.bindAll({qlonglong(ya.int64(0))});
        while (aj.next())
            Say(QStringLiteral("AJ %1 %2 %3").arg(aj.text(0), aj.text(1), aj.text(2)));
    }
};

TEST_F(BackupAnswersRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    TakeLinkKey();
    Hall(kDelegates);
    ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=?, hy_signvote=0", {kDelegates}), 1);
    // A named vote.
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gSysPar.OperateMode = 0;

    OpenConsolePush();
    WatchAnswers();
    ASSERT_TRUE(Host()->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return PushesEnded() == 1; }, kMachineWaitMs));
    Say(QStringLiteral("PUSHED"));

    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(Press(k, k % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
    f->cmdScan_Click(0);
    // Settled: the push that followed each stop has reached its end and nothing waits for an answer.
    const bool first = SettledWithCopy(2, 2 * kMachineWaitMs);
    // Run again with other answers.
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(Press(k, k % 4 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
    f->cmdScan_Click(0);
    SayItemOne();
    const bool second = SettledWithCopy(3, 2 * kMachineWaitMs);
    Say(QStringLiteral("SETTLED %1").arg(first && second ? 1 : 0));
    Say(QStringLiteral("KEPT NOTICES %1").arg(LogText().count(QStringLiteral("已保留为"))));
    // Runs the meeting until it is killed.
    WaitUntil([] { return false; }, 4 * kMachineWaitMs);
}

TEST_F(BackupAnswersRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    TakeLinkKey();
    gSysPar.OperateMode = 1;
    // Our own meeting of the same name is an older one, not the main machine's.
    ASSERT_TRUE(DateBack(meeting_));
    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(kMachineWaitMs));
    Say(QStringLiteral("RECEIVED"));

    // The main machine is gone: what our meeting file holds, then the switch.
    ASSERT_TRUE(WaitTold(QStringLiteral("switch"), 5 * kMachineWaitMs));
    SayItemOne();
    Say(QStringLiteral("KEPT %1").arg(
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files).size()));
    Boxes().clear();
    Boxes().answers = {vbYes};
    frmRecvFile::instance()->cmdControl_Click();
    EXPECT_FALSE(IsBackupMachine());
    Say(QStringLiteral("SWITCHED"));
    // What the named-vote report reads of the item: each answer with its delegate.
    SqlStatement st = gAdoConn->prepare(
        "Select Count(*) From (T_AJ Inner Join T_RY On T_AJ.ry_id = T_RY.ry_id) "
        "Inner Join T_YA On T_AJ.ya_id = T_YA.ya_id Where T_YA.ya_no=1 And T_YA.ya_rule>0");
    ASSERT_TRUE(st.next());
    Say(QStringLiteral("SHOWN %1").arg(st.text(0)));
}

} // namespace
} // namespace vt::test
