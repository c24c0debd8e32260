// Two machines over TCP, this test program relaunched in either role, each
// on a program folder of its own, and what the link between them loses or
// keeps: a main machine killed right after a stop made during a push (the
// link through a slow relay), a backup machine whose disk is full, another
// program holding the backup's meeting file while a vote stops, and pushes of
// a meeting with more photos than the backup's link keeps offers for.
#include "MachineRole.h"
#include "Relay.h"

#include "core/mdlSys.h"
#include "links/BackupMessages.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "shell/BackupLinks.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace vt::test {
namespace {

const char* const kRoleEnv = "VT_LINKRUN_ROLE";
const char* const kDirEnv = "VT_LINKRUN_DIR";
const char* const kLinkPortEnv = "VT_LINKRUN_LINK_PORT";
// What the run tries: kill, full, lock, photos or another.
const char* const kCaseEnv = "VT_LINKRUN_CASE";
// Set for the main machine started again: it opens the meeting under this name.
const char* const kAgainEnv = "VT_LINKRUN_AGAIN";
// The port the main machine dials when it is not the backup's own (a relay).
const char* const kMainPortEnv = "VT_LINKRUN_MAIN_PORT";

const RoleNames kRoles{QStringLiteral("BackupLinkRunRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

// The link's key made here, both roles started with the case's environment.
struct LinkRun : TwoMachines {
    LinkRun() : TwoMachines(kRoles) {}
    bool prepare(const QString& which)
    {
        env.insert(QString::fromLatin1(kCaseEnv), which);
        return TwoMachines::prepare();
    }
    // The backup machine; wrapped: in a namespace of its own where it may mount a filesystem.
    bool startBackup(bool wrapped = false)
    {
        return TwoMachines::startBackup(wrapped ? QStringList{QStringLiteral("unshare"), QStringLiteral("-rm"),
                                                              QStringLiteral("--")}
                                                : QStringList{});
    }
    // The main machine, dialling dialPort (a relay) when one is given.
    bool startMain(const QString& dialPort = QString()) { return TwoMachines::startMain(dialing(dialPort)); }
    // The backup listening, then the main machine, until the backup has its whole push.
    void startBoth(const QString& dialPort = QString()) { TwoMachines::startBoth(dialing(dialPort)); }

private:
    static QMap<QString, QString> dialing(const QString& dialPort)
    {
        QMap<QString, QString> e;
        if (!dialPort.isEmpty())
            e.insert(QString::fromLatin1(kMainPortEnv), dialPort);
        return e;
    }
};

// A vote stopped while the meeting goes out again after a cut, through a link
// of 4 MB/s, and the main machine killed at once: its result is on the backup.
TEST(BackupLinkRunProcess, AResultStoppedDuringAPushIsOnTheBackupWhenTheMainDiesAtOnce)
{
    LinkRun run;
    ASSERT_TRUE(run.prepare(QStringLiteral("kill")));
    ASSERT_TRUE(run.startBackup());
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("LISTENING"))) << run.backup.text();
    Relay relay(run.linkPort.toUShort(), 4 * 1024 * 1024);
    ASSERT_TRUE(relay.listen());
    ASSERT_TRUE(run.startMain(QString::number(relay.port())));
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("PUSHED"), 3 * kMachineWaitMs)) << run.main.text();
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("RECEIVED"))) << run.backup.text();
    // The vote runs; the link is cut and comes back with a whole push.
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("RUNNING"))) << run.main.text();
    relay.cut();
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("STOPPED"), 3 * kMachineWaitMs)) << run.main.text();
    ASSERT_TRUE(run.main.kill());
    const QString voted = run.main.lineStarting(QStringLiteral("VOTED ")).value_or(QString());
    ASSERT_TRUE(voted.startsWith(QStringLiteral("VOTED 2 "))) << run.main.text();
    EXPECT_EQ(relay.connections(), 2);
    EXPECT_TRUE(run.tell(QStringLiteral("killed")));
    ASSERT_TRUE(run.backup.waitEnd(3 * kMachineWaitMs)) << run.backup.text();
    EXPECT_EQ(run.backup.lineStarting(QStringLiteral("VOTED ")).value_or(QString()).toStdString(),
              voted.toStdString())
        << run.backup.text();
    EXPECT_EQ(run.backup.proc.exitCode(), 0) << run.backup.text();
}

// The main machine killed and started again on another meeting: one of the
// same name in another folder, or one of another name, whose items and
// delegates carry the same numbers. Through a relay of 1 MB/s, a sign-in, a
// named vote and that vote run again are stopped before the other meeting's
// first copy reaches the backup, and the main machine is killed. The
// backup's meeting, the first main machine's, is unchanged row by row and
// nothing of it was set aside: nothing said of the other meeting reached it.
TEST(BackupLinkRunProcess, AMainStartedAgainOnAnotherMeetingChangesNothingOfTheBackups)
{
    // The same name in another folder, and another name.
    for (const char* again : {"same", "other"}) {
        SCOPED_TRACE(again);
        LinkRun run;
        ASSERT_TRUE(run.prepare(QStringLiteral("another")));
        ASSERT_TRUE(run.startBackup());
        ASSERT_TRUE(run.backup.waitFor(QStringLiteral("LISTENING"))) << run.backup.text();
        ASSERT_TRUE(run.startMain());
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("PUSHED"), 3 * kMachineWaitMs)) << run.main.text();
        ASSERT_TRUE(run.backup.waitFor(QStringLiteral("RECEIVED"))) << run.backup.text();
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 3 * kMachineWaitMs)) << run.main.text();
        const QStringList first = run.main.linesStarting(QStringLiteral("ROW "));
        ASSERT_TRUE(first.contains(QStringLiteral("ROW SIGNED 20"))) << run.main.text();
        ASSERT_TRUE(run.main.kill());
        EXPECT_TRUE(run.tell(QStringLiteral("again")));
        ASSERT_TRUE(run.backup.waitFor(QStringLiteral("NOTED"))) << run.backup.text();

        Relay relay(run.linkPort.toUShort(), 1024 * 1024);
        ASSERT_TRUE(relay.listen());
        ASSERT_TRUE(run.main.start(QStringLiteral("main"), run.dir.path(), run.linkPort,
                                   {{QString::fromLatin1(kCaseEnv), QStringLiteral("another")},
                                    {QString::fromLatin1(kAgainEnv), QString::fromLatin1(again)},
                                    {QString::fromLatin1(kMainPortEnv), QString::number(relay.port())}}));
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("STOPPED"), 3 * kMachineWaitMs)) << run.main.text();
        ASSERT_TRUE(run.main.kill());
        // Its copy had not reached the backup when it died.
        EXPECT_TRUE(run.main.lineStarting(QStringLiteral("STOPPED before the copy"))) << run.main.text();
        EXPECT_NE(run.main.linesStarting(QStringLiteral("ROW ")), first) << run.main.text();
        EXPECT_TRUE(run.tell(QStringLiteral("killed")));
        ASSERT_TRUE(run.backup.waitEnd(3 * kMachineWaitMs)) << run.backup.text();
        EXPECT_EQ(run.backup.linesStarting(QStringLiteral("ROW ")), first) << run.backup.text();
        EXPECT_EQ(run.backup.lineStarting(QStringLiteral("ASIDE")).value_or(QString()).toStdString(), "ASIDE 0")
            << run.backup.text();
        EXPECT_TRUE(run.backup.linesStarting(QStringLiteral("APPLIED")).isEmpty()) << run.backup.text();
        EXPECT_EQ(run.backup.proc.exitCode(), 0) << run.backup.text();
    }
}

// The backup machine's folder on a small filesystem that the meeting file
// does not fit: the main machine hears that the file was not stored and why,
// says so once in its caption and log, and keeps the link; the backup's own
// meeting file stays as it was.
TEST(BackupLinkRunProcess, AMeetingFileTheBackupsDiskCannotHoldIsToldAndTheLinkStays)
{
    LinkRun run;
    ASSERT_TRUE(run.prepare(QStringLiteral("full")));
    // In a namespace of its own where one can be made, so that its small filesystem goes with it.
    ASSERT_TRUE(run.startBackup(QProcess::execute(QStringLiteral("unshare"), {"-rm", "true"}) == 0));
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("LISTENING"))) << run.backup.text();
    const QString full = run.backup.lineStarting(QStringLiteral("FULL ")).value_or(QString());
    ASSERT_FALSE(full.isEmpty()) << run.backup.text();
    ASSERT_TRUE(run.startMain());
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("TOLD"), 2 * kMachineWaitMs)) << run.main.text();
    ASSERT_TRUE(run.main.waitEnd()) << run.main.text();
    EXPECT_TRUE(run.tell(QStringLiteral("done")));
    ASSERT_TRUE(run.backup.waitEnd()) << run.backup.text();
    // A filesystem that fills says so; a size limit too, in the program's words.
    const QString why =
        full == QLatin1String("FULL tmpfs") ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件过大");
    EXPECT_EQ(run.main.lineStarting(QStringLiteral("CAPTION ")).value_or(QString()).toStdString(),
              (QStringLiteral("CAPTION 双机备份 - 主控机 (备份机未保存: 文件 测试会议.QMF，") + why + QLatin1Char(')'))
                  .toStdString())
        << run.main.text();
    EXPECT_EQ(run.main.linesStarting(QStringLiteral("LOGGED ")).join('\n').toStdString(),
              (QStringLiteral("LOGGED 备份机未保存文件 测试会议.QMF：") + why).toStdString())
        << run.main.text();
    EXPECT_EQ(run.main.lineStarting(QStringLiteral("LINK ")).value_or(QString()).toStdString(),
              "LINK up, dropped 0")
        << run.main.text();
    EXPECT_EQ(run.main.proc.exitCode(), 0) << run.main.text();
    EXPECT_TRUE(run.backup.lineStarting(QStringLiteral("LIVE unchanged"))) << run.backup.text();
    EXPECT_EQ(run.backup.proc.exitCode(), 0) << run.backup.text();
}

// Another program holds the backup's meeting file while the main machine
// stops a named vote: longer than the backup waits (its result message is
// answered as not stored) or shorter. Either way the meeting file that
// follows the stop is stored once the file is free again, with the result and
// every named answer, and the link stays.
TEST(BackupLinkRunProcess, AStopWhileTheBackupsFileIsHeldReachesItOnceTheFileIsFree)
{
    for (const int lockMs : {5000, 2500}) {
        SCOPED_TRACE(lockMs);
        LinkRun run;
        ASSERT_TRUE(run.prepare(QStringLiteral("lock")));
        // Through a link of 10 MB/s.
        Relay relay(run.linkPort.toUShort(), 10 * 1024 * 1024);
        ASSERT_TRUE(relay.listen());
        ASSERT_NO_FATAL_FAILURE(run.startBoth(QString::number(relay.port())));
        const QString meeting =
            run.backup.lineStarting(QStringLiteral("MEETING ")).value_or(QString()).mid(8);
        ASSERT_FALSE(meeting.isEmpty()) << run.backup.text();
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("RUNNING"))) << run.main.text();
        {
            // The other program: the write lock of the backup's meeting file for the time given.
            SqliteDb other;
            ASSERT_TRUE(other.open(meeting, SqliteDb::Mode::Meeting)) << other.error().toStdString();
            ASSERT_TRUE(other.begin()) << other.error().toStdString();
            EXPECT_TRUE(run.tell(QStringLiteral("stop")));
            ASSERT_TRUE(run.main.waitFor(QStringLiteral("STOPPED"))) << run.main.text();
            // Held that long after the stop: longer or shorter than the backup waits for it.
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < lockMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            other.rollback();
        }
        const bool settled = run.main.waitFor(QStringLiteral("SETTLED"), 2 * kMachineWaitMs);
        EXPECT_TRUE(run.tell(QStringLiteral("report")));
        ASSERT_TRUE(settled) << run.main.text() << (run.backup.waitEnd(), run.backup.text());
        ASSERT_TRUE(run.backup.waitEnd(2 * kMachineWaitMs)) << run.backup.text();
        const QString voted = run.main.lineStarting(QStringLiteral("VOTED ")).value_or(QString());
        ASSERT_TRUE(voted.startsWith(QStringLiteral("VOTED 2 "))) << run.main.text();
        EXPECT_EQ(run.backup.lineStarting(QStringLiteral("VOTED ")).value_or(QString()).toStdString(),
                  voted.toStdString())
            << run.backup.text();
        EXPECT_EQ(run.backup.lineStarting(QStringLiteral("ANSWERS ")).value_or(QString()).toStdString(),
                  "ANSWERS 20")
            << run.backup.text();
        // Longer than the backup waits: the result message itself was not stored there, and the main was
        // told.
        EXPECT_EQ(run.main.lineStarting(QStringLiteral("LOGGED 备份机未保存投票数据")).has_value(),
                  lockMs > 3000)
            << run.main.text();
        EXPECT_EQ(run.backup.lineStarting(QStringLiteral("CONNECTIONS ")).value_or(QString()).toStdString(),
                  "CONNECTIONS 1")
            << run.backup.text();
        EXPECT_EQ(run.backup.proc.exitCode(), 0) << run.backup.text();
        ASSERT_TRUE(run.main.kill());
    }
}

// A meeting whose delegates have more photos than the backup's link keeps
// offers for, pushed again and again: every photo answered as present leaves
// the backup's list of offers, and every push's meeting file is stored.
TEST(BackupLinkRunProcess, PhotosAnsweredAsPresentNeverCrowdOutTheMeetingFile)
{
    LinkRun run;
    ASSERT_TRUE(run.prepare(QStringLiteral("photos")));
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    ASSERT_TRUE(run.main.waitEnd(3 * kMachineWaitMs)) << run.main.text();
    EXPECT_EQ(run.main.linesStarting(QStringLiteral("PUSH ")).join('\n').toStdString(),
              "PUSH 2 ended, meeting stored\nPUSH 3 ended, meeting stored")
        << run.main.text();
    EXPECT_EQ(run.main.lineStarting(QStringLiteral("CAPTION ")).value_or(QString()).toStdString(),
              "CAPTION 双机备份 - 主控机 (备份机已连接)")
        << run.main.text();
    EXPECT_FALSE(run.main.lineStarting(QStringLiteral("LOGGED "))) << run.main.text();
    EXPECT_EQ(run.main.proc.exitCode(), 0) << run.main.text();
    EXPECT_TRUE(run.tell(QStringLiteral("report")));
    ASSERT_TRUE(run.backup.waitEnd()) << run.backup.text();
    EXPECT_FALSE(QString::fromStdString(run.backup.text()).contains(QStringLiteral("未处理的文件太多")))
        << run.backup.text();
}

// ---- the two machines, run in the children ----

constexpr int kDelegates = 20;
constexpr int kPhotos = 70;

class BackupLinkRunRole : public MachineRoleFixture {
protected:
    void SetUp() override
    {
        case_ = qEnvironmentVariable(kCaseEnv);
        if (case_ == QLatin1String("full") && qEnvironmentVariable(kRoleEnv) == QLatin1String("backup")) {
            // The program folder on a filesystem of 3 MiB where one can be mounted (a namespace of
            // our own), else no file of ours may grow past 1 MiB.
            const QString fs = qEnvironmentVariable(kDirEnv) + QStringLiteral("/backup-fs");
            QDir().mkpath(fs);
            if (::mount("tmpfs", QFile::encodeName(fs).constData(), "tmpfs", 0, "size=3m") == 0) {
                qputenv("TMPDIR", QFile::encodeName(fs));
                full_ = QStringLiteral("FULL tmpfs");
            } else {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit small{};
                getrlimit(RLIMIT_FSIZE, &small);
                small.rlim_cur = 1 << 20;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                full_ = QStringLiteral("FULL rlimit");
            }
        }
        SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv);
        if (!ready_)
            return;
        TakeLinkKey();
    }
    // The stored result of the item numbered 1, as a line.
    static QString ItemOne()
    {
        SqlStatement ya = gAdoConn->prepare("Select ya_state, ya_result, ya_date From T_YA Where ya_no=1");
        return ya.next() ? QStringLiteral("VOTED %1 %2 %3").arg(ya.text(0), ya.text(1), ya.text(2))
                         : QStringLiteral("VOTED none");
    }
    static int AnswersOfItemOne()
    {
        SqlStatement st =
            gAdoConn->prepare("Select Count(*) From T_AJ Where ya_id=(Select ya_id From T_YA Where ya_no=1)");
        return st.next() ? st.text(0).toInt() : -1;
    }
    // The meeting file's results, named answers and sign-in times, each a ROW line.
    static void SayRows()
    {
        SqlStatement ya = gAdoConn->prepare("Select ya_id, ya_state, ya_result, ya_date From T_YA Order By ya_id");
        while (ya.next())
            Say(QStringLiteral("ROW YA %1 %2 %3 %4").arg(ya.text(0), ya.text(1), ya.text(2), ya.text(3)));
        SqlStatement aj = gAdoConn->prepare("Select ya_id, ry_id, aj_key, aj_time From T_AJ Order By ya_id, ry_id");
        while (aj.next())
            Say(QStringLiteral("ROW AJ %1 %2 %3 %4").arg(aj.text(0), aj.text(1), aj.text(2), aj.text(3)));
        SqlStatement ry = gAdoConn->prepare("Select ry_id, ry_signtime From T_RY Order By ry_id");
        while (ry.next())
            Say(QStringLiteral("ROW RY %1 %2").arg(ry.text(0), ry.text(1)));
        Say(QStringLiteral("ROW SIGNED %1").arg(SignedInRows()));
    }
    // The lines of this machine's log that speak of the backup machine.
    static void SayLogged()
    {
        for (const QString& line : LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("备份机未")))
                Say(QStringLiteral("LOGGED ") + line.section(QStringLiteral("  "), 1, 1));
    }
    QString case_;
    QString full_; // how the backup's disk was made small
};

TEST_F(BackupLinkRunRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    // Started again: on a meeting of our own folder (another than the first
    // main machine's), perhaps under another name.
    const QString again = qEnvironmentVariable(kAgainEnv);
    if (again == QLatin1String("other")) {
        CloseADOConn(QStringLiteral("test"));
        const QString other = QFileInfo(meeting_).absolutePath() + QStringLiteral("/另一会议.QMF");
        ASSERT_TRUE(QFile::rename(meeting_, other));
        sPath = gSysPar.meetfile = other;
        ASSERT_TRUE(OpenADOConn());
    }
    Hall(kDelegates);
    ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=?, hy_signvote=0", {kDelegates}), 1);
    const int32_t ya = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    if (case_ != QLatin1String("photos")) {
        // A meeting of many parts.
        ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_memo=? Where ya_id=?",
                                    {QString(12 * 1024 * 1024, QLatin1Char('m')), ya}),
                  1);
    }
    if (case_ == QLatin1String("photos") || case_ == QLatin1String("lock")) {
        QDir().mkpath(gSysPath.Photo);
        // Fewer than the backup's link keeps offers for, where that is not what is tried.
        const int photos = case_ == QLatin1String("photos") ? kPhotos : 30;
        for (int i = 1; i <= photos; ++i) {
            if (i > kDelegates) {
                ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name) Values(?,?)",
                                            {QString::number(i), QStringLiteral("列席%1").arg(i)}),
                          1);
            }
            QFile photo(gSysPath.Photo + QStringLiteral("p%1.jpg").arg(i));
            ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
            photo.write(QByteArray(100, char(i)));
            photo.close();
            ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_photo=? Where ry_no=?",
                                        {QStringLiteral("p%1.jpg").arg(i), QString::number(i)}),
                      1);
        }
        LoadVoteMan();
    }
    gSysPar.OperateMode = 0;
    if (qEnvironmentVariableIsSet(kMainPortEnv))
        gSysPar.LocalPort = qEnvironmentVariable(kMainPortEnv);

    // The operator console's part: the push, and what follows each stop, as the console hands it on.
    QString caption;
    OpenConsolePush();
    BackupPush::instance()->console.SetGztCaption = [&](const QString& c, const QColor&) { caption = c; };
    WatchAnswers();
    frmSDK* h = Host();
    QSignalSpy links(h->sckBackupClient(), &SocketClient::ConnectState);
    const QString meetName = QFileInfo(meeting_).fileName();
    // Whether the meeting file has gone out on a connection after the first.
    int ups = 0;
    bool meetingOnALaterLink = false;
    QObject::connect(h->sckBackupClient(), &SocketClient::ConnectState, h,
                     [&](int state) { ups += state == 1 ? 1 : 0; });
    QObject::connect(h->sckBackupClient(), &SocketClient::SendProgress, h, [&] {
        meetingOnALaterLink = meetingOnALaterLink || (ups >= 2 && h->backupMeetingOffer().has_value());
    });
    auto meetingAnswers = [&](int state) {
        return std::count_if(Answers().begin(), Answers().end(), [&](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeFile && r[2].toInt() == state &&
                   r[3].toString().startsWith(BackupPush::CopyFolder()) && r[3].toString().endsWith(meetName);
        });
    };
    ASSERT_TRUE(h->RunBackupOperate());

    if (case_ == QLatin1String("full")) {
        // The meeting file is not stored there: told, and the link stays for what follows.
        const bool answered = WaitUntil(
            [&] { return caption.contains(QStringLiteral("未保存")) || links.size() > 1; }, kMachineWaitMs);
        Say(QStringLiteral("TOLD"));
        ASSERT_TRUE(answered);
        // The link goes on: a message sent now (one that stores nothing) is answered on it.
        h->BackupClientSendNetCmd(3, 1, QString());
        const bool up = WaitUntil([&] { return h->backupPendingCount() == 0; }, kMachineWaitMs) &&
                        h->sckBackupClient()->Connected();
        Say(QStringLiteral("CAPTION ") + caption.trimmed());
        SayLogged();
        Say(QStringLiteral("LINK %1, dropped %2")
                .arg(up ? QStringLiteral("up") : QStringLiteral("down"))
                .arg(links.size() - 1));
        return;
    }
    if (!again.isEmpty()) {
        // Started again: before this meeting's first copy reaches the backup,
        // a sign-in, a named vote and the vote run again are stopped.
        ASSERT_TRUE(WaitUntil([&] { return h->sckBackupClient()->Connected(); }, kMachineWaitMs));
        const auto copyStored = [&] {
            return std::any_of(Answers().begin(), Answers().end(), [](const QList<QVariant>& r) {
                return r[0].toInt() == CmdModeFile && (r[2].toInt() == FileStateStored || r[2].toInt() == FileStateSame) &&
                       r[3].toString().endsWith(QLatin1String(".QMF"), Qt::CaseInsensitive);
            });
        };
        frmFlowScan* s = Console(true);
        s->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning) << BoxTexts().join(" / ").toStdString();
        for (int k = 1; k <= kDelegates; k += 2)
            ASSERT_TRUE(Press(k, QStringLiteral("1")));
        s->cmdScan_Click(0);
        frmFlowScan* f = Console(false);
        for (int run = 0; run < 2; ++run) {
            Boxes().answers = {vbYes};
            f->cmdScan_Click(1);
            ASSERT_TRUE(gbKeyScanning);
            for (int k = 1; k <= kDelegates; ++k)
                ASSERT_TRUE(Press(k, (k + run) % 2 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
            f->cmdScan_Click(0);
        }
        SayRows();
        Say(copyStored() ? QStringLiteral("STOPPED after the copy") : QStringLiteral("STOPPED before the copy"));
        WaitUntil([] { return false; }, 4 * kMachineWaitMs);
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return PushesEnded() == 1; }, 2 * kMachineWaitMs));
    Say(QStringLiteral("PUSHED"));

    if (case_ == QLatin1String("another")) {
        // The meeting the backup will hold: signed in, and a named vote stopped.
        frmFlowScan* s = Console(true);
        s->cmdScan_Click(1);
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, QStringLiteral("1")));
        s->cmdScan_Click(0);
        ASSERT_TRUE(Settled(2, 2 * kMachineWaitMs));
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, k % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
        f->cmdScan_Click(0);
        ASSERT_TRUE(Settled(3, 2 * kMachineWaitMs));
        SayRows();
        Say(QStringLiteral("SETTLED"));
        WaitUntil([] { return false; }, 4 * kMachineWaitMs);
        return;
    }

    if (case_ == QLatin1String("photos")) {
        // Pushed again, twice, each to its end.
        for (int push = 2; push <= 3; ++push) {
            const auto stored = meetingAnswers(FileStateStored);
            gBackupLinks.UpdateBackupMeetDB();
            const bool ended = WaitUntil(
                [&] { return PushesEnded() == push && h->backupPendingCount() == 0; }, kMachineWaitMs);
            Say(QStringLiteral("PUSH %1 %2, meeting %3")
                    .arg(push)
                    .arg(ended ? QStringLiteral("ended") : QStringLiteral("stalled"))
                    .arg(meetingAnswers(FileStateStored) > stored ? QStringLiteral("stored")
                                                                  : QStringLiteral("not stored")));
        }
        Say(QStringLiteral("CAPTION ") + caption.trimmed());
        SayLogged();
        return;
    }

    // A named vote runs: everyone answers.
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(Press(k, k % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1")));
    Say(QStringLiteral("RUNNING"));
    if (case_ == QLatin1String("kill")) {
        // The link comes back after the cut with a whole push; the vote stops
        // once the meeting file goes out on it, and this machine dies.
        ASSERT_TRUE(WaitUntil([&] { return meetingOnALaterLink; }, 2 * kMachineWaitMs));
        f->cmdScan_Click(0);
        Say(ItemOne());
        Say(QStringLiteral("STOPPED"));
        WaitUntil([] { return false; }, 4 * kMachineWaitMs);
        return;
    }
    // lock: the stop comes while the backup's file is held; then the link settles.
    ASSERT_TRUE(WaitTold(QStringLiteral("stop"), kMachineWaitMs));
    f->cmdScan_Click(0);
    Say(ItemOne());
    Say(QStringLiteral("STOPPED"));
    const bool settled = Settled(2, 2 * kMachineWaitMs);
    // Said ahead of the verdict: the parent that has read the verdict has read these too.
    SayLogged();
    if (!settled) {
        Say(QStringLiteral("PENDING %1 CAPTION %2").arg(h->backupPendingCount()).arg(caption));
        for (const QString& line : LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            Say(QStringLiteral("ELG ") + line);
    }
    Say(settled ? QStringLiteral("SETTLED") : QStringLiteral("UNSETTLED"));
    WaitUntil([] { return false; }, 4 * kMachineWaitMs);
}

TEST_F(BackupLinkRunRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    gSysPar.OperateMode = 1;
    // Our own meeting of the same name is an older one, not the main machine's.
    ASSERT_TRUE(DateBack(meeting_));
    int connections = 0;
    QObject::connect(frmSDK::instance()->sckBackupServer(), &SocketServer::ConnectState, frmSDK::instance(),
                     [&](const QString&, int state) { connections += state == 1 ? 1 : 0; });

    if (case_ == QLatin1String("full")) {
        Say(full_);
        const QByteArray before = ReadBytes(meeting_);
        InstallRecvFile();
        frmRecvFile::instance()->show();
        ASSERT_NE(frmSDK::instance()->sckBackupServer()->ListenPort(), 0);
        Say(QStringLiteral("LISTENING"));
        ASSERT_TRUE(WaitTold(QStringLiteral("done"), 3 * kMachineWaitMs));
        Say(ReadBytes(meeting_) == before ? QStringLiteral("LIVE unchanged")
                                          : QStringLiteral("LIVE changed"));
        return;
    }

    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(kMachineWaitMs));
    if (case_ == QLatin1String("lock")) {
        // Nobody sits at the backup machine: a box that opens stays open, its loop running.
        SetMsgBoxHandler([this](const MsgBoxRequest& box) {
            Say(QStringLiteral("BOX ") + QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            WaitTold(QStringLiteral("report"), 4 * kMachineWaitMs);
            return DefaultAnswer(box.style);
        });
    }
    Say(QStringLiteral("MEETING ") + QFileInfo(sPath).absoluteFilePath());
    Say(QStringLiteral("RECEIVED"));
    if (case_ == QLatin1String("another")) {
        // The first main machine is gone; what comes from here on is the second's.
        ASSERT_TRUE(WaitTold(QStringLiteral("again"), 6 * kMachineWaitMs));
        QTreeWidget* record = frmRecvFile::instance()->lvRecord();
        const int before = record->topLevelItemCount();
        Say(QStringLiteral("NOTED"));
        // Both main machines gone: what our meeting file holds, what was set aside, what was applied.
        ASSERT_TRUE(WaitTold(QStringLiteral("killed"), 6 * kMachineWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return giSckBackupServerConnState != 1; }, kMachineWaitMs));
        SayRows();
        Say(QStringLiteral("ASIDE %1")
                .arg(QDir(gSysPath.MeetFile).entryList({QStringLiteral("*被替换*.QMF")}, QDir::Files).size()));
        for (int i = before; i < record->topLevelItemCount(); ++i) {
            const QString row = record->topLevelItem(i)->text(1);
            Say(QStringLiteral("LOG ") + row);
            if (row.startsWith(QStringLiteral("备份投票数据成功")) || row.startsWith(QStringLiteral("备份签到数据成功")))
                Say(QStringLiteral("APPLIED ") + row);
        }
        return;
    }
    if (case_ == QLatin1String("kill")) {
        // The main machine is gone: once its last connection has ended, what our meeting file holds.
        ASSERT_TRUE(WaitTold(QStringLiteral("killed"), 4 * kMachineWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return giSckBackupServerConnState != 1; }, kMachineWaitMs));
        Say(ItemOne());
        return;
    }
    ASSERT_TRUE(WaitTold(QStringLiteral("report"), 4 * kMachineWaitMs));
    QTreeWidget* record = frmRecvFile::instance()->lvRecord();
    for (int i = 0; i < record->topLevelItemCount(); ++i)
        Say(QStringLiteral("LOG ") + record->topLevelItem(i)->text(0) + QLatin1Char(' ') +
            record->topLevelItem(i)->text(1));
    Say(ItemOne());
    Say(QStringLiteral("ANSWERS %1").arg(AnswersOfItemOne()));
    Say(QStringLiteral("CONNECTIONS %1").arg(connections));
}

} // namespace
} // namespace vt::test
