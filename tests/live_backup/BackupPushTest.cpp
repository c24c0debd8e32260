// The main machine's push against a scripted backup machine on loopback: the
// reply-driven chain, its file list, late and missing replies, a failed
// database copy, and the data pushes applied by the real backup handling.
#include "BackupFixture.h"

#include "core/Clock.h"
#include "core/NoticeBox.h"
#include "core/mdlString.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

namespace vt::test
{
namespace
{

// The re-send waits are measured on the test's own clock. A test of what is
// sent, in order, runs on it too: on the real clock a step answered late
// under load is sent again, which is not what it looks at.
struct FakeClock {
    FakeClock() { Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 5000); }
    ~FakeClock() { Clock::useReal(); }
};

class BackupPushTest : public BackupFixture
{
protected:
    // One second passes, then the re-send timer's work runs.
    void Second()
    {
        Clock::advance(1000);
        frmSDK::instance()->tmrReSendBackupClient_Timer();
    }

    // The peer answers like a backup machine: every message, and every offer
    // with the state fileState gives (0: no answer). It keeps the token of
    // the last meeting copy it answered as stored, and says it at the start
    // of each whole push (before the settings' answer) as heldToken has it.
    void ScriptPeer()
    {
        StartPeer();
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [this](const QString& ip, int m, int t, int s, const QString& c) {
                             if (m == CmdModeFile && s != FileStateOffer) {
                                 // A copy's token, a kept file told: never answered.
                                 notices << QStringLiteral("notice %1 %2").arg(s).arg(c);
                                 if (const auto token = ParseCopyToken(c); token && s == FileStateCopyToken)
                                     tokens[token->second] = token->first;
                                 return;
                             }
                             if (m == CmdModeFile) {
                                 const auto offer = ParseFileOffer(c);
                                 ASSERT_TRUE(offer);
                                 got << QStringLiteral("file %1 %2").arg(QFileInfo(offer->path).fileName(), offer->param);
                                 offered << offer->path + QLatin1Char('*') + offer->param;
                                 const int state = fileState ? fileState(offer->path) : FileStateStored;
                                 if (state)
                                     peer->SendCmd(ip, CmdModeFile, 1, state, offer->path);
                                 if (state == FileStateStored && offer->param == QLatin1String("1"))
                                     heldToken = tokens.value(offer->path);
                                 return;
                             }
                             if (m == CmdModeSysSet && sayToken)
                                 peer->SendCmd(ip, CmdModeFile, 1, FileStateHeldToken, heldToken);
                             got << (m == CmdModeSysSet ? QStringLiteral("settings")
                                                        : QStringLiteral("cmd %1 %2 %3").arg(t).arg(s).arg(c));
                             peer->SendCmd(ip, m, t, s, QString());
                         });
    }

    // A background picture, a template picture, a delegate photo and a projection file.
    void MeetingFiles()
    {
        for (const QString& p : {gSysPath.SysPic + "bg.jpg", gSysPath.VotePic + "tpl.jpg", gSysPath.Photo + "p1.jpg",
                                 gSysPath.ShowFile + "show.pdf"}) {
            QDir().mkpath(QFileInfo(p).absolutePath());
            ASSERT_TRUE(WriteBytes(p, "x"));
        }
        gSysPar.screen2pic = QStringLiteral("bg.jpg");
        MBType mb;
        mb.mb_id = 7;
        mb.mb_showpar = JoinEsc(QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "tpl.jpg"}, QLatin1Char('|'));
        gtAllMB = {MBType{}, mb};
        Delegates({QStringLiteral("张三")});
        gAdoConn->execute("Update T_RY Set ry_photo='p1.jpg'");
        LoadVoteMan();
        BackupPush::instance()->console.PlayList = [] {
            return std::vector<std::pair<int16_t, QString>>{{1, QStringLiteral("show.pdf")}, {2, "gone.pdf"}};
        };
    }

    // The peer takes files as the backup machine does: it accepts each offer in
    // its handler, answers "stored" once the file has come whole, and answers
    // every message. onOffer may have it ignore an offer, or stop reading once
    // it accepted one (resumeReading() reads again).
    enum class OnOffer { Accept, AcceptAndStopReading, Ignore, StopReading };
    void AcceptingPeer()
    {
        StartPeer();
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [this](const QString& ip, int m, int t, int s, const QString& c) {
                             if (m == CmdModeFile && s != FileStateOffer) {
                                 notices << QStringLiteral("notice %1 %2").arg(s).arg(c);
                                 return;
                             }
                             if (m != CmdModeFile) {
                                 got << (m == CmdModeSysSet ? QStringLiteral("settings")
                                                            : QStringLiteral("cmd %1 %2 %3").arg(t).arg(s).arg(c));
                                 peer->SendCmd(ip, m, t, s, QString());
                                 return;
                             }
                             const auto offer = ParseFileOffer(c);
                             ASSERT_TRUE(offer);
                             const QString name = QFileInfo(offer->path).fileName();
                             got << QStringLiteral("file ") + name;
                             const OnOffer what = onOffer ? onOffer(name) : OnOffer::Accept;
                             if (what == OnOffer::Ignore)
                                 return;
                             if (what == OnOffer::StopReading) {
                                 // Taken later, by hand, as a backup that stalled takes it.
                                 heldOffer = offer;
                                 QTcpSocket* sock = peer->findChild<QTcpSocket*>();
                                 sock->setReadBufferSize(1);
                                 sock->blockSignals(true);
                                 return;
                             }
                             const QString dest =
                                 gSysPath.Temp + QStringLiteral("peer/%1-%2").arg(stored.size() + 1).arg(name);
                             ASSERT_EQ(peer->AcceptFile(ip, offer->path, offer->size, dest, offer->firstTime,
                                                        offer->modified),
                                       0);
                             landing[offer->path] = dest;
                             if (what == OnOffer::AcceptAndStopReading) {
                                 QTcpSocket* sock = peer->findChild<QTcpSocket*>();
                                 sock->setReadBufferSize(1);
                                 sock->blockSignals(true);
                             }
                         });
        QObject::connect(peer.get(), &SocketServer::ReceiveFile, peer.get(),
                         [this](const QString& ip, const QString& name, int state) {
                             if (state != 1)
                                 return;
                             stored << landing.value(name);
                             peer->SendCmd(ip, CmdModeFile, 1, FileStateStored, name);
                         });
    }
    void resumeReading()
    {
        QTcpSocket* sock = peer->findChild<QTcpSocket*>();
        sock->blockSignals(false);
        sock->setReadBufferSize(0);
    }

    QStringList got;
    QStringList notices; // the messages that nothing answers: "notice <state> <content>"
    QHash<QString, QString> tokens; // the token given to each meeting copy, by its offered path
    QString heldToken;               // that of the last copy answered as stored
    bool sayToken = true;
    QStringList offered; // each offer's full path, "*" and its parameter
    std::function<int(const QString&)> fileState;
    std::function<OnOffer(const QString& name)> onOffer;
    QHash<QString, QString> landing; // where each accepted file is stored at the peer
    QStringList stored;              // the files stored at the peer, in order
    std::optional<BackupFileOffer> heldOffer; // the offer a stalled peer has read and not yet taken

    // The copies of the file of that name made for the backup machine and still there.
    static QStringList CopiesMade(const QString& name)
    {
        QStringList out;
        const QDir folder(BackupPush::CopyFolder() + (name.endsWith(QLatin1String(".mdb")) ? "sys" : "meeting"));
        for (const QString& sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo::exists(folder.filePath(sub + QLatin1Char('/') + name)))
                out << folder.filePath(sub + QLatin1Char('/') + name);
        return out;
    }
};

TEST_F(BackupPushTest, ConnectionRunsTheWholeChainStepByStep)
{
    struct Case {
        const char* name;
        int sysDbState;
        bool files;
        QStringList expected;
    };
    const QString meet = QFileInfo(meeting_).fileName();
    const QString state = QStringLiteral("cmd 0 0 bg.jpg");
    const Case cases[] = {
        {"full push", FileStateStored, true,
         {"settings", "file SysDB.mdb 0", "file " + meet + " 1", "file bg.jpg 3|0", "file tpl.jpg 2|7",
          "file p1.jpg 4|1", "file show.pdf 5|1", state}},
        // The backup has this system database already: its template pictures are not sent.
        {"system database present", FileStateSame, true,
         {"settings", "file SysDB.mdb 0", "file " + meet + " 1", "file bg.jpg 3|0", "file p1.jpg 4|1",
          "file show.pdf 5|1", state}},
        {"no files", FileStateStored, false,
         {"settings", "file SysDB.mdb 0", "file " + meet + " 1", "cmd 0 0 "}},
    };
    FakeClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        got.clear();
        ScriptPeer();
        if (c.files)
            MeetingFiles();
        fileState = [&](const QString& path) { return path.endsWith("SysDB.mdb") ? c.sysDbState : int(FileStateStored); };
        ConnectMain(true);
        // The display state ends the chain.
        ASSERT_TRUE(WaitUntil([&] { return got.contains(c.expected.last()); })) << got.join("; ").toStdString();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机已连接) "));
        EXPECT_EQ(BackupPush::instance()->sendSysDB(), c.sysDbState == FileStateStored);
        // Every step was answered: nothing is left to re-send.
        ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0; }));
        // The copies were made beside the program, the live meeting stayed open.
        EXPECT_EQ(CopiesMade(meet).size(), 1) << CopiesMade(meet).join(' ').toStdString();
        EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
    }
}

// Photos are offered from where the screens show them: inside the photo
// folder, with their sub-folder; a stored name that leads out of it is not followed.
TEST_F(BackupPushTest, PhotosAreOfferedFromInsideThePhotoFolderWithTheirSubFolder)
{
    FakeClock clock;
    ScriptPeer();
    Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    const QStringList stored{"2026/zs.jpg", "2026\\ls.jpg", "../out.jpg"};
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_photo=? Where ry_id=?",
                                    {stored[i - 1], gtVoteMan[size_t(i)].ry_id}),
                  1);
    LoadVoteMan();
    for (const QString& p :
         {gSysPath.Photo + "2026/zs.jpg", gSysPath.Photo + "2026/ls.jpg", gSysPath.Photo + "../out.jpg"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
        ASSERT_TRUE(WriteBytes(p, "x"));
    }
    ConnectMain(true);
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty() && got.last().startsWith("cmd 0 0"); }))
        << got.join("; ").toStdString();
    QStringList photos;
    for (const QString& o : offered)
        if (o.contains("*4|"))
            photos << o;
    EXPECT_EQ(photos, (QStringList{gSysPath.Photo + "2026/zs.jpg*4|" + QString::number(gtVoteMan[1].ry_id),
                                   gSysPath.Photo + "2026/ls.jpg*4|" + QString::number(gtVoteMan[2].ry_id)}));
}

TEST_F(BackupPushTest, LateRepliesChangeNothingAndAnUnansweredStepTurnsTheCaptionRed)
{
    FakeClock clock;
    ScriptPeer();
    MeetingFiles();
    // The photo is never answered.
    fileState = [](const QString& path) { return path.endsWith("p1.jpg") ? 0 : int(FileStateStored); };
    ConnectMain(true);
    ASSERT_TRUE(WaitUntil([&] { return got.contains("file p1.jpg 4|1"); }));
    const qsizetype sent = got.size();
    // A late second reply to the background picture names a file other than the one last sent.
    peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, gSysPath.SysPic + "bg.jpg");
    QTest::qWait(50);
    EXPECT_EQ(got.size(), sent);
    frmSDK* h = frmSDK::instance();
    EXPECT_EQ(h->backupPendingCount(), 1);
    // A file is repeated three seconds after it was sent, once.
    Second();
    Second();
    EXPECT_EQ(got.size(), sent);
    Second();
    ASSERT_TRUE(WaitUntil([&] { return got.size() == sent + 1; }));
    EXPECT_EQ(got.last(), "file p1.jpg 4|1");
    for (int i = 0; i < 3; ++i)
        Second();
    QTest::qWait(50);
    EXPECT_EQ(got.size(), sent + 1);
    EXPECT_EQ(h->backupPendingCount(), 0);
    EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
    EXPECT_TRUE(BackupPush::instance()->caption().contains(QStringLiteral("备份机未应答: 文件 p1.jpg")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("备份机未应答: 文件 p1.jpg")));
}

TEST_F(BackupPushTest, EachOutstandingSendKeepsItsOwnResend)
{
    FakeClock clock;
    StartPeer();
    QList<BackupCmd> atPeer;
    QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                     [&](const QString&, int m, int t, int s, const QString& c) { atPeer << BackupCmd{m, t, s, c}; });
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    const QString file = gSysPath.Temp + "a.jpg";
    QDir().mkpath(gSysPath.Temp);
    ASSERT_TRUE(WriteBytes(file, "a"));
    EXPECT_EQ(h->BackupClientSendFile(gSysPath.Temp + "missing.jpg", "4|1"), -1);
    h->BackupClientSendFile(file, "4|1");
    h->BackupClientSendNetCmd(2, 2, "r");
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 2; }));
    // The message's reply with another type answers nothing; its own reply answers it alone.
    peer->SendCmd("127.0.0.1", CmdModeNetCmd, 1, 2, QString());
    peer->SendCmd("127.0.0.1", CmdModeNetCmd, 2, 2, QString());
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 1; }));
    // The file still gets its one re-send.
    for (int i = 0; i < 3; ++i)
        Second();
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 3; }));
    EXPECT_EQ(atPeer[2].CmdMode, CmdModeFile);
    // State 5 answers a file just as 3 does.
    peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateSame, file);
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));
    // A settings message lost once is repeated after one tick with type 0.
    h->BackupClientSendSysSet();
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 4; }));
    Second();
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 5; }));
    EXPECT_EQ(atPeer[4], atPeer[3]);
    EXPECT_EQ(atPeer[4].CmdType, 0);
}

TEST_F(BackupPushTest, EachSendWaitsItsFullTimeFromWhenItWasSent)
{
    FakeClock clock;
    StartPeer();
    QList<BackupCmd> atPeer;
    QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                     [&](const QString&, int m, int t, int s, const QString& c) {
                         atPeer << BackupCmd{m, t, s, c};
                     });
    ConnectMain(false);
    frmSDK* h = frmSDK::instance();
    const QString file = gSysPath.Temp + "b.jpg";
    QDir().mkpath(gSysPath.Temp);
    ASSERT_TRUE(WriteBytes(file, "b"));
    // The file goes out at 0 ms, the message at 900 ms; neither is answered.
    h->BackupClientSendFile(file, "4|1");
    Clock::advance(900);
    h->BackupClientSendNetCmd(2, 2, "r");
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 2; }));
    const auto timerAt = [&](int64_t ms) {
        Clock::advance(ms);
        h->tmrReSendBackupClient_Timer();
        QTest::qWait(30);
    };
    // 1000 ms after the file, 100 ms after the message: nothing is due yet.
    timerAt(100);
    EXPECT_EQ(atPeer.size(), 2);
    // The message has waited its full second.
    timerAt(900);
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 3; }));
    EXPECT_EQ(atPeer[2].CmdMode, CmdModeNetCmd);
    // The file has waited 2 s of its 3 s; at 3 s it goes again.
    timerAt(100);
    EXPECT_EQ(atPeer.size(), 3);
    timerAt(1000);
    ASSERT_TRUE(WaitUntil([&] { return atPeer.size() == 4; }));
    EXPECT_EQ(atPeer[3].CmdMode, CmdModeFile);
    // The timer is armed for the next send that falls due, never before.
    EXPECT_GE(h->findChild<QTimer*>("tmrReSendBackupClient")->remainingTime(), 1);
}

// A copy that fails, whether the push's own or a fresh one asked for while
// another went out, is told once in a notice (never a box that holds the
// console or the link's handler) and in the log; the caption stays red
// meanwhile, and the copy is made again at the next quiet moment, after which
// the caption says the link is in step. Past a failed system database the
// meeting goes all the same.
TEST_F(BackupPushTest, AFailedCopyIsToldOnceInANoticeAndMadeAgainOnceItCan)
{
    struct Case {
        const char* name;
        bool sysDb;    // the system database's copy fails, else the meeting's
        bool deferred; // the copy that fails is one asked for while the last went out
    };
    const Case cases[] = {
        {"system database", true, false},
        {"meeting file of the whole push", false, false},
        {"fresh meeting copy asked for meanwhile", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        got.clear();
        NoticeRecorder recorder;
        const std::vector<QString>& notices = recorder.texts;
        ScriptPeer();
        const QString meet = QFileInfo(meeting_).fileName();
        // A file where the folder of the copies of its kind belongs makes the copy fail.
        const QString blocked = BackupPush::CopyFolder() + (c.sysDb ? QStringLiteral("sys") : QStringLiteral("meeting"));
        const auto block = [&] {
            ASSERT_TRUE(QDir(blocked).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(BackupPush::CopyFolder()));
            ASSERT_TRUE(WriteBytes(blocked, "x"));
        };
        bool held = false;
        if (c.deferred) {
            // The first meeting copy waits for its answer; a fresh one is asked for meanwhile.
            fileState = [&](const QString& path) {
                return path.endsWith(meet) && !held ? 0 : int(FileStateStored);
            };
            ConnectMain(true);
            ASSERT_TRUE(WaitUntil([&] { return got.contains("file " + meet + " 1"); }));
            const QString first = offered.filter(meet).last().section(QLatin1Char('*'), 0, 0);
            gBackupLinks.UpdateBackupMeetDB();
            held = true;
            block();
            peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, first);
        } else {
            QDir().mkpath(gSysPath.Temp);
            block();
            ConnectMain(true);
        }
        const QString failed = c.sysDb ? QStringLiteral("复制系统数据库文件失败！") : QStringLiteral("复制数据库文件失败！");
        ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); })) << got.join("; ").toStdString();
        EXPECT_TRUE(notices[0].startsWith(failed)) << notices[0].toStdString();
        // It names the file and the folder it was to be copied into.
        EXPECT_TRUE(notices[0].contains(c.sysDb ? gSysPath.SysDB : meeting_)) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(QStringLiteral("复制到文件夹 ") + blocked + QLatin1Char('/')))
            << notices[0].toStdString();
        EXPECT_TRUE(Boxes().boxes.empty());
        const QString caption = c.sysDb ? QStringLiteral("双机备份 - 主控机 (复制系统数据库失败，将重试) ")
                                        : QStringLiteral("双机备份 - 主控机 (复制会议文件失败，将重试) ");
        EXPECT_EQ(BackupPush::instance()->caption(), caption);
        EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
        if (c.sysDb) {
            // The meeting goes without it.
            ASSERT_TRUE(WaitUntil([&] { return got.contains("file " + meet + " 1"); }))
                << got.join("; ").toStdString();
        }
        QTimer* retry = BackupPush::instance()->findChild<QTimer*>(QStringLiteral("tmrRetryBackupCopy"));
        ASSERT_NE(retry, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return retry->isActive(); }));
        // Still failing: nothing is told again, and it keeps trying.
        QMetaObject::invokeMethod(retry, "timeout");
        QCoreApplication::processEvents();
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(LogText().count(failed), 1) << LogText().toStdString();
        EXPECT_EQ(BackupPush::instance()->caption(), caption);
        EXPECT_TRUE(retry->isActive());
        // The cause gone, the next try sends the copy and the caption is in step again.
        ASSERT_TRUE(QFile::remove(blocked));
        const QString offered = c.sysDb ? QStringLiteral("file SysDB.mdb") : "file " + meet;
        const qsizetype offers = got.filter(offered).size();
        ASSERT_TRUE(WaitUntil([&] {
            if (!retry->isActive())
                return true;
            QMetaObject::invokeMethod(retry, "timeout");
            return false;
        }));
        ASSERT_TRUE(WaitUntil([&] {
            return got.filter(offered).size() == offers + 1 &&
                   frmSDK::instance()->backupPendingCount() == 0;
        })) << got.join("; ").toStdString();
        EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机已连接) "));
        EXPECT_EQ(notices.size(), 1u);
        // The system database connection is still usable.
        EXPECT_TRUE(gAdoConnSys && gAdoConnSys->isOpen());
    }
}

TEST_F(BackupPushTest, ASystemDatabaseThatCannotBeOpenedIsSaidOnceAndTheMeetingGoesAllTheSame)
{
    NoticeRecorder recorder;
    const std::vector<QString>& notices = recorder.texts;
    FakeClock clock;
    ScriptPeer();
    CloseADOConnSys();
    const QString kept = gSysPath.SysDB + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(gSysPath.SysDB, kept));
    const QString meeting = QStringLiteral("file ") + QFileInfo(sPath).fileName();
    const auto meetingOffers = [&] {
        return std::count_if(got.begin(), got.end(), [&](const QString& g) { return g.startsWith(meeting); });
    };
    // The push of the connection, then two more as every new connection makes.
    ConnectMain(true);
    ASSERT_TRUE(WaitUntil([&] { return meetingOffers() == 1; }));
    for (int push = 2; push <= 3; ++push) {
        BackupPush::instance()->UploadBackupDB(true);
        ASSERT_TRUE(WaitUntil([&] { return meetingOffers() == push; }));
    }
    // Said from the settings' answer, in a notice: no box holds the link's handler.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], QStringLiteral("系统数据库") + gSysPath.SysDB + QStringLiteral("不存在或已被删除\n"));
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_FALSE(got.join(QLatin1Char('\n')).contains(QStringLiteral("file SysDB.mdb")));
    ASSERT_TRUE(QFile::rename(kept, gSysPath.SysDB));
}

TEST_F(BackupPushTest, DataPushesCarryTheirOwnTypeAndTheBackupAppliesThem)
{
    PeerIsBackupMachine();
    ConnectMain(false);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("预算"), 1);
    int show = 0;
    BackupPush::instance()->console.CurShow = [&] { return show; };
    // The backup stores this meeting first: what is said of it goes there at once.
    InstallBackupPush();
    gbControlOpen = true;
    BackupPush::instance()->UpdateBackupMeetDB();
    ASSERT_TRUE(WaitUntil([&] {
        return frmSDK::instance()->backupPendingCount() == 0 && !frmSDK::instance()->backupMeetingOffer();
    }));
    log.clear();
    QSignalSpy replies(frmSDK::instance()->sckBackupClient(), &SocketClient::ReceiveCmd);

    // Sign-in times in display mode 0 go as type 1 and are applied.
    gtVoteMan[1].ry_signTime = QStringLiteral("2026-12-12  09:01:02");
    gtVoteMan[2].ry_signTime.clear();
    // Each push is waited for by its own line and its own answer (stored, of
    // its type): one the backup was slow to answer goes again, and is applied
    // and answered again.
    const auto answered = [&](int type) {
        return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
            return r[0].toInt() == CmdModeNetCmd && r[1].toInt() == type && r[2].toInt() == 2;
        });
    };
    BackupPush::instance()->SendBKVoteData(0);
    gtVoteMan[1].ry_signTime.clear(); // the push, not our memory, must bring it back
    ASSERT_TRUE(WaitUntil([&] { return log.contains(QStringLiteral("备份签到数据成功")) && answered(1); }))
        << log.join("; ").toStdString();
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QStringLiteral("2026-12-12  09:01:02"));
    EXPECT_EQ(signTimeOf(gtVoteMan[1].ry_id), QStringLiteral("2026-12-12  09:01:02"));
    EXPECT_FALSE(answered(2));
    EXPECT_FALSE(log.join("\n").contains(QStringLiteral("备份投票数据"))) << log.join("; ").toStdString();

    // A result in display mode 1 goes as type 2 and is applied.
    show = 1;
    ASSERT_TRUE(GetgtFVYA(ya));
    gtFVYA.ya_state = 2;
    gtFVYA.ya_result = QStringLiteral("10|2|1");
    gtFVYA.ya_date = QStringLiteral("2026-12-12  09:05:00");
    BackupPush::instance()->SendBKVoteData(1);
    ASSERT_TRUE(WaitUntil([&] { return log.contains(QStringLiteral("备份投票数据成功 (议程1-预算)")) && answered(2); }))
        << log.join("; ").toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("拒绝")).isEmpty()) << log.join("; ").toStdString();
    const auto row = LoadYaItem(ya);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ya_state, 2);
    EXPECT_EQ(row->ya_result, QStringLiteral("10|2|1"));
    EXPECT_EQ(row->ya_date, QStringLiteral("2026-12-12  09:05:00"));
    EXPECT_EQ(gCurFlowIdx, 1);
    ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0; }));
}

// What the backup machine refuses or cannot write is answered as not stored:
// the main machine's caption and log say what and why, without a box, and it
// is neither counted as delivered nor sent again.
TEST_F(BackupPushTest, WhatTheBackupDidNotStoreIsToldOnTheMainAndNotSentAgain)
{
    FakeClock clock;
    PeerIsBackupMachine();
    ConnectMain(false);
    InstallBackupPush();
    gbControlOpen = true;
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("预算"), 1);
    frmSDK* h = frmSDK::instance();
    QTemporaryDir src;
    const QString badName = src.filePath(QStringLiteral("bad\x01.jpg"));
    ASSERT_TRUE(WriteBytes(badName, "x"));
    std::unique_ptr<SqliteDb> lock;
    // The backup stores this meeting first: what is said of it goes there at once.
    BackupPush::instance()->UpdateBackupMeetDB();
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0 && !h->backupMeetingOffer(); }))
        << LogText().toStdString();
    struct Case {
        const char* name;
        std::function<void()> push;
        QString caption, logged;
    };
    const Case cases[] = {
        {"a result for an item the backup lacks",
         [&] {
             ASSERT_TRUE(GetgtFVYA(ya));
             gtFVYA.ya_id = 999;
             gtFVYA.ya_state = 2;
             BackupPush::instance()->SendBKVoteData(1);
         },
         QStringLiteral("投票数据，议程不存在"), QStringLiteral("备份机未保存投票数据：议程不存在")},
        {"a result while another program holds the backup's write lock",
         [&] {
             lock = HoldWriteLock(meeting_);
             ASSERT_TRUE(GetgtFVYA(ya));
             gtFVYA.ya_state = 2;
             gtFVYA.ya_result = QStringLiteral("2|0|0");
             BackupPush::instance()->SendBKVoteData(1);
         },
         QStringLiteral("投票数据，文件正被其他程序使用。请关闭正在使用它的程序后再试。"),
         QStringLiteral("备份机未保存投票数据：文件正被其他程序使用。请关闭正在使用它的程序后再试。")},
        {"sign-in times while another program holds the backup's write lock",
         [&] {
             lock = HoldWriteLock(meeting_);
             gtVoteMan[1].ry_signTime = QStringLiteral("2026-12-12  09:01:02");
             BackupPush::instance()->SendBKVoteData(0);
         },
         QStringLiteral("签到数据，文件正被其他程序使用。请关闭正在使用它的程序后再试。"),
         QStringLiteral("备份机未保存签到数据：文件正被其他程序使用。请关闭正在使用它的程序后再试。")},
        {"a file whose name the backup refuses", [&] { h->BackupClientSendFile(badName, "4|1"); },
         QStringLiteral("文件 bad.jpg，文件名或类型不允许"), QStringLiteral("备份机未保存文件 bad.jpg：文件名或类型不允许")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Boxes().clear();
        c.push();
        ASSERT_TRUE(WaitUntil([&] { return LogText().contains(c.logged); })) << LogText().toStdString();
        lock.reset();
        const QString caption = QStringLiteral("双机备份 - 主控机 (备份机未保存: ") + c.caption + QStringLiteral(") ");
        EXPECT_EQ(BackupPush::instance()->caption(), caption);
        EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
        EXPECT_EQ(h->backupPendingCount(), 0);
        // Told, not sent again, and never called unanswered: a message that
        // stores nothing, answered after anything sent before it, shows no
        // second refusal came.
        for (int i = 0; i < 4; ++i)
            Second();
        h->BackupClientSendNetCmd(3, 1, QString());
        ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));
        EXPECT_EQ(log.size(), 1) << log.join("; ").toStdString();
        EXPECT_EQ(BackupPush::instance()->caption(), caption);
        EXPECT_FALSE(LogText().contains(QStringLiteral("备份机未应答")));
        // The main machine raised no box of its own (the backup's database box aside, it is this same process).
        for (const MsgBoxRequest& b : Boxes().boxes)
            EXPECT_FALSE(b.text.contains(QStringLiteral("备份机"))) << b.text.toStdString();
    }
    // Every push offers its files again: a file the backup keeps refusing is in the log once.
    log.clear();
    h->BackupClientSendFile(badName, "4|1");
    ASSERT_TRUE(WaitUntil([&] { return log.size() == 1 && h->backupPendingCount() == 0; }));
    EXPECT_EQ(LogText().count(QStringLiteral("备份机未保存文件 bad.jpg")), 1);
}

// A file the backup's link refuses by itself (here: too many offers still
// unanswered there) is told on the main machine as not stored, with why, once;
// it is not offered again nor ever called unanswered.
TEST_F(BackupPushTest, ARefusalOfTheBackupsLinkIsToldAsNotStoredNeverAsUnanswered)
{
    FakeClock clock;
    ScriptPeer();
    fileState = [](const QString&) { return 0; };
    ConnectMain(false);
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QDir().mkpath(gSysPath.Temp);
    QStringList files;
    for (int i = 1; i <= 65; ++i) {
        files << gSysPath.Temp + QStringLiteral("f%1.jpg").arg(i);
        ASSERT_TRUE(WriteBytes(files.last(), "x"));
        ASSERT_EQ(h->BackupClientSendFile(files.last(), QStringLiteral("4|%1").arg(i)), 0);
    }
    const QString told = QStringLiteral("备份机未保存文件 f65.jpg：未处理的文件太多");
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 64 && LogText().contains(told); }))
        << got.size() << LogText().toStdString();
    EXPECT_EQ(BackupPush::instance()->caption(),
              QStringLiteral("双机备份 - 主控机 (备份机未保存: 文件 f65.jpg，未处理的文件太多) "));
    EXPECT_FALSE(h->backupFileAwaited(files.last()));
    // The others are answered after all; time passes.
    for (int i = 0; i < 64; ++i)
        peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, files[i]);
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));
    for (int i = 0; i < 7; ++i)
        Second();
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 64);
    EXPECT_EQ(LogText().count(told), 1) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("备份机未应答")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("对方未接收文件")));
    EXPECT_EQ(BackupPush::instance()->caption(),
              QStringLiteral("双机备份 - 主控机 (备份机未保存: 文件 f65.jpg，未处理的文件太多) "));
}

// What a stop stores beyond its message (named answers, seats taken by card)
// is only in the meeting file: after every stop and every correction the
// console hands on, the meeting file follows the message, behind it.
TEST_F(BackupPushTest, AfterEveryStopTheMeetingFileFollowsItsData)
{
    FakeClock clock;
    ScriptPeer();
    MeetingFiles();
    const int32_t ya = Item(QStringLiteral("记名表决"), 1);
    ConnectMain(true);
    const QString meet = QFileInfo(meeting_).fileName();
    // Each push ends with the display state, answered.
    const auto pushed = [&] {
        return WaitUntil([&] { return got.contains("cmd 0 0 bg.jpg") && frmSDK::instance()->backupPendingCount() == 0; });
    };
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();
    const QString signData = "cmd 1 2 " + BuildBackupSignData({gtVoteMan[1].ry_signTime});
    const QStringList meetingPart{"file " + meet + " 1", "file p1.jpg 4|1", "file show.pdf 5|1", "cmd 0 0 bg.jpg"};

    // An item stopped: its result, the sign-in times, then the meeting file and its files.
    ASSERT_TRUE(GetgtFVYA(ya));
    gtFVYA.ya_state = 2;
    gtFVYA.ya_result = QStringLiteral("1|0|0");
    got.clear();
    gBackupLinks.SendBKVoteData(1);
    const QStringList afterItem = QStringList{"cmd 2 2 " + BuildBackupVoteData(QString::number(ya), "2", "1|0|0", ""),
                                              signData} +
                                  meetingPart;
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();
    EXPECT_EQ(got, afterItem);

    // A sign-in stopped, or corrected: the sign-in times, then the meeting file.
    got.clear();
    gBackupLinks.SendBKVoteData(0);
    const QStringList afterSignIn = QStringList{signData} + meetingPart;
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();
    EXPECT_EQ(got, afterSignIn);

    // With the link down no copy is made: the next connection gets the whole meeting.
    frmSDK::instance()->CloseBackupClient();
    ASSERT_TRUE(WaitUntil([&] { return !frmSDK::instance()->sckBackupClient()->Connected(); }));
    // The copies made for the link that went are gone with it.
    EXPECT_TRUE(CopiesMade(meet).isEmpty()) << CopiesMade(meet).join(' ').toStdString();
    gBackupLinks.SendBKVoteData(1);
    gBackupLinks.SendBKVoteData(0);
    EXPECT_TRUE(CopiesMade(meet).isEmpty()) << CopiesMade(meet).join(' ').toStdString();
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(BackupPushTest, LaterPushesSendOnlyTheirPartAndANewConnectionStartsWhole)
{
    FakeClock clock;
    ScriptPeer();
    MeetingFiles();
    ConnectMain(true);
    const QString meet = QFileInfo(meeting_).fileName();
    // A push ends with the display state, answered.
    const auto pushed = [&] {
        return WaitUntil([&] { return got.contains("cmd 0 0 bg.jpg") && frmSDK::instance()->backupPendingCount() == 0; });
    };
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();

    // After changes to delegates, agenda or sign-in: the sign-in times as they stand (so that times
    // cleared here are cleared there before the file comes), then the meeting database with photos
    // and projection files.
    got.clear();
    gBackupLinks.UpdateBackupMeetDB();
    const QStringList meetingPart{"cmd 1 2 " + BuildBackupSignData({gtVoteMan[1].ry_signTime}),
                                  "file " + meet + " 1", "file p1.jpg 4|1", "file show.pdf 5|1", "cmd 0 0 bg.jpg"};
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();
    EXPECT_EQ(got, meetingPart);
    EXPECT_EQ(BackupPush::instance()->listMode(), 2);

    // A newly chosen background alone; its reply sends no display state.
    got.clear();
    BackupPush::instance()->SendFileList(1);
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(got, QStringList{"file bg.jpg 3|1"});

    // A new connection gets the whole meeting again, background and templates included.
    got.clear();
    frmSDK::instance()->sckBackupClient()->Close();
    ASSERT_TRUE(frmSDK::instance()->RunBackupOperate());
    ASSERT_TRUE(pushed()) << got.join("; ").toStdString();
    EXPECT_EQ(got.size(), 8) << got.join("; ").toStdString();
    EXPECT_TRUE(got.contains("file bg.jpg 3|0"));
    EXPECT_TRUE(got.contains("file tpl.jpg 2|7"));
}

// A file that takes longer than its wait to go out is waited for from its last
// part, never offered again nor called unanswered while its parts go.
TEST_F(BackupPushTest, AFileIsWaitedForFromItsLastPart)
{
    FakeClock clock;
    AcceptingPeer();
    ConnectMain(false);
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QDir().mkpath(gSysPath.Temp);
    const QString big = gSysPath.Temp + "big.jpg";
    QByteArray bytes(24 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    ASSERT_TRUE(WriteBytes(big, bytes));
    onOffer = [](const QString&) { return OnOffer::AcceptAndStopReading; };
    QSignalSpy parts(h->sckBackupClient(), &SocketClient::SendProgress);
    ASSERT_EQ(h->BackupClientSendFile(big, "4|1"), 0);
    ASSERT_TRUE(WaitUntil([&] { return !parts.isEmpty(); }));
    // Nine seconds pass while the backup takes nothing: no part was taken since, so nothing is due.
    for (int i = 0; i < 9; ++i)
        Second();
    QCoreApplication::processEvents();
    EXPECT_EQ(got, QStringList{"file big.jpg"});
    EXPECT_EQ(h->backupPendingCount(), 1);
    EXPECT_NE(BackupPush::instance()->colour(), QColor(255, 0, 0)) << BackupPush::instance()->caption().toStdString();
    // It takes the rest, stores the file whole and answers.
    resumeReading();
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }, 30000));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(ReadBytes(stored[0]), bytes);
    EXPECT_EQ(got, QStringList{"file big.jpg"});
}

// An answer that comes after a send was called unanswered sets the caption right again.
TEST_F(BackupPushTest, ALateAnswerClearsTheRedCaption)
{
    FakeClock clock;
    AcceptingPeer();
    ConnectMain(false);
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QDir().mkpath(gSysPath.Temp);
    onOffer = [](const QString&) { return OnOffer::Ignore; };
    // A file the backup does not answer in time is offered again once, then called unanswered.
    const QString late = gSysPath.Temp + "late.jpg";
    ASSERT_TRUE(WriteBytes(late, "late"));
    ASSERT_EQ(h->BackupClientSendFile(late, "4|2"), 0);
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    for (int i = 0; i < 3; ++i)
        Second();
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
    for (int i = 0; i < 3; ++i)
        Second();
    ASSERT_TRUE(WaitUntil([&] { return BackupPush::instance()->colour() == QColor(255, 0, 0); }));
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机未应答: 文件 late.jpg) "));
    // Its answer comes after all: the link is in step again.
    peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, late);
    ASSERT_TRUE(WaitUntil([&] { return BackupPush::instance()->colour() != QColor(255, 0, 0); }));
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机已连接) "));
}

// The console's handlers of the backup link's events run while the link goes
// on handing over what comes next: a box they raise is a notice, never one
// that runs a loop of its own inside the handler.
TEST_F(BackupPushTest, ABoxRaisedByABackupLinkEventIsANotice)
{
    NoticeRecorder recorder;
    const std::vector<QString>& notices = recorder.texts;
    FakeClock clock;
    ScriptPeer();
    gbControlOpen = true;
    gControlReceiver.BackupConnectState = [](bool, int32_t s) { MsgBox(QStringLiteral("连接 %1").arg(s)); };
    gControlReceiver.SckBackupClient_ReceiveCmd = [](int32_t m, int32_t, int32_t, const QString&) {
        MsgBox(QStringLiteral("应答 %1").arg(m));
    };
    ConnectMain(false);
    frmSDK::instance()->BackupClientSendNetCmd(3, 1, QString());
    ASSERT_TRUE(WaitUntil([&] { return notices.size() >= 2; })) << notices.size();
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("连接 1"), QStringLiteral("应答 4")}));
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A late answer ends only the unanswered state it answers: what the backup did
// not store is still said until that same push is stored, or the link is new.
TEST_F(BackupPushTest, ALateAnswerLeavesWhatWasNotStoredSaid)
{
    FakeClock clock;
    StartPeer();
    bool refuse = true;
    QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                     [&](const QString& ip, int m, int t, int s, const QString&) {
                         // Files are never answered here; the first result is refused.
                         if (m == CmdModeFile)
                             return;
                         if (m == CmdModeNetCmd && t == 2 && std::exchange(refuse, false))
                             peer->SendCmd(ip, m, t, CmdStateNotStored, QStringLiteral("保存失败"));
                         else
                             peer->SendCmd(ip, m, t, s, QString());
                     });
    ConnectMain(false);
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    BackupPush* push = BackupPush::instance();
    const QString notStored = QStringLiteral("双机备份 - 主控机 (备份机未保存: 投票数据，保存失败) ");
    h->BackupClientSendNetCmd(2, 2, QStringLiteral("a"));
    ASSERT_TRUE(WaitUntil([&] { return push->caption() == notStored; })) << push->caption().toStdString();

    // A file goes unanswered, then its answer comes late.
    QDir().mkpath(gSysPath.Temp);
    const QString late = gSysPath.Temp + "late.jpg";
    ASSERT_TRUE(WriteBytes(late, "late"));
    ASSERT_EQ(h->BackupClientSendFile(late, "4|2"), 0);
    for (int i = 0; i < 6; ++i)
        Second();
    ASSERT_TRUE(WaitUntil([&] { return push->caption().contains(QStringLiteral("备份机未应答: 文件 late.jpg")); }))
        << push->caption().toStdString();
    peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, late);
    ASSERT_TRUE(WaitUntil([&] { return !push->caption().contains(QStringLiteral("未应答")); }));
    EXPECT_EQ(push->caption(), notStored);
    EXPECT_EQ(push->colour(), QColor(255, 0, 0));

    // Another kind of push stored changes nothing; the same kind stored ends it.
    h->BackupClientSendNetCmd(1, 2, QStringLiteral("b"));
    ASSERT_TRUE(WaitUntil([&] { return h->backupPendingCount() == 0; }));
    EXPECT_EQ(push->caption(), notStored);
    h->BackupClientSendNetCmd(2, 2, QStringLiteral("c"));
    ASSERT_TRUE(WaitUntil([&] { return push->caption() == QStringLiteral("双机备份 - 主控机 (备份机已连接) "); }))
        << push->caption().toStdString();
    EXPECT_NE(push->colour(), QColor(255, 0, 0));

    // Refused again; a meeting copy made since, once stored there, holds it and ends it too.
    refuse = true;
    h->BackupClientSendNetCmd(2, 2, QStringLiteral("d"));
    ASSERT_TRUE(WaitUntil([&] { return push->caption() == notStored; })) << push->caption().toStdString();
    push->UpdateBackupMeetDB();
    ASSERT_TRUE(h->backupMeetingOffer().has_value());
    peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, h->backupMeetingOffer()->path);
    ASSERT_TRUE(WaitUntil([&] { return push->caption() == QStringLiteral("双机备份 - 主控机 (备份机已连接) "); }))
        << push->caption().toStdString();
}

// A keypad replaced (or anything else that asks for a fresh copy of the
// meeting) while the meeting goes out: the copy going out is answered alone,
// and the fresh copy follows it, with the sign-in times before it.
TEST_F(BackupPushTest, AFreshMeetingCopyAskedForWhileOneGoesOutFollowsIt)
{
    FakeClock clock;
    AcceptingPeer();
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("预算"), 1);
    // Several parts long.
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_memo=? Where ya_id=?",
                                {QString(4 * 1024 * 1024, QLatin1Char('x')), ya}),
              1);
    const QString meet = QFileInfo(meeting_).fileName();
    frmSDK* h = frmSDK::instance();
    bool asked = false;
    QObject::connect(h->sckBackupClient(), &SocketClient::SendProgress, h, [&] {
        const auto offer = h->backupMeetingOffer();
        if (asked || !offer)
            return;
        // At the meeting's first part, 乙 gets keypad 99.
        asked = true;
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_ic=99 Where ry_name=?", {QStringLiteral("乙")}), 1);
        gBackupLinks.UpdateBackupMeetDB();
    });
    ConnectMain(true);
    const QString state = QStringLiteral("cmd 0 0 ");
    ASSERT_TRUE(WaitUntil([&] { return got.contains(state) && h->backupPendingCount() == 0; }, 30000))
        << got.join("; ").toStdString();
    ASSERT_TRUE(asked);
    const QStringList expected{"settings", "file SysDB.mdb", "file " + meet,
                               "cmd 1 2 " + BuildBackupSignData({QString(), QString()}), "file " + meet, state};
    EXPECT_EQ(got, expected);
    // Each stored answer answered its own copy: the first without the new keypad, the second with it.
    ASSERT_EQ(stored.size(), 3) << stored.join("; ").toStdString();
    const auto keypadOfSecond = [](const QString& file) {
        SqliteDb db;
        if (!db.open(file, SqliteDb::Mode::Meeting))
            return qint64(-1);
        SqlStatement st = db.prepare("Select ry_ic From T_RY Where ry_name=?");
        st.bind(1, QStringLiteral("乙"));
        return st.next() ? st.int64(0) : qint64(-1);
    };
    EXPECT_EQ(keypadOfSecond(stored[1]), 2);
    EXPECT_EQ(keypadOfSecond(stored[2]), 99);
    EXPECT_NE(BackupPush::instance()->colour(), QColor(255, 0, 0));
}

// A fresh copy asked for before the whole push has reached the meeting (the
// keypad replacement dialog closed while the settings or the system database
// are still going out): the push's own meeting copy, made after the change,
// is the only one offered, never a second copy over the one offered, and the
// push stays whole.
TEST_F(BackupPushTest, AFreshMeetingCopyAskedForBeforeThePushReachesTheMeetingGoesOnce)
{
    FakeClock clock;
    for (const char* step : {"settings", "file SysDB.mdb"}) {
        SCOPED_TRACE(step);
        TearDown();
        SetUp();
        got.clear();
        stored.clear();
        landing.clear();
        AcceptingPeer();
        Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
        QDir().mkpath(gSysPath.SysPic);
        ASSERT_TRUE(WriteBytes(gSysPath.SysPic + "bg.jpg", "x"));
        gSysPar.screen2pic = QStringLiteral("bg.jpg");
        const QString meet = QFileInfo(meeting_).fileName();
        bool asked = false;
        // Once the peer has the step (and has answered it), 乙 gets keypad 99.
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(), [&] {
            if (asked || got.isEmpty() || got.last() != QLatin1String(step))
                return;
            asked = true;
            ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_ic=99 Where ry_name=?", {QStringLiteral("乙")}), 1);
            gBackupLinks.UpdateBackupMeetDB();
        });
        ConnectMain(true);
        frmSDK* h = frmSDK::instance();
        const QString state = QStringLiteral("cmd 0 0 bg.jpg");
        ASSERT_TRUE(WaitUntil([&] { return got.contains(state) && h->backupPendingCount() == 0; }, 30000))
            << got.join("; ").toStdString();
        ASSERT_TRUE(asked);
        // The sign-in times wait for the copy, which carries them: the backup
        // holds no copy of this meeting from this program yet.
        const QStringList expected{"settings", "file SysDB.mdb", "file " + meet, "file bg.jpg", state};
        EXPECT_EQ(got, expected) << got.join("; ").toStdString();
        ASSERT_EQ(stored.size(), 3) << stored.join("; ").toStdString();
        SqliteDb db;
        ASSERT_TRUE(db.open(stored[1], SqliteDb::Mode::Meeting));
        SqlStatement st = db.prepare("Select ry_ic From T_RY Where ry_name=?");
        st.bind(1, QStringLiteral("乙"));
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.int64(0), 99);
        EXPECT_NE(BackupPush::instance()->colour(), QColor(255, 0, 0));
    }
}

// The backup applies a result or sign-in times to the meeting it has open,
// whose items and delegates carry the same numbers as another meeting's:
// while it is known to hold another meeting, the main's states wait for the
// copy of its own meeting, which carries them.
TEST_F(BackupPushTest, StatesOfAnotherMeetingNeverGoAheadOfItsFile)
{
    ScriptPeer();
    Delegates({QStringLiteral("甲")});
    const int32_t ya = Item(QStringLiteral("表决一"), 1);
    ConnectMain(true);
    const QString first = QFileInfo(meeting_).fileName();
    ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0 ") && frmSDK::instance()->backupPendingCount() == 0; }))
        << got.join("; ").toStdString();

    // The operator opens another meeting with the same numbering.
    const QString other = QFileInfo(meeting_).absolutePath() + QStringLiteral("/另一会议.QMF");
    ASSERT_TRUE(gAdoConn->backupTo(other));
    ASSERT_TRUE(OpenMeetFile(other, false, 0));
    ASSERT_EQ(QFileInfo(sPath).fileName(), QStringLiteral("另一会议.QMF"));
    ASSERT_TRUE(GetgtFVYA(ya));
    gtFVYA.ya_state = 2;
    gtFVYA.ya_result = QStringLiteral("1|0|0");
    got.clear();
    gBackupLinks.SendBKVoteData(1);
    ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0 ") && frmSDK::instance()->backupPendingCount() == 0; }))
        << got.join("; ").toStdString();
    // Nothing of the other meeting went ahead of its file.
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), QStringLiteral("file 另一会议.QMF 1")) << got.join("; ").toStdString();
    EXPECT_FALSE(got.join("\n").contains("cmd 2 2")) << got.join("; ").toStdString();

    // Once the backup stored it, the next stop's result goes at once again.
    got.clear();
    gBackupLinks.SendBKVoteData(1);
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.first(), "cmd 2 2 " + BuildBackupVoteData(QString::number(ya), "2", "1|0|0", ""));

    // The first meeting again, as the backup holds it at the end (the push is one for the process).
    ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0; }));
    ASSERT_TRUE(OpenMeetFile(meeting_, false, 0));
    got.clear();
    gBackupLinks.UpdateBackupMeetDB();
    ASSERT_TRUE(WaitUntil([&] { return got.contains("file " + first + " 1") &&
                                       frmSDK::instance()->backupPendingCount() == 0; }));
}

// A stop's result goes ahead of the meeting file only on the backup
// machine's word, given on this connection, that the file it has open is a
// copy of this very meeting made since it was opened here: its answer that it
// stored such a copy, or the token of one that it says when the link comes
// back with both machines running on. Never on a memory of this machine's
// own: after a start afresh (on the meeting the backup holds, on one of the
// same name from another folder, after another meeting's copy went out
// unanswered), after a meeting opened here (of the same name from another
// folder, or the same one again), or when the backup names a copy this
// machine never made, the result waits for the meeting file and the file
// carries it. The result that waited goes ahead of the fresh copy once the
// copy made before it is answered; the next stop's result goes at once.
TEST_F(BackupPushTest, AResultWaitsUntilTheBackupHoldsThisVeryMeeting)
{
    enum class Then { Restart, Reconnect, Open };
    struct Case {
        const char* name;
        Then then;
        bool sameNameOther; // on (or opens) a meeting of the same name from another folder
        bool otherOffered;  // a copy of that other meeting went out unanswered before
        bool forgedToken;   // the backup names a copy this machine never made
        bool waits;
    };
    const Case cases[] = {
        {"the main machine started afresh on the meeting the backup holds", Then::Restart, false, false, false,
         true},
        {"the link came back, both machines running on", Then::Reconnect, false, false, false, false},
        {"the link came back, the backup naming a copy never made here", Then::Reconnect, false, false, true, true},
        {"the main machine started afresh on a meeting of the same name from another folder", Then::Restart, true,
         false, false, true},
        {"the main machine started afresh after another meeting's copy went out unanswered", Then::Restart, false,
         true, false, true},
        {"a meeting of the same name from another folder", Then::Open, true, false, false, true},
        {"the same meeting opened again", Then::Open, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        got.clear();
        notices.clear();
        tokens.clear();
        heldToken.clear();
        // The last case's answers went with its locals.
        fileState = {};
        ScriptPeer();
        Delegates({QStringLiteral("甲")});
        const int32_t ya = Item(QStringLiteral("表决一"), 1);
        const QString meet = QFileInfo(meeting_).fileName();
        ConnectMain(true);
        ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0 ") && frmSDK::instance()->backupPendingCount() == 0; }))
            << got.join("; ").toStdString();
        // The backup holds the first meeting now; the meeting copies from here on wait for their answer.
        bool answerCopies = false;
        QString waiting;
        fileState = [&](const QString& path) {
            if (!path.endsWith(meet) || answerCopies)
                return int(FileStateStored);
            waiting = path;
            return 0;
        };
        QTemporaryDir other;
        const QString same = other.filePath(meet);
        ASSERT_TRUE(gAdoConn->backupTo(same));
        const QString held = sPath;
        if (c.otherOffered) {
            ASSERT_TRUE(OpenMeetFile(same, false, 0));
            gBackupLinks.UpdateBackupMeetDB();
            ASSERT_TRUE(WaitUntil([&] { return !waiting.isEmpty(); })) << got.join("; ").toStdString();
            waiting.clear();
        }
        if (c.then == Then::Restart || c.then == Then::Reconnect) {
            frmSDK::instance()->CloseBackupClient();
            ASSERT_TRUE(WaitUntil([&] { return !frmSDK::instance()->sckBackupClient()->Connected(); }));
            if (c.then == Then::Restart) {
                delete BackupPush::instance();
                ASSERT_TRUE(OpenMeetFile(c.sameNameOther ? same : held, false, 0));
            }
            if (c.forgedToken)
                heldToken = NewCopyToken();
            got.clear();
            notices.clear();
            ConnectMain(true);
        } else {
            ASSERT_TRUE(OpenMeetFile(c.sameNameOther ? same : held, false, 0));
            got.clear();
        }
        if (!c.waits) {
            // This machine knows the token the backup said: it says so.
            ASSERT_TRUE(WaitUntil([&] { return notices.contains("notice 11 " + heldToken); }))
                << notices.join("; ").toStdString();
            // The stop's result goes at once, ahead of the push's own copy.
            ASSERT_TRUE(GetgtFVYA(ya));
            ASSERT_TRUE(SaveVoteState(ya, 2, QStringLiteral("1|0|0"), QString()));
            gtFVYA.ya_state = 2;
            gtFVYA.ya_result = QStringLiteral("1|0|0");
            gBackupLinks.SendBKVoteData(1);
            const QString result = "cmd 2 2 " + BuildBackupVoteData(QString::number(ya), "2", "1|0|0", "");
            ASSERT_TRUE(WaitUntil([&] { return got.contains(result); })) << got.join("; ").toStdString();
            EXPECT_FALSE(LogText().contains(QStringLiteral("备份机尚未确认存有本会议"))) << LogText().toStdString();
            answerCopies = true;
            if (!waiting.isEmpty())
                peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, waiting);
            ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0; }));
            fileState = {};
            continue;
        }
        // The vote stops before the backup answered any copy of the meeting open now.
        ASSERT_TRUE(GetgtFVYA(ya));
        ASSERT_TRUE(SaveVoteState(ya, 2, QStringLiteral("1|0|0"), QString()));
        gtFVYA.ya_state = 2;
        gtFVYA.ya_result = QStringLiteral("1|0|0");
        gBackupLinks.SendBKVoteData(1);
        ASSERT_TRUE(WaitUntil([&] { return !waiting.isEmpty(); })) << got.join("; ").toStdString();
        const QString result = "cmd 2 2 " + BuildBackupVoteData(QString::number(ya), "2", "1|0|0", "");
        EXPECT_FALSE(got.contains(result)) << got.join("; ").toStdString();
        EXPECT_TRUE(LogText().contains(QStringLiteral("备份机尚未确认存有本会议 ") + meet +
                                       QStringLiteral("：议程1-表决一的投票数据暂不发送")))
            << LogText().toStdString();
        // The copy that waits was made after the stop and holds it.
        EXPECT_EQ(Rows(waiting, "Select ya_state From T_YA"), QStringList{"2"});

        // Answered: this is the meeting the backup holds; what a later stop says goes at once.
        answerCopies = true;
        got.clear();
        peer->SendCmd("127.0.0.1", CmdModeFile, 1, FileStateStored, waiting);
        ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0 && got.contains("cmd 0 0 "); }))
            << got.join("; ").toStdString();
        got.clear();
        ASSERT_TRUE(SaveVoteState(ya, 3, QStringLiteral("0|1|0"), QString()));
        gtFVYA.ya_state = 3;
        gtFVYA.ya_result = QStringLiteral("0|1|0");
        gBackupLinks.SendBKVoteData(1);
        ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got.first(), "cmd 2 2 " + BuildBackupVoteData(QString::number(ya), "3", "0|1|0", ""))
            << got.join("; ").toStdString();
        ASSERT_TRUE(WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0; }));
        fileState = {};
    }
}

// An item cleared or deleted in the agenda editor, or a kept result stored
// once another item is current, goes to the backup at once as the meeting
// file holds it: cleared for an item no longer there; with the file after it
// when asked. While the link is down it goes ahead of the next meeting copy.
TEST_F(BackupPushTest, AnItemChangedOutsideItsStopGoesAsTheFileHoldsIt)
{
    FakeClock clock;
    ScriptPeer();
    Delegates({QStringLiteral("甲")});
    const int32_t one = Item(QStringLiteral("表决一"), 1);
    const int32_t two = Item(QStringLiteral("表决二"), 2);
    ASSERT_TRUE(SaveVoteState(one, 2, QStringLiteral("1|0|0"), QStringLiteral("2026-12-12  09:00:00")));
    ConnectMain(true);
    const QString meet = QFileInfo(meeting_).fileName();
    const auto settled = [&] {
        return WaitUntil([&] { return frmSDK::instance()->backupPendingCount() == 0 && got.contains("cmd 0 0 "); });
    };
    ASSERT_TRUE(settled()) << got.join("; ").toStdString();
    const auto state = [](int32_t id, const char* st, const char* result, const char* date) {
        return "cmd 2 2 " + BuildBackupVoteData(QString::number(id), st, result, date);
    };

    got.clear();
    ASSERT_TRUE(SaveVoteState(one, 0, QString(), QString()));
    gBackupLinks.SendItemState(one, false);
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty() && frmSDK::instance()->backupPendingCount() == 0; }));
    EXPECT_EQ(got, QStringList{state(one, "0", "", "")});

    got.clear();
    ASSERT_EQ(gAdoConn->execute("Delete From T_YA Where ya_id=?", {two}), 1);
    gBackupLinks.SendItemState(two, false);
    ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty() && frmSDK::instance()->backupPendingCount() == 0; }));
    EXPECT_EQ(got, QStringList{state(two, "0", "", "")});

    // A kept result stored once another item is current: its state, then the file.
    got.clear();
    ASSERT_TRUE(SaveVoteState(one, 2, QStringLiteral("1|0|0"), QStringLiteral("2026-12-12  10:00:00")));
    gBackupLinks.SendItemState(one, true);
    ASSERT_TRUE(settled()) << got.join("; ").toStdString();
    ASSERT_GE(got.size(), 3);
    EXPECT_EQ(got[0], state(one, "2", "1|0|0", "2026-12-12  10:00:00"));
    EXPECT_EQ(got.mid(1).filter(QStringLiteral("file ")).first(), "file " + meet + " 1") << got.join("; ").toStdString();

    // Cleared while the link is down: on the next connection, ahead of the meeting file.
    frmSDK::instance()->CloseBackupClient();
    ASSERT_TRUE(WaitUntil([&] { return !frmSDK::instance()->sckBackupClient()->Connected(); }));
    ASSERT_TRUE(SaveVoteState(one, 0, QString(), QString()));
    gBackupLinks.SendItemState(one, false);
    got.clear();
    ConnectMain(true);
    ASSERT_TRUE(settled()) << got.join("; ").toStdString();
    const qsizetype cleared = got.indexOf(state(one, "0", "", ""));
    EXPECT_GE(cleared, 0) << got.join("; ").toStdString();
    EXPECT_LT(cleared, got.indexOf("file " + meet + " 1")) << got.join("; ").toStdString();
}

// The backup stalls once it has read the meeting file's offer; the main
// machine gives the copy up and, after a stop, makes a fresh one, larger,
// while the backup has still to take the first. When it takes it, what comes
// is the copy it was offered, whole; the link stays and the fresh copy follows.
TEST_F(BackupPushTest, AStalledBackupGetsEachCopyAsItWasOffered)
{
    FakeClock clock;
    AcceptingPeer();
    const int32_t ya = Item(QStringLiteral("表决一"), 1);
    const QString meet = QFileInfo(meeting_).fileName();
    ConnectMain(true);
    frmSDK* h = frmSDK::instance();
    QSignalSpy links(h->sckBackupClient(), &SocketClient::ConnectState);
    ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0 ") && h->backupPendingCount() == 0; }))
        << got.join("; ").toStdString();
    got.clear();
    stored.clear();
    onOffer = [&](const QString& name) { return name == meet && !heldOffer ? OnOffer::StopReading : OnOffer::Accept; };
    gBackupLinks.UpdateBackupMeetDB();
    ASSERT_TRUE(WaitUntil([&] { return heldOffer.has_value(); })) << got.join("; ").toStdString();
    // A stop asks for a fresh copy: it waits for this one, which the main machine gives up on.
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_memo=? Where ya_id=?", {QString(200000, QLatin1Char('m')), ya}), 1);
    gBackupLinks.SendBKVoteData(0);
    for (int i = 0; i < 7; ++i) {
        // What was sent has left this program (the stalled backup's system takes it).
        ASSERT_TRUE(WaitUntil([&] { return !h->sckBackupClient()->Sending(); }));
        Second();
    }
    ASSERT_TRUE(WaitUntil([&] { return h->backupMeetingOffer() && h->backupMeetingOffer()->path != heldOffer->path; }))
        << CopiesMade(meet).join(' ').toStdString();
    EXPECT_TRUE(CopiesMade(meet).contains(heldOffer->path)) << CopiesMade(meet).join(' ').toStdString();
    ASSERT_TRUE(LogText().contains(QStringLiteral("备份机未应答: 文件 ") + meet)) << LogText().toStdString();
    // The backup takes the offer it read, and reads on.
    const QString first = gSysPath.Temp + QStringLiteral("peer/first-") + meet;
    landing[heldOffer->path] = first;
    ASSERT_EQ(peer->AcceptFile("127.0.0.1", heldOffer->path, heldOffer->size, first, heldOffer->firstTime,
                               heldOffer->modified),
              0);
    resumeReading();
    ASSERT_TRUE(WaitUntil([&] { return stored.size() >= 2 && h->backupPendingCount() == 0; }, 30000))
        << got.join("; ").toStdString() << LogText().toStdString();
    EXPECT_EQ(links.count(), 0) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("文件比所说的长"))) << LogText().toStdString();
    // The first is the copy made before the stop, as offered; the last the fresh one.
    EXPECT_EQ(stored.first(), first);
    EXPECT_EQ(QFileInfo(first).size(), heldOffer->size);
    EXPECT_EQ(Rows(first, "Select length(ya_memo) From T_YA"), QStringList{"0"});
    EXPECT_EQ(Rows(stored.last(), "Select length(ya_memo) From T_YA"), QStringList{"200000"});
}

// A meeting opened from a folder the push makes its copies in (as earlier
// versions let 打开 do, and Vote.ini may still name): no push removes it,
// its logs or the folder that holds it, whether as a leftover of an earlier
// run, as the number a copy would take, or as an older copy answered; the
// copies go into folders of their own, leftovers still go, and the log says
// it once. What the meeting stores is in its file.
TEST_F(BackupPushTest, NoPushRemovesAMeetingOpenedFromItsCopyFolder)
{
    FakeClock clock;
    ScriptPeer();
    const QString name = QFileInfo(meeting_).fileName();
    const QString folder = BackupPush::CopyFolder() + QStringLiteral("meeting/1");
    const QString open = folder + QLatin1Char('/') + name;
    const QString leftover = BackupPush::CopyFolder() + QStringLiteral("meeting/7");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(leftover));
    ASSERT_TRUE(WriteBytes(leftover + QLatin1Char('/') + name, "an earlier run's copy"));
    ASSERT_TRUE(gAdoConn->backupTo(open));
    ASSERT_TRUE(OpenMeetFile(open, false, moOpen));
    ASSERT_EQ(sPath, open);
    const int32_t ya = Item(QStringLiteral("预算"), 1);

    ConnectMain(true);
    ASSERT_TRUE(WaitUntil([&] {
        return got.contains("file " + name + " 1") && frmSDK::instance()->backupPendingCount() == 0;
    })) << got.join("; ").toStdString();
    // Two more copies, each answered: the older ones go.
    for (int i = 0; i < 2; ++i) {
        const qsizetype offers = got.filter("file " + name).size();
        gBackupLinks.UpdateBackupMeetDB();
        ASSERT_TRUE(WaitUntil([&] {
            return got.filter("file " + name).size() == offers + 1 &&
                   frmSDK::instance()->backupPendingCount() == 0;
        })) << got.join("; ").toStdString();
    }

    EXPECT_TRUE(QFileInfo(open).isFile());
    EXPECT_FALSE(gAdoConn->hasMoved());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(CopiesMade(name).filter(folder + QLatin1Char('/')), QStringList{open});
    EXPECT_FALSE(offered.filter(folder + QLatin1Char('/')).size()) << offered.join(' ').toStdString();
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_state=2, ya_result='10|2|1' Where ya_id=?", {ya}), 1);
    EXPECT_EQ(Rows(open, "Select ya_state, ya_result From T_YA"), QStringList{"2|10|2|1"});
    EXPECT_EQ(LogText().count(QStringLiteral("文件夹 ") + QDir::toNativeSeparators(folder) +
                              QStringLiteral(" 未删除：其中的 ") + QDir::toNativeSeparators(open) +
                              QStringLiteral(" 是本程序打开着的数据库文件")),
              1)
        << LogText().toStdString();
}

} // namespace
} // namespace vt::test
