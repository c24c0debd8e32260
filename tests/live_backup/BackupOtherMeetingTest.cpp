// Two machines over TCP, this test program relaunched in either role, each on
// a program folder of its own that outlives the process, and a backup whose
// open meeting may be another than the main machine's: the backup started
// again on another meeting of the same numbering after a vote it missed; the
// main machine started again on its own meeting meanwhile; the old main
// machine started again on its older file after a takeover, a vote stopped
// while its meeting goes out slowly; another meeting copied onto the main
// machine's file while it was down. Nothing the main machine says of its
// meeting changes another meeting on the backup: that one stays as it was,
// row by row, or is set aside whole and described whole; the main machine's
// result is on the backup once its meeting file has arrived.
#include "MachineRole.h"
#include "Relay.h"

#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "data/mdlMeetMap.h"
#include "links/BackupMessages.h"
#include "links/net/SocketClient.h"
#include "live/BackupPush.h"
#include "live/frmRecvFile.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTreeWidget>

namespace vt::test {
namespace {

const char* const kRoleEnv = "VT_OTHER_ROLE";
const char* const kDirEnv = "VT_OTHER_DIR";
const char* const kLinkPortEnv = "VT_OTHER_LINK_PORT";
// What the run tries: backup-again, both-again, takeover or copied-over.
const char* const kCaseEnv = "VT_OTHER_CASE";
// Set to "again" for a machine started again on its own program folder.
const char* const kRunEnv = "VT_OTHER_RUN";
// The backup's other meeting: "name" under another name, "same" under the main machine's.
const char* const kOtherEnv = "VT_OTHER_MEETING";
// The port the main machine dials when it is not the backup's own (a relay).
const char* const kMainPortEnv = "VT_OTHER_MAIN_PORT";

const RoleNames kRoles{QStringLiteral("BackupOtherMeetingRole"), kRoleEnv, kDirEnv, kLinkPortEnv};

constexpr int kDelegates = 8;

// The lines a machine said that start with the text, without it.
QStringList Said(Machine& m, const QString& start)
{
    QStringList out;
    for (const QString& line : m.linesStarting(start + QLatin1Char(' ')))
        out << line.mid(start.size() + 1);
    return out;
}

struct OtherRun : TwoMachines {
    explicit OtherRun(const QString& which) : TwoMachines(kRoles)
    {
        env.insert(QString::fromLatin1(kCaseEnv), which);
    }
    // A machine started again on the program folder its first run left.
    bool startAgain(RoleMachine& m, const QString& role, QMap<QString, QString> more = {})
    {
        more.insert(env);
        more.insert(QString::fromLatin1(kRunEnv), QStringLiteral("again"));
        return m.start(role, dir.path(), linkPort, more);
    }
    static QMap<QString, QString> Dialing(quint16 port)
    {
        return {{QString::fromLatin1(kMainPortEnv), QString::number(port)}};
    }
    // The backup reports what it holds, and ends.
    void backupReports()
    {
        EXPECT_TRUE(tell(QStringLiteral("report")));
        ASSERT_TRUE(backup.waitEnd()) << backup.text();
        EXPECT_EQ(backup.proc.exitCode(), 0) << backup.text();
    }
    // What the backup's meeting held before the main machine came back (item's
    // named answers among it), and where that is now: under another name, as
    // it was, or set aside as it was.
    void expectAsItWas(bool setAside, int item)
    {
        const QStringList before = Said(backup, QStringLiteral("BEFORE"));
        ASSERT_EQ(before.filter(QStringLiteral("AJ %1 ").arg(item)).size(), kDelegates) << backup.text();
        // Row by row, as text: a row that differs is shown as it is.
        const std::string was = before.join(QLatin1Char('\n')).toStdString();
        if (setAside) {
            EXPECT_EQ(Said(backup, QStringLiteral("KEPT")).size(), 1) << backup.text();
            EXPECT_EQ(Said(backup, QStringLiteral("KEPTROWS")).join(QLatin1Char('\n')).toStdString(), was);
        } else {
            EXPECT_TRUE(Said(backup, QStringLiteral("KEPT")).isEmpty()) << backup.text();
            EXPECT_EQ(Said(backup, QStringLiteral("AFTER")).join(QLatin1Char('\n')).toStdString(), was);
        }
    }
    // The main machine's result and named answers are in the backup's live meeting.
    void expectMainsResultOnTheBackup()
    {
        const QStringList voted = Said(main, QStringLiteral("VOTED"));
        ASSERT_EQ(voted.size(), 1 + kDelegates) << main.text();
        const QStringList live = Said(backup, QStringLiteral("LIVE"));
        for (const QString& row : voted)
            EXPECT_TRUE(live.contains(row)) << row.toStdString() << "\n" << backup.text();
    }
    // Set aside and described whole: the item's result and every named answer.
    void expectDescribed(int item)
    {
        const QStringList described = Said(backup, QStringLiteral("DESCRIBED"));
        ASSERT_EQ(described.size(), 1) << backup.text();
        EXPECT_TRUE(described[0].contains(QStringLiteral("议程 %1").arg(item))) << backup.text();
        EXPECT_TRUE(described[0].contains(QStringLiteral("%1 条记名表决").arg(kDelegates))) << backup.text();
        // The main machine's operator is told of it, and the backup knows he was.
        const QStringList logged = Said(main, QStringLiteral("LOGGED"));
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("备份机上的会议文件有本机没有的结果"));
        })) << main.text();
        EXPECT_EQ(Said(backup, QStringLiteral("UNTOLD")), QStringList{QStringLiteral("0")}) << backup.text();
    }
};

// The backup is stopped; a named vote is stopped on the main machine
// meanwhile; the backup is started again on another meeting of the same
// numbering, of another name or of the main machine's name. When the main
// machine reaches it again, nothing it says goes ahead of its meeting file:
// the other meeting's item and its named answers stay as they were (under
// the main machine's name, set aside whole and described); the main
// machine's result arrives with its meeting file.
TEST(BackupOtherMeetingProcess, ABackupStartedAgainOnAnotherMeetingKeepsItAsItWas)
{
    for (const char* other : {"name", "same"}) {
        SCOPED_TRACE(other);
        OtherRun run(QStringLiteral("backup-again"));
        ASSERT_TRUE(run.prepare());
        ASSERT_NO_FATAL_FAILURE(run.startBoth());
        ASSERT_TRUE(run.backup.kill());
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("VOTED"))) << run.main.text();
        ASSERT_TRUE(run.startAgain(run.backup, QStringLiteral("backup"),
                                   {{QString::fromLatin1(kOtherEnv), QString::fromLatin1(other)}}));
        ASSERT_TRUE(run.backup.waitFor(QStringLiteral("LISTENING"))) << run.backup.text();
        ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 3 * kMachineWaitMs)) << run.main.text();
        ASSERT_NO_FATAL_FAILURE(run.backupReports());
        const bool same = QLatin1String(other) == QLatin1String("same");
        run.expectAsItWas(same, 1);
        run.expectMainsResultOnTheBackup();
        if (same)
            run.expectDescribed(1);
        ASSERT_TRUE(run.main.kill());
    }
}

// The same with the main machine started again on its own meeting while the
// backup was away: a main machine started afresh knows of no copy the backup
// holds, whatever it held before.
TEST(BackupOtherMeetingProcess, AMainStartedAgainWhileTheBackupWasAwaySendsNothingAheadOfItsFile)
{
    OtherRun run(QStringLiteral("both-again"));
    ASSERT_TRUE(run.prepare());
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    ASSERT_TRUE(run.backup.kill());
    ASSERT_TRUE(run.main.kill());
    ASSERT_TRUE(run.startAgain(run.main, QStringLiteral("main")));
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("VOTED"))) << run.main.text();
    ASSERT_TRUE(run.startAgain(run.backup, QStringLiteral("backup"),
                               {{QString::fromLatin1(kOtherEnv), QStringLiteral("same")}}));
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("LISTENING"))) << run.backup.text();
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 3 * kMachineWaitMs)) << run.main.text();
    ASSERT_NO_FATAL_FAILURE(run.backupReports());
    run.expectAsItWas(true, 1);
    run.expectMainsResultOnTheBackup();
    run.expectDescribed(1);
    ASSERT_TRUE(run.main.kill());
}

// After a takeover the backup holds a named vote the old main machine lacks.
// Set as the backup again, it is reached by the old main machine started
// again on its older file at the same path, through a slow link, and a named
// vote of that item is stopped while the meeting file goes out: the backup's
// item and its named answers are never overwritten by the main machine's
// result; its file is set aside whole, described whole, and the main
// machine's result and answers arrive with its meeting file.
TEST(BackupOtherMeetingProcess, AfterATakeoverAVoteStoppedDuringTheOldMainsCopyOverwritesNothing)
{
    OtherRun run(QStringLiteral("takeover"));
    ASSERT_TRUE(run.prepare());
    Relay relay(run.linkPort.toUShort(), 100 * 1024 * 1024);
    ASSERT_TRUE(relay.listen());
    ASSERT_NO_FATAL_FAILURE(run.startBoth(OtherRun::Dialing(relay.port())));
    ASSERT_TRUE(run.main.kill());
    EXPECT_TRUE(run.tell(QStringLiteral("switch")));
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("BACK"), 2 * kMachineWaitMs)) << run.backup.text();
    relay.setRate(512 * 1024);
    ASSERT_TRUE(run.startAgain(run.main, QStringLiteral("main"), OtherRun::Dialing(relay.port())));
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 4 * kMachineWaitMs)) << run.main.text();
    EXPECT_TRUE(run.main.lineStarting(QStringLiteral("STOPPED before the copy"))) << run.main.text();
    ASSERT_NO_FATAL_FAILURE(run.backupReports());
    run.expectAsItWas(true, 4);
    run.expectMainsResultOnTheBackup();
    run.expectDescribed(4);
    ASSERT_TRUE(run.main.kill());
}

// Another meeting is copied onto the main machine's file while it is down
// (a 另存 onto it, a file from another machine); started again, it stops a
// vote before it reaches the backup, which still has the first meeting's copy
// open. That copy is set aside as it was, with nothing of the other meeting
// written into it, and described whole.
TEST(BackupOtherMeetingProcess, AnotherMeetingCopiedOntoTheMainsFileChangesNothingOfTheBackups)
{
    OtherRun run(QStringLiteral("copied-over"));
    ASSERT_TRUE(run.prepare());
    ASSERT_NO_FATAL_FAILURE(run.startBoth());
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 2 * kMachineWaitMs)) << run.main.text();
    EXPECT_TRUE(run.tell(QStringLiteral("snapshot")));
    ASSERT_TRUE(run.backup.waitFor(QStringLiteral("SNAPSHOT"))) << run.backup.text();
    const QString meeting = Said(run.main, QStringLiteral("MEETING")).value(0);
    ASSERT_FALSE(meeting.isEmpty()) << run.main.text();
    ASSERT_TRUE(run.main.kill());
    {
        // The other meeting: item 2 never voted, another title.
        SqliteDb other;
        ASSERT_TRUE(other.open(meeting, SqliteDb::Mode::Meeting)) << other.error().toStdString();
        ASSERT_GE(other.execute(QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date='' Where ya_no=2")), 0);
        ASSERT_GE(other.execute(QStringLiteral("Delete From T_AJ")), 0);
        ASSERT_GE(other.execute(QStringLiteral("Update T_HY Set hy_name='另一会议'")), 0);
    }
    ASSERT_TRUE(run.startAgain(run.main, QStringLiteral("main")));
    ASSERT_TRUE(run.main.waitFor(QStringLiteral("SETTLED"), 3 * kMachineWaitMs)) << run.main.text();
    ASSERT_NO_FATAL_FAILURE(run.backupReports());
    run.expectAsItWas(true, 2);
    run.expectMainsResultOnTheBackup();
    run.expectDescribed(2);
    ASSERT_TRUE(run.main.kill());
}

// ---- the two machines, run in the children ----

class BackupOtherMeetingRole : public MachineRoleFixture {
protected:
    void SetUp() override
    {
        SetUpRole(kRoleEnv, kDirEnv, kLinkPortEnv);
        if (!ready_)
            return;
        case_ = qEnvironmentVariable(kCaseEnv);
        again_ = qEnvironmentVariable(kRunEnv) == QLatin1String("again");
        TakeLinkKey();
    }
    // A program folder of the machine's own that outlives this process, made
    // from the fixture's on the first run, with its meeting open; the second
    // run finds what the first left there (as the program's start-up does).
    void OwnFolder(const QString& name)
    {
        const QString app = dir_ + QLatin1Char('/') + name;
        if (!again_) {
            ASSERT_TRUE(CopyTree(app_->sysRes(), app + QStringLiteral("/SysRes")));
        }
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        BuildSysPath(app);
        RecoverInterruptedWrites();
        TakeLinkKey();
        meeting_ = gSysPath.MeetFile + QFileInfo(meeting_).fileName();
    }
    // Every result and named answer of a meeting file, a line each.
    static QStringList MeetingRows(const QString& file)
    {
        return Rows(file, QStringLiteral("Select 'YA '||ya_id||' '||ya_state||' '||ya_result||' '||ya_date "
                                         "From T_YA Order By ya_id")) +
               Rows(file, QStringLiteral("Select 'AJ '||ya_id||' '||ry_id||' '||aj_key||' '||aj_time "
                                         "From T_AJ Order By ya_id, ry_id"));
    }
    static void SayRows(const QString& what, const QString& file)
    {
        for (const QString& row : MeetingRows(file))
            Say(what + QLatin1Char(' ') + row);
    }
    // A named vote of the item numbered no: every keypad presses key.
    void Vote(int no, const QString& key, bool stop = true)
    {
        gCurFlowIdx = no;
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning) << BoxTexts().join(" / ").toStdString();
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, key));
        if (stop)
            f->cmdScan_Click(0);
    }
    // The item's stored result and named answers, as VOTED lines.
    void SayVoted(int no)
    {
        for (const QString& row : MeetingRows(sPath))
            if (row.startsWith(QStringLiteral("YA %1 ").arg(no)) || row.startsWith(QStringLiteral("AJ %1 ").arg(no)))
                Say(QStringLiteral("VOTED ") + row);
    }
    // The lines of this machine's log that speak of the backup machine.
    static void SayLogged()
    {
        for (const QString& line : LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("备份机")))
                Say(QStringLiteral("LOGGED ") + line.section(QStringLiteral("  "), 1, 1));
    }
    // Once the pushes that ended before have more after them, and nothing waits for an answer.
    bool SettledAfter(qsizetype pushes, int ms) { return Settled(pushes + 1, ms); }

    QString case_;
    bool again_ = false;
};

TEST_F(BackupOtherMeetingRole, Main)
{
    if (role_ != QLatin1String("main"))
        GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(OwnFolder(QStringLiteral("main-app")));
    if (!again_) {
        sPath = meeting_;
        ASSERT_TRUE(OpenADOConn());
        Hall(kDelegates);
        ASSERT_EQ(gAdoConn->execute("Update T_HY Set hy_manproper=?, hy_signvote=0", {kDelegates}), 1);
        // The seat map in the file, so that the backup can run the meeting after a takeover.
        gAdoConn->execute("Delete From T_ZX");
        ASSERT_EQ(gAdoConn->execute("Insert Into T_ZX(zx_par) Values(?)", {LetSeatMap()}), 1);
        for (int i = 1; i <= 4; ++i)
            Item(QStringLiteral("记名表决%1").arg(i), 0, VoteParText(), 0, 0, 1);
        // A meeting that takes a while through a slow link.
        if (case_ == QLatin1String("takeover")) {
            ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_memo=? Where ya_no=1",
                                        {QString(2 * 1024 * 1024, QLatin1Char('m'))}),
                      1);
        }
    } else {
        // Started again: the meeting named in Vote.ini, as the main window reopens it.
        ASSERT_TRUE(OpenMeetFile(meeting_, false, 0));
    }
    Say(QStringLiteral("MEETING ") + sPath);
    gSysPar.OperateMode = 0;
    if (qEnvironmentVariableIsSet(kMainPortEnv))
        gSysPar.LocalPort = qEnvironmentVariable(kMainPortEnv);
    OpenConsolePush();
    WatchAnswers();
    frmSDK* h = Host();

    if (!again_) {
        ASSERT_TRUE(h->RunBackupOperate());
        ASSERT_TRUE(Settled(1, 2 * kMachineWaitMs));
        Say(QStringLiteral("PUSHED"));
        if (case_ == QLatin1String("backup-again")) {
            // The backup goes away; the vote is stopped meanwhile, and the link comes back by itself.
            ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Connected(); }, kMachineWaitMs));
            const qsizetype pushes = PushesEnded();
            Vote(1, QStringLiteral("2"));
            SayVoted(1);
            const bool settled = SettledAfter(pushes, 3 * kMachineWaitMs);
            SayLogged();
            ASSERT_TRUE(settled);
            Say(QStringLiteral("SETTLED"));
        } else if (case_ == QLatin1String("copied-over")) {
            // A vote the backup gets as it should: its copy holds item 2 then.
            const qsizetype pushes = PushesEnded();
            Vote(2, QStringLiteral("2"));
            ASSERT_TRUE(SettledAfter(pushes, 2 * kMachineWaitMs));
            Say(QStringLiteral("SETTLED"));
        }
        WaitUntil([] { return false; }, 6 * kMachineWaitMs);
        return;
    }

    if (case_ == QLatin1String("takeover")) {
        // The older file: item 4 never voted here. A named vote of it runs,
        // and is stopped once the meeting file is going out on the slow link.
        bool copyGoing = false;
        QObject::connect(h->sckBackupClient(), &SocketClient::SendProgress, h,
                         [&] { copyGoing = copyGoing || h->backupMeetingOffer().has_value(); });
        ASSERT_NO_FATAL_FAILURE(Vote(4, QStringLiteral("2"), false));
        ASSERT_TRUE(h->RunBackupOperate());
        ASSERT_TRUE(WaitUntil([&] { return copyGoing; }, 2 * kMachineWaitMs));
        const qsizetype pushes = PushesEnded();
        frmFlowScan::instance()->cmdScan_Click(0);
        const bool copyStored = std::any_of(Answers().begin(), Answers().end(), [](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateStored &&
                   r[3].toString().endsWith(QLatin1String(".QMF"), Qt::CaseInsensitive);
        });
        Say(copyStored ? QStringLiteral("STOPPED after the copy") : QStringLiteral("STOPPED before the copy"));
        SayVoted(4);
        const bool settled = WaitUntil([&] { return PushesEnded() > pushes && h->backupPendingCount() == 0; },
                                       4 * kMachineWaitMs);
        SayLogged();
        ASSERT_TRUE(settled);
        Say(QStringLiteral("SETTLED"));
        WaitUntil([] { return false; }, 6 * kMachineWaitMs);
        return;
    }
    // Started again while the backup is away (both-again), or on another
    // meeting copied over its file (copied-over): a vote is stopped before the
    // link is up.
    const int item = case_ == QLatin1String("copied-over") ? 3 : 1;
    Vote(item, QStringLiteral("2"));
    SayVoted(item);
    ASSERT_TRUE(h->RunBackupOperate());
    const bool settled = Settled(1, 3 * kMachineWaitMs);
    SayLogged();
    ASSERT_TRUE(settled);
    Say(QStringLiteral("SETTLED"));
    WaitUntil([] { return false; }, 6 * kMachineWaitMs);
}

TEST_F(BackupOtherMeetingRole, Backup)
{
    if (role_ != QLatin1String("backup"))
        GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(OwnFolder(QStringLiteral("backup-app")));
    gSysPar.OperateMode = 1;
    const QString ours = meeting_;
    QString other;
    if (!again_) {
        // Our own meeting of the same name is an older one, not the main machine's.
        ASSERT_TRUE(DateBack(ours));
        sPath = ours;
        ASSERT_TRUE(OpenADOConn());
    } else {
        // Started again on another meeting of the same numbering: a copy of
        // the one received, whose item 1 holds a result and named answers of its own.
        const bool sameName = qEnvironmentVariable(kOtherEnv) == QLatin1String("same");
        other = sameName ? ours : gSysPath.MeetFile + QStringLiteral("另一会议.QMF");
        const QString made = gSysPath.MeetFile + QStringLiteral("另一会议.tmp");
        QFile::remove(made);
        ASSERT_TRUE(QFile::copy(ours, made));
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(made, SqliteDb::Mode::Meeting)) << db.error().toStdString();
            ASSERT_GE(db.execute(QStringLiteral("Update T_HY Set hy_name='另一会议'")), 0);
            ASSERT_EQ(db.execute(QStringLiteral("Update T_YA Set ya_state=2, ya_result='另一会议的结果', "
                                                "ya_date='2026-01-01  08:00:00' Where ya_no=1")),
                      1);
            ASSERT_GE(db.execute(QStringLiteral("Delete From T_AJ")), 0);
            ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select "
                                                "(Select ya_id From T_YA Where ya_no=1), ry_id, '1', "
                                                "'2026-01-01  08:00:00' From T_RY")),
                      kDelegates);
        }
        QFile::remove(other);
        ASSERT_TRUE(QFile::rename(made, other));
        // Opened as the operator or the program's start opens it.
        ASSERT_TRUE(OpenMeetFile(other, false, 0));
        SayRows(QStringLiteral("BEFORE"), other);
    }
    if (case_ == QLatin1String("takeover"))
        Host(); // the base this machine takes over

    ASSERT_TRUE(ServeAsBackupUntilTheMeetingArrives(3 * kMachineWaitMs));
    Say(QStringLiteral("RECEIVED"));
    if (!again_ && (case_ == QLatin1String("backup-again") || case_ == QLatin1String("both-again"))) {
        // Serves as the backup until it is killed.
        WaitUntil([] { return false; }, 6 * kMachineWaitMs);
        return;
    }
    if (case_ == QLatin1String("takeover")) {
        // The main machine is gone: switch, and vote item 4 here.
        ASSERT_TRUE(WaitTold(QStringLiteral("switch"), 4 * kMachineWaitMs));
        Boxes().answers = {vbYes};
        frmRecvFile::instance()->cmdControl_Click();
        ASSERT_FALSE(IsBackupMachine());
        ASSERT_NO_FATAL_FAILURE(Vote(4, QStringLiteral("1")));
        if (frmFlowScan::exists())
            delete frmFlowScan::instance();
        SayRows(QStringLiteral("BEFORE"), sPath);
        // Made the backup again, the old main machine coming back as the main.
        gSysPar.OperateMode = 1;
        frmRecvFile::instance()->show();
        ASSERT_NE(frmSDK::instance()->sckBackupServer()->ListenPort(), 0);
        Say(QStringLiteral("BACK"));
    }
    if (case_ == QLatin1String("copied-over")) {
        ASSERT_TRUE(WaitTold(QStringLiteral("snapshot"), 4 * kMachineWaitMs));
        SayRows(QStringLiteral("BEFORE"), sPath);
        Say(QStringLiteral("SNAPSHOT"));
    }
    ASSERT_TRUE(WaitTold(QStringLiteral("report"), 6 * kMachineWaitMs));
    if (!other.isEmpty() && other != ours)
        SayRows(QStringLiteral("AFTER"), other);
    const QDir folder(gSysPath.MeetFile);
    for (const QString& kept : folder.entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files)) {
        Say(QStringLiteral("KEPT ") + kept);
        SayRows(QStringLiteral("KEPTROWS"), folder.filePath(kept));
    }
    Say(QStringLiteral("UNTOLD %1").arg(folder.entryList({QStringLiteral("*.未告知")}, QDir::Files).size()));
    QTreeWidget* record = frmRecvFile::instance()->lvRecord();
    for (int i = 0; i < record->topLevelItemCount(); ++i) {
        const QString row = record->topLevelItem(i)->text(1);
        Say(QStringLiteral("LOG ") + row);
        if (row.startsWith(QStringLiteral("原会议文件已保留为")))
            Say(QStringLiteral("DESCRIBED ") + row);
    }
    SayRows(QStringLiteral("LIVE"), sPath);
}

} // namespace
} // namespace vt::test
