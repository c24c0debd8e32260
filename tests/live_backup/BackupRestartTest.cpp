// Two machines over TCP, this test program relaunched in either role: the
// main machine runs a vote on its simulated base while the backup machine is
// killed and started again on its own program folder. Nobody touches the main
// machine: it connects to the backup again by itself and pushes the meeting as
// it now stands, so the backup comes to hold the vote it missed.
#include "MachineRole.h"

#include "core/mdlFile.h"
#include "core/mdlMain.h"
#include "links/BackupMessages.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace vt::test
{
namespace
{

const char* const kRoleEnv = "VT_RESTART_ROLE";
const char* const kDirEnv = "VT_RESTART_DIR";
const char* const kLinkPortEnv = "VT_RESTART_LINK_PORT";

const RoleNames kRoles{QStringLiteral("BackupRestartRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

TEST(BackupRestartProcess, ABackupAwayDuringAVoteCatchesUpWithoutTheMainMachineBeingTouched)
{
    TwoMachines run(kRoles);
    ASSERT_TRUE(run.prepare());
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    RoleMachine &backup = run.backup, &main = run.main;
    const QString linkPort = run.linkPort;
    ASSERT_TRUE(main.waitFor(QStringLiteral("STARTED"))) << main.text();

    // The backup goes away while the vote runs; the main machine finishes the vote meanwhile.
    ASSERT_TRUE(backup.kill());
    ASSERT_TRUE(main.waitFor(QStringLiteral("VOTED"))) << main.text();
    const QString voted = main.lineStarting(QStringLiteral("VOTED ")).value_or(QString());
    ASSERT_TRUE(voted.startsWith(QStringLiteral("VOTED 2 "))) << main.text();

    // The backup comes back as it was: same program folder, same meeting file.
    RoleMachine again(kRoles);
    ASSERT_TRUE(again.start(QStringLiteral("backup"), run.dir.path(), linkPort));
    ASSERT_TRUE(again.waitFor(QStringLiteral("LISTENING"))) << again.text();
    EXPECT_TRUE(again.lineStarting(QStringLiteral("AGAIN"))) << again.text();
    ASSERT_TRUE(again.waitFor(QStringLiteral("RESULT"))) << again.text() << "\n--- main\n" << main.text();
    ASSERT_TRUE(again.waitEnd()) << again.text();
    const std::string out = again.text();
    EXPECT_EQ(again.proc.exitCode(), 0) << out;
    // The vote's state, result and date as the main machine stored them.
    EXPECT_EQ(again.lineStarting(QStringLiteral("RESULT ")).value_or(QString()),
              QStringLiteral("RESULT ") + voted.mid(6))
        << out << "\n--- main\n" << main.text();
    // Its own copy held nothing the main machine's lacks: replaced, not kept.
    EXPECT_EQ(again.lineStarting(QStringLiteral("KEPT")).value_or(QString()), QStringLiteral("KEPT 0")) << out;

    // The main machine says in its log that the link went and came back.
    ASSERT_TRUE(main.waitFor(QStringLiteral("REPUSHED"))) << main.text();
    ASSERT_TRUE(main.waitEnd()) << main.text();
    EXPECT_EQ(main.proc.exitCode(), 0) << main.text();
    EXPECT_TRUE(main.lineStarting(QStringLiteral("LOG 备份机连接已断开: 127.0.0.1:") + linkPort)) << main.text();
    EXPECT_TRUE(main.lineStarting(QStringLiteral("LOG 备份机已连接: 127.0.0.1:") + linkPort)) << main.text();
}

// ---- the two machines, run in the children ----

class BackupRestartRole : public MachineRoleFixture
{
protected:
    void SetUp() override { SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv); }
};

TEST_F(BackupRestartRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    TakeLinkKey();
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=3, hy_signvote=0"), 1);
    const int32_t id = Item(QStringLiteral("离线期间的表决"), 0, VoteParText());
    gSysPar.OperateMode = 0;

    // The operator console's part: the push, and the result after each vote.
    InstallBackupPush();
    gbControlOpen = true;
    gControlForFlowScan.SendBKVoteData = [](int16_t item) { BackupPush::instance()->SendBKVoteData(item); };
    WatchAnswers();
    frmSDK* h = Host();
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    ASSERT_TRUE(h->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return PushesEnded() == 1; }, kMachineWaitMs));
    Say(QStringLiteral("PUSHED"));

    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    Say(QStringLiteral("STARTED"));

    // The backup is gone; the delegates vote and the operator stops the vote.
    ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }, kMachineWaitMs));
    const qsizetype lostAt = states.size();
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("1"));
    Press(3, QStringLiteral("2"));
    f->cmdScan_Click(0);
    const QStringList row = YaRow(id);
    Say(QStringLiteral("VOTED ") + row.join(QLatin1Char(' ')));

    // Left alone, it reaches the backup again and pushes the meeting to its end.
    const bool repushed = WaitUntil([&] { return PushesEnded() == 2; }, 2 * kMachineWaitMs);
    EXPECT_TRUE(std::any_of(states.begin() + lostAt, states.end(),
                            [](const QList<QVariant>& s) { return s[0].toInt() == 1; }));
    for (const QString& line : LogText().split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("备份机")))
            Say(QStringLiteral("LOG ") + line.section(QStringLiteral("  "), 1, 1));
    ASSERT_TRUE(repushed);
    Say(QStringLiteral("REPUSHED"));
}

TEST_F(BackupRestartRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    // A program folder that outlives this process: the second run finds what the first left.
    const QString app = dir_ + QStringLiteral("/backup-app");
    const bool first = !QDir(app + QStringLiteral("/SysRes")).exists();
    if (first) {
        ASSERT_TRUE(CopyTree(app_->sysRes(), app + QStringLiteral("/SysRes")));
        // Our own meeting of the same name is an older one, not the main machine's.
        ASSERT_TRUE(DateBack(app + QStringLiteral("/SysRes/MeetFile/") + QFileInfo(meeting_).fileName()));
    }
    Say(first ? QStringLiteral("FIRST") : QStringLiteral("AGAIN"));
    CloseADOConn(QStringLiteral("test"));
    CloseADOConnSys();
    BuildSysPath(app);
    // As the program's start-up does: a swap the last run was killed in is undone.
    RecoverInterruptedWrites();
    sPath = gSysPath.MeetFile + QFileInfo(meeting_).fileName();
    ASSERT_TRUE(OpenADOConn());
    TakeLinkKey();
    gSysPar.OperateMode = 1;

    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(2 * kMachineWaitMs));
    if (first) {
        Say(QStringLiteral("RECEIVED"));
        // Serves as the backup until it is killed.
        WaitUntil([] { return false; }, 4 * kMachineWaitMs);
        return;
    }
    // Back again: the item voted while we were away, as stored in our own meeting file.
    SqlStatement st = gAdoConn->prepare("Select ya_state, ya_result, ya_date From T_YA Where ya_no=1");
    ASSERT_TRUE(st.next());
    Say(QStringLiteral("KEPT %1").arg(
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files).size()));
    Say(QStringLiteral("RESULT %1 %2 %3").arg(st.text(0), st.text(1), st.text(2)));
}

} // namespace
} // namespace vt::test
