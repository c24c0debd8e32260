// Three processes over TCP: vantrelle-basesim, the main machine and the
// backup machine (this test program relaunched in either role, each on its
// own program folder). The backup leaves the base to the main machine while
// it is the backup; once the main machine is killed and the backup switches,
// it opens the base with the settings the main machine pushed, and an item
// started there counts the base's presses and stores its result.
#include "../links/BaseSimProcess.h"
#include "MachineRole.h"

#include "core/IniFile.h"
#include "core/mdlSys.h"
#include "links/BackupMessages.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "shell/frmLogin.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

namespace vt::test {
namespace {

const char* const kRoleEnv = "VT_TAKEOVER_ROLE";
const char* const kDirEnv = "VT_TAKEOVER_DIR";
const char* const kBasePortEnv = "VT_TAKEOVER_BASE_PORT";
const char* const kLinkPortEnv = "VT_TAKEOVER_LINK_PORT";
constexpr int kWaitMs = 60000;

const RoleNames kRoles{QStringLiteral("BackupTakeoverRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

TEST(BackupTakeoverProcess, BackupLeavesTheBaseAloneThenTakesOverAndCountsThePresses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BaseSimProcess base;
    ASSERT_TRUE(base.start(dir.filePath("base.key"), "takeover-base-secret-0123456789",
                           {"--keys", "40", "--step-ms", "0"}));
    ASSERT_FALSE(LoadOrCreateLinkSecret(dir.filePath("backup.key")).isEmpty());
    const QString basePort = QString::number(base.port());
    const QString linkPort = FreeLoopbackPort();

    RoleMachine backup(kRoles);
    ASSERT_TRUE(backup.start(QStringLiteral("backup"), dir.path(), linkPort, {{QString::fromLatin1(kBasePortEnv), basePort}}));
    ASSERT_TRUE(backup.waitFor(QStringLiteral("LISTENING"))) << backup.text();
    EXPECT_TRUE(backup.lineStarting(QStringLiteral("BACKUP BASE CLOSED"))) << backup.text();

    RoleMachine main(kRoles);
    ASSERT_TRUE(main.start(QStringLiteral("main"), dir.path(), linkPort, {{QString::fromLatin1(kBasePortEnv), basePort}}));
    ASSERT_TRUE(main.waitFor(QStringLiteral("MAIN BASE ONLINE"))) << main.text();
    ASSERT_TRUE(base.waitLine(QStringLiteral("client 127\\.0\\.0\\.1")).hasMatch());
    ASSERT_TRUE(main.waitFor(QStringLiteral("PUSHED"))) << main.text();
    ASSERT_TRUE(backup.waitFor(QStringLiteral("RECEIVED"))) << backup.text();
    // All that time the base served the main machine alone.
    EXPECT_FALSE(base.waitLine(QStringLiteral("client 127\\.0\\.0\\.1"), 1500).hasMatch());
    EXPECT_FALSE(backup.lineStarting(QStringLiteral("BACKUP BASE OPEN"))) << backup.text();

    // The main machine dies; the operator switches the backup.
    main.proc.kill();
    ASSERT_TRUE(main.proc.waitForFinished(kWaitMs));
    ASSERT_TRUE(base.waitLine(QStringLiteral("client gone.*")).hasMatch());
    {
        QFile go(dir.filePath("switch"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(base.waitLine(QStringLiteral("client 127\\.0\\.0\\.1")).hasMatch()) << backup.text();
    ASSERT_TRUE(backup.waitFor(QStringLiteral("SWITCHED"))) << backup.text();
    EXPECT_EQ(backup.lineStarting(QStringLiteral("SWITCHED")).value_or(QString()),
              QStringLiteral("SWITCHED base 1 online"))
        << backup.text();

    // An item on the backup hears the base.
    ASSERT_TRUE(backup.waitFor(QStringLiteral("STARTED"))) << backup.text();
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch()) << backup.text();
    EXPECT_EQ(base.say("press 1 1"), QStringLiteral("ok"));
    EXPECT_EQ(base.say("press 2 1"), QStringLiteral("ok"));
    EXPECT_EQ(base.say("press 3 2"), QStringLiteral("ok"));
    ASSERT_TRUE(backup.proc.waitForFinished(kWaitMs)) << backup.text();
    const std::string out = backup.text();
    EXPECT_EQ(backup.proc.exitCode(), 0) << out;
    EXPECT_TRUE(backup.lineStarting(QStringLiteral("PRESSED 3"))) << out;
    // Stored in the backup's meeting file: two for, one against, carried.
    const QString result = backup.lineStarting(QStringLiteral("RESULT ")).value_or(QString());
    EXPECT_TRUE(result.startsWith(QStringLiteral("RESULT voted "))) << out;
    for (const QString& part : {QStringLiteral("实到人数:3"), QStringLiteral("赞成人数:2("),
                                QStringLiteral("反对人数:1("), QStringLiteral("表决结果:通过")})
        EXPECT_TRUE(result.contains(part)) << part.toStdString() << "\n" << out;
    // The backup's own older meeting of that name held no result, sign-in or named answer
    // that the main machine's lacks: it was replaced, and no copy of it kept.
    EXPECT_FALSE(backup.lineStarting(QStringLiteral("LOG 原会议文件已保留为"))) << out;
    EXPECT_EQ(backup.lineStarting(QStringLiteral("KEPT")).value_or(QString()), QStringLiteral("KEPT 0")) << out;
    EXPECT_TRUE(QString::fromStdString(out).contains(QStringLiteral("[  PASSED  ] 1 test"))) << out;
}

// ---- the two machines, run in the children ----

class BackupTakeoverRole : public MachineRoleFixture {
protected:
    void SetUp() override
    {
        SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv);
        if (!ready_)
            return;
        // Both machines reach the base on the same port with the same secret, and share the link's secret.
        ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                                   qEnvironmentVariable(kBasePortEnv)));
        const QString baseKey = DefaultBaseKeyFile(gSysPath.AppPath);
        QFile::remove(baseKey);
        ASSERT_TRUE(QFile::copy(dir_ + QStringLiteral("/base.key"), baseKey));
        TakeLinkKey();
        gSysPar.BaseID = 1;
        gbLoginDone = false;
    }
    void TearDown() override
    {
        if (ready_ && frmLogin::exists())
            delete frmLogin::instance();
        MachineRoleFixture::TearDown();
    }
    // The login screen as the program starts it: it opens the base, or leaves it to the main machine.
    static void Login()
    {
        frmLogin::instance();
        delete frmLogin::instance();
    }
    static bool BaseOpen() { return frmSDK::exists() && frmSDK::instance()->baseConnection()->IsOpen(); }
};

TEST_F(BackupTakeoverRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    // Three seats with keypads 1 to 3, everyone expected, one vote.
    Hall(3);
    gAdoConn->execute("Delete From T_ZX");
    ASSERT_EQ(gAdoConn->execute("Insert Into T_ZX(zx_par) Values(?)", {LetSeatMap()}), 1);
    ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=3, hy_signvote=0"), 1);
    Item(QStringLiteral("接管后的表决"), 0, VoteParText());
    gSysPar.OperateMode = 0;
    gSysPar.ConnectType = 1;
    gSysPar.BaseIP = QStringLiteral("127.0.0.1");
    gSysPar.control = 0;
    Login();
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }, kWaitMs));
    Say(QStringLiteral("MAIN BASE ONLINE"));

    // The console's push: settings, system database, meeting, display state.
    InstallBackupPush();
    gbControlOpen = true;
    WatchAnswers();
    ASSERT_TRUE(frmSDK::instance()->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return PushesEnded() >= 1; }, kWaitMs));
    Say(QStringLiteral("PUSHED"));
    // Runs the meeting until it is killed.
    WaitUntil([] { return false; }, 4 * kWaitMs);
}

TEST_F(BackupTakeoverRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    // Our own base settings are not the main machine's: the switch must use what was pushed.
    gSysPar.OperateMode = 1;
    gSysPar.ConnectType = 0;
    gSysPar.BaseIP.clear();
    gSysPar.control = 0;
    // Our own meeting of the same name is an older one, not the main machine's.
    ASSERT_TRUE(DateBack(meeting_));
    Login();
    if (!BaseOpen())
        Say(QStringLiteral("BACKUP BASE CLOSED"));

    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(kWaitMs));
    Say(QStringLiteral("KEPT %1").arg(
        QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files).size()));
    EXPECT_EQ(gSysPar.ConnectType, 1);
    Say(BaseOpen() ? QStringLiteral("BACKUP BASE OPEN") : QStringLiteral("RECEIVED"));

    // The main machine is gone: switch.
    ASSERT_TRUE(WaitTold(QStringLiteral("switch"), 4 * kWaitMs));
    Boxes().clear();
    Boxes().answers = {vbYes};
    frmRecvFile::instance()->cmdControl_Click();
    for (const MsgBoxRequest& b : Boxes().boxes)
        Say(QStringLiteral("BOX ") + QString(b.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    EXPECT_FALSE(IsBackupMachine());
    Say(QStringLiteral("SWITCHED base %1 %2").arg(gBaseID).arg(gBaseState == 1 ? "online" : "offline"));
    ASSERT_EQ(gBaseState, 1);

    // 议程控制 on the received meeting.
    ASSERT_EQ(giVoteManCount, 3);
    SqlStatement st = gAdoConn->prepare("Select ya_id From T_YA Where ya_no=1");
    ASSERT_TRUE(st.next());
    const int32_t id = int32_t(st.int64(0));
    gCurFlowIdx = 1;
    Boxes().clear();
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes[0].text.toStdString();
    Say(QStringLiteral("STARTED"));
    const bool heard = WaitUntil(
        [&] {
            f->DrawSeat(true);
            return gVoteResult.iPressed >= 3;
        },
        kWaitMs);
    Say(QStringLiteral("PRESSED %1").arg(gVoteResult.iPressed));
    ASSERT_TRUE(heard);
    f->cmdScan_Click(0);
    const QStringList row = YaRow(id);
    Say(QStringLiteral("RESULT %1 %2")
            .arg(row.value(0).toInt() > 0 ? QStringLiteral("voted") : QStringLiteral("not voted"),
                 row.value(1)));
}

} // namespace
} // namespace vt::test
