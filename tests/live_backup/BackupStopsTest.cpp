// The backup machine keeps every stop the main machine told it of: a result
// or sign-in times applied from the link outlive an older meeting file that
// arrives after them, a handler of the link never opens a box in which later
// frames are handled, the meeting file never leaves its place while another
// takes it, and settings are written whole or not at all.
#include "BackupFixture.h"

#include "core/mdlString.h"
#include "shell/mdlMeetFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <unistd.h>

namespace vt::test {
namespace {

const QString kNine = QStringLiteral("2026-12-12  09:00:00");
const QString kTen = QStringLiteral("2026-12-12  10:00:00");

class BackupStopsTest : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        PeerIsBackupMachine();
        ConnectMain(false);
        h = frmSDK::instance();
        replies = std::make_unique<QSignalSpy>(h->sckBackupClient(), &SocketClient::ReceiveCmd);
    }
    void TearDown() override
    {
        replies.reset();
        BackupFixture::TearDown();
    }
    // The backup machine's answers to the file at path, in order.
    QList<int> fileAnswers(const QString& path) const
    {
        QList<int> out;
        for (const QList<QVariant>& r : *replies)
            if (r[0].toInt() == CmdModeFile &&
                (r[3].toString() == path || r[2].toInt() == FileStateKept ||
                 r[2].toInt() == FileStateKeptHolds ||
                 (r[2].toInt() == CmdStateNotStored && r[3].toString().contains(path))))
                out << r[2].toInt();
        return out;
    }
    // Sends the file and waits for the backup's last word on it (stored, present or not stored).
    QList<int> push(const QString& path)
    {
        replies->clear();
        h->BackupClientSendFile(path, QStringLiteral("1"));
        EXPECT_TRUE(WaitUntil([&] {
            const QList<int> a = fileAnswers(path);
            return !a.isEmpty() && a.last() != FileStateKept && a.last() != FileStateKeptHolds;
        }));
        return fileAnswers(path);
    }
    // Sends a data push and gives the state of its answer.
    int say(int type, const QString& content)
    {
        replies->clear();
        h->BackupClientSendNetCmd(type, 2, content);
        EXPECT_TRUE(WaitUntil([&] { return !replies->isEmpty(); }));
        return replies->isEmpty() ? -1 : (*replies)[0][2].toInt();
    }
    // The link goes and comes back (both machines running on).
    void reconnect()
    {
        QSignalSpy states(peer.get(), &SocketServer::ConnectState);
        h->CloseBackupClient();
        ASSERT_TRUE(WaitUntil([&] { return !states.isEmpty(); }));
        ASSERT_TRUE(h->RunBackupOperate());
        ASSERT_TRUE(WaitUntil([&] { return h->sckBackupClient()->Connected() && states.size() >= 2; }));
    }
    QStringList keptFiles() const
    {
        return QDir(gSysPath.MeetFile).entryList({QStringLiteral("*.被替换-*.QMF")}, QDir::Files);
    }
    QStringList aside() const
    {
        return QDir(gSysPath.MeetFile).entryList({QStringLiteral("*替换前*")}, QDir::Files);
    }

    frmSDK* h = nullptr;
    std::unique_ptr<QSignalSpy> replies;
};

// A vote stopped while the main machine's meeting file goes out: the result
// and the sign-in times come at once and are applied; the meeting file copied
// before the stop follows, without them. They are the main machine's own, so
// the file replaces the live one without keeping it or telling anyone, and
// they are written again over it. A result only this machine made is still
// kept and told. A new connection starts from the whole push again.
TEST_F(BackupStopsTest, WhatTheMainMachineSaidOutlivesAnOlderMeetingFile)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("议案"), 1);
    const int32_t other = Item(QStringLiteral("另一议案"), 2);
    QTemporaryDir src;
    const QDateTime copied(QDate(2026, 12, 12), QTime(8, 0));
    const QString beforeStop = MeetingCopy(src.filePath(QStringLiteral("a/测试会议.QMF")), {}, copied);
    const auto result = [&](int32_t id) {
        return Rows(meeting_,
                    QStringLiteral("Select ya_state || ' ' || ya_result || ' ' || ya_date From T_YA "
                                   "Where ya_id=%1")
                        .arg(id));
    };

    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting());
    ASSERT_EQ(say(2, BuildBackupVoteData(QString::number(ya), "2", "r1", kNine)), 2);
    ASSERT_EQ(say(1, BuildBackupSignData({kNine, QString()})), 2);
    ASSERT_EQ(result(ya), QStringList{QStringLiteral("2 r1 ") + kNine});
    LeftFolder left(gSysPath.MeetFile);
    ASSERT_TRUE(left.ok());
    log.clear();
    EXPECT_EQ(push(beforeStop), QList<int>{FileStateStored});
    EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(' ').toStdString();
    EXPECT_EQ(result(ya), QStringList{QStringLiteral("2 r1 ") + kNine});
    EXPECT_EQ(signTimeOf(gtVoteMan[1].ry_id), kNine);
    EXPECT_EQ(gtVoteMan[1].ry_signTime, kNine);
    EXPECT_FALSE(QString::fromUtf8(ReadBytes(gSysPath.ErrLog)).contains(QStringLiteral("保留")));
    EXPECT_TRUE(log.contains(QStringLiteral("收到的会议文件早于主控机发来的结果，已重新写入 (议程1-议案)")))
        << log.join('\n').toStdString();

    // A result that only this machine holds (as after a takeover) is kept
    // beside it and told; the main machine's word is written again all the same.
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_state=3, ya_result='mine', ya_date=? Where ya_id=?",
                                {kTen, other}),
              1);
    const QString older = MeetingCopy(src.filePath(QStringLiteral("b/测试会议.QMF")),
                                      {QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date=''"),
                                       QStringLiteral("Update T_RY Set ry_signtime=''")},
                                      copied.addSecs(60));
    const QList<int> answers = push(older);
    EXPECT_EQ(answers, (QList<int>{FileStateKeptHolds, FileStateKept, FileStateStored}));
    ASSERT_FALSE(replies->isEmpty());
    // Described whole: also the result and the sign-in the main machine said,
    // which the file it pushed lacks.
    EXPECT_EQ((*replies)[0][3].toString(), QStringLiteral("results=2:1,2;signins=1;answers=0"));
    ASSERT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(Rows(gSysPath.MeetFile + keptFiles()[0], "Select ya_result From T_YA Where ya_no=2"),
              QStringList{QStringLiteral("mine")});
    EXPECT_EQ(result(ya), QStringList{QStringLiteral("2 r1 ") + kNine});
    EXPECT_EQ(result(other), QStringList{QStringLiteral("0  ")});
    EXPECT_EQ(signTimeOf(gtVoteMan[1].ry_id), kNine);
    // The live file never left its place, not even while it was kept.
    EXPECT_FALSE(left.names().contains(QStringLiteral("测试会议.QMF")))
        << left.names().join(' ').toStdString();
    EXPECT_TRUE(aside().isEmpty()) << aside().join(' ').toStdString();

    // The link drops; on the next connection the main machine's file holds the
    // item run again meanwhile, with no word of it first: what was said on the
    // last connection is not written over it, nor taken for the main
    // machine's, so the file stands as it came and the live one is kept.
    QSignalSpy states(peer.get(), &SocketServer::ConnectState);
    h->CloseBackupClient();
    ASSERT_TRUE(WaitUntil([&] { return !states.isEmpty(); }));
    ASSERT_TRUE(h->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return h->sckBackupClient()->Connected() && states.size() >= 2; }));
    const QString runAgain =
        MeetingCopy(src.filePath(QStringLiteral("c/测试会议.QMF")),
                    {QStringLiteral("Update T_YA Set ya_state=3, ya_result='r2', ya_date='%1' Where ya_id=%2")
                         .arg(kTen)
                         .arg(ya)},
                    copied.addSecs(120));
    EXPECT_EQ(push(runAgain), (QList<int>{FileStateKeptHolds, FileStateKept, FileStateStored}));
    EXPECT_EQ(result(ya), QStringList{QStringLiteral("3 r2 ") + kTen});
    EXPECT_EQ(keptFiles().size(), 2);
}

// What the main machine said is written into a received meeting file only
// while that file does not hold it yet: once one holds it, every later file
// of the connection is newer and stands as it came. The main machine's word
// of a result, its file holding the result and its named answers, then its
// file with the item cleared (in its agenda editor, the word of it lost):
// the live file is the cleared one, the result never comes back without its
// answers, and the file it replaced is kept and described as it is. A word
// said just before an older file still outlives that file; the sign-in
// times likewise.
TEST_F(BackupStopsTest, WhatWasSaidIsWrittenOnlyIntoFilesThatDoNotHoldItYet)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("议案"), 1);
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_rule=1 Where ya_id=?", {ya}), 1);
    QTemporaryDir src;
    int n = 0;
    // The main machine's file: the live one as it is now, changed by statements.
    const auto mainFile = [&](const QStringList& statements) {
        ++n;
        return MeetingCopy(src.filePath(QString::number(n) + QStringLiteral("/测试会议.QMF")), statements,
                           QDateTime(QDate(2026, 12, 12), QTime(10, n)));
    };
    const auto live = [&] {
        return Rows(meeting_, QStringLiteral("Select ya_state || ' ' || ya_result || ' ' || ya_date || ' ' || "
                                             "(Select Count(*) From T_AJ Where T_AJ.ya_id=T_YA.ya_id) From T_YA")) +
               Rows(meeting_, QStringLiteral("Select ry_signtime From T_RY Order By ry_id"));
    };
    const QString cleared = QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date=''");
    const QString noAnswers = QStringLiteral("Delete From T_AJ");
    const QString noSignIns = QStringLiteral("Update T_RY Set ry_signtime=''");

    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting());
    ASSERT_EQ(say(2, BuildBackupVoteData(QString::number(ya), "2", "r1", kNine)), 2);
    ASSERT_EQ(say(1, BuildBackupSignData({kNine, QString()})), 2);
    EXPECT_EQ(push(mainFile({QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select %1, ry_id, "
                                            "'1', '%2' From T_RY")
                                 .arg(ya)
                                 .arg(kNine)})),
              QList<int>{FileStateStored});
    ASSERT_EQ(live(), (QStringList{"2 r1 " + kNine + " 2", kNine, ""}));

    log.clear();
    const QList<int> answers = push(mainFile({cleared, noAnswers, noSignIns}));
    EXPECT_EQ(live(), (QStringList{"0   0", "", ""}));
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("已重新写入"))) << log.join('\n').toStdString();
    // What only this machine held then is kept, as it was, and said so.
    EXPECT_EQ(answers, (QList<int>{FileStateKeptHolds, FileStateKept, FileStateStored}));
    ASSERT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(Rows(gSysPath.MeetFile + keptFiles()[0], "Select ya_result || ' ' || (Select Count(*) From T_AJ) "
                                                       "From T_YA"),
              QStringList{QStringLiteral("r1 2")});
    EXPECT_EQ((*replies)[0][3].toString(), QStringLiteral("results=1:1;signins=1;answers=2"));

    // A word said just before a file copied before it: written into that
    // file; a file holding it spends it, and the next one stands as it came.
    ASSERT_EQ(say(2, BuildBackupVoteData(QString::number(ya), "3", "r2", kTen)), 2);
    ASSERT_EQ(say(1, BuildBackupSignData({QString(), kTen})), 2);
    log.clear();
    EXPECT_EQ(push(mainFile({cleared, noSignIns})), QList<int>{FileStateStored});
    EXPECT_EQ(live(), (QStringList{"3 r2 " + kTen + " 0", "", kTen}));
    EXPECT_TRUE(log.contains(QStringLiteral("收到的会议文件早于主控机发来的结果，已重新写入 (议程1-议案)")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("收到的会议文件早于主控机发来的签到数据，已重新写入")))
        << log.join('\n').toStdString();
    EXPECT_EQ(push(mainFile({})), QList<int>{FileStateStored});
    EXPECT_EQ(live(), (QStringList{"3 r2 " + kTen + " 0", "", kTen}));
    // Cleared there and told: a file copied before that holds the old word and gets the new one.
    const QString copiedBefore = mainFile({});
    ASSERT_EQ(say(2, BuildBackupVoteData(QString::number(ya), "0", "", "")), 2);
    ASSERT_EQ(say(1, BuildBackupSignData({QString(), QString()})), 2);
    EXPECT_EQ(push(copiedBefore), QList<int>{FileStateStored});
    EXPECT_EQ(live(), (QStringList{"0   0", "", ""}));
    EXPECT_EQ(keptFiles().size(), 1) << keptFiles().join(' ').toStdString();
}

// A result or sign-in times are applied here only on the main machine's word,
// given on this connection, that the meeting open here is its own: a copy of
// its meeting stored and opened here, or the token of the copy open here,
// which the backup says at the start of each whole push, known to the main
// machine. Before that word (a fresh connection, a token it does not know, a
// meeting opened here by hand, even the same one again), or while the
// meeting it offered belongs elsewhere here, they are refused, logged and
// change nothing. What was said before a push's settings is not written into
// that push's meeting file, which may be another meeting of the same name. A
// cleared result of an item this meeting lacks is stored as it is: there is
// nothing of it to clear.
TEST_F(BackupStopsTest, WhatIsSaidOfAnotherMeetingChangesNothingHere)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("议案"), 1);
    const auto rows = [&](const QString& file) {
        return Rows(file, QStringLiteral("Select ya_state || ' ' || ya_result From T_YA")) +
               Rows(file, QStringLiteral("Select ry_signtime From T_RY Order By ry_id"));
    };
    const QStringList untouched{QStringLiteral("0 "), QString(), QString()};
    const QString result = BuildBackupVoteData(QString::number(ya), "2", "r1", kNine);
    const QString times = BuildBackupSignData({kNine, kNine});
    const auto refusedSaying = [&](const QString& why) {
        const QStringList before = rows(sPath);
        log.clear();
        EXPECT_EQ(say(2, result), CmdStateNotStored);
        EXPECT_EQ(say(1, times), CmdStateNotStored);
        EXPECT_TRUE(log.contains(QStringLiteral("拒绝投票数据：") + why)) << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("拒绝签到数据：") + why)) << log.join('\n').toStdString();
        EXPECT_EQ(rows(sPath), before);
    };
    const auto notYetSaid = [](const QString& name) {
        return QStringLiteral("无法确认本机打开的会议 %1 是主控机的会议（本次连接中尚未收到主控机的会议文件），"
                              "等主控机的会议文件送到")
            .arg(name);
    };
    // A whole push starts: the token the backup says it holds, before its answer to the settings.
    const auto heldToken = [&]() -> QString {
        replies->clear();
        EXPECT_EQ(h->BackupClientSendSysSet(), 0);
        EXPECT_TRUE(WaitUntil([&] {
            return std::any_of(replies->begin(), replies->end(),
                               [](const QList<QVariant>& r) { return r[0].toInt() == CmdModeSysSet; });
        }));
        for (const QList<QVariant>& r : *replies)
            if (r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateHeldToken)
                return r[3].toString();
        return QStringLiteral("<not said>");
    };
    const auto known = [&](const QString& token) {
        h->BackupClientSendNotice(FileStateTokenKnown, token);
    };
    QTemporaryDir src;

    {
        SCOPED_TRACE("a fresh connection: nothing said yet of which meeting is open here");
        refusedSaying(notYetSaid(QStringLiteral("测试会议.QMF")));
        EXPECT_EQ(rows(meeting_), untouched);
    }
    // The main machine offers its meeting, of another name, still to come.
    BackupReceiver::current()->DoRecvSendFile(
        QStringLiteral("127.0.0.1"), 0, QStringLiteral("C:\\main\\Temp\\另一会议.QMF*4096*0*2026-12-12 09:00:00*1"));
    {
        SCOPED_TRACE("another meeting offered");
        refusedSaying(QStringLiteral("主控机的会议是 另一会议.QMF，本机打开的是 测试会议.QMF，等主控机的会议文件送到"));
        EXPECT_EQ(rows(meeting_), untouched);
    }

    // A copy of the main machine's meeting stored with its token; on the next
    // connection the backup says that token, and takes what is said once the
    // main machine knows it, not before nor for another token.
    ASSERT_NO_FATAL_FAILURE(reconnect());
    const QString token = NewCopyToken();
    const QString a = MeetingCopy(src.filePath(QStringLiteral("a/测试会议.QMF")), {},
                                  QDateTime(QDate(2026, 12, 12), QTime(9, 1)));
    h->BackupClientSendNotice(FileStateCopyToken, BuildCopyToken(token, a));
    EXPECT_EQ(push(a), QList<int>{FileStateStored});
    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(heldToken(), token);
    known(NewCopyToken());
    {
        SCOPED_TRACE("a token the backup does not hold");
        refusedSaying(notYetSaid(QStringLiteral("测试会议.QMF")));
    }
    known(token);
    EXPECT_EQ(say(2, result), 2);
    EXPECT_EQ(say(1, times), 2);
    EXPECT_EQ(rows(meeting_), (QStringList{QStringLiteral("2 r1"), kNine, kNine}));

    // Another meeting opened here by hand, then the first one again: the
    // token is forgotten, and the main machine's word with it.
    const QString byHand = MeetingCopy(gSysPath.MeetFile + QStringLiteral("手动打开.QMF"),
                                       {QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date=''"),
                                        QStringLiteral("Update T_RY Set ry_signtime=''")},
                                       QDateTime(QDate(2026, 12, 12), QTime(9, 2)));
    ASSERT_TRUE(OpenMeetFile(byHand, false, 0));
    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(heldToken(), QString());
    known(token);
    {
        SCOPED_TRACE("a meeting opened by hand");
        refusedSaying(notYetSaid(QStringLiteral("手动打开.QMF")));
        EXPECT_EQ(rows(byHand), untouched);
    }
    ASSERT_TRUE(OpenMeetFile(meeting_, false, 0));
    EXPECT_EQ(heldToken(), QString());
    known(token);
    {
        SCOPED_TRACE("the main machine's meeting opened again by hand");
        refusedSaying(notYetSaid(QStringLiteral("测试会议.QMF")));
    }

    // The main machine's word of its meeting (a copy stored on this
    // connection), what it says of it, then a whole push of another meeting
    // of the same name (opened from another folder there).
    ASSERT_TRUE(gAdoConn->execute("Update T_YA Set ya_state=0, ya_result='', ya_date=''") >= 0);
    ASSERT_TRUE(gAdoConn->execute("Update T_RY Set ry_signtime=''") >= 0);
    ASSERT_NO_FATAL_FAILURE(BackupStoresThisMeeting());
    ASSERT_EQ(say(2, result), 2);
    ASSERT_EQ(say(1, times), 2);
    EXPECT_EQ(heldToken(), QString());
    const QString sameName = MeetingCopy(src.filePath(QStringLiteral("b/测试会议.QMF")),
                                         {QStringLiteral("Update T_YA Set ya_state=0, ya_result='', ya_date=''"),
                                          QStringLiteral("Update T_RY Set ry_signtime=''")},
                                         QDateTime(QDate(2026, 12, 12), QTime(9, 3)));
    log.clear();
    EXPECT_EQ(push(sameName), (QList<int>{FileStateKeptHolds, FileStateKept, FileStateStored}));
    EXPECT_EQ(rows(meeting_), untouched);
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("已重新写入"))) << log.join('\n').toStdString();
    // The meeting set aside is as it was, and said to hold what it holds.
    EXPECT_EQ((*replies)[0][3].toString(), QStringLiteral("results=1:1;signins=2;answers=0"));
    ASSERT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(rows(gSysPath.MeetFile + keptFiles()[0]), (QStringList{QStringLiteral("2 r1"), kNine, kNine}));

    // An item cleared or deleted there that this meeting lacks.
    log.clear();
    EXPECT_EQ(say(2, BuildBackupVoteData(QString::number(ya + 100), "0", "", "")), 2);
    EXPECT_EQ(say(2, BuildBackupVoteData(QString::number(ya + 100), "2", "r1", kNine)), CmdStateNotStored);
    EXPECT_EQ(rows(meeting_), untouched);
}

// A meeting file kept here carries a mark until the main machine says its
// operator was told. A backup stopped at any step of the swap: after the
// rename (the kept file and its mark), before it (the kept name only a second
// name of the live file) or before the kept name was made (the mark alone).
// At the next start the kept file is told in the window and the log, the
// others go; at the next connection it is told to the main machine, whose
// operator gets the box and the log line a kept file gets, and the mark goes.
// Told, it is told no more. The kept file itself stays.
TEST_F(BackupStopsTest, AKeptFileNotToldIsToldAtTheNextStartAndConnection)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    const int32_t ya = Item(QStringLiteral("议案"), 1);
    const QString folder = gSysPath.MeetFile;
    const QString kept = folder + QStringLiteral("测试会议.被替换-20260101080000.QMF");
    MeetingCopy(kept,
                {QStringLiteral("Update T_YA Set ya_state=2, ya_result='r', ya_date='%1' Where ya_id=%2").arg(kNine).arg(ya),
                 QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select %1, ry_id, '1', '%2' From T_RY")
                     .arg(ya)
                     .arg(kNine)},
                QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    ASSERT_TRUE(WriteBytes(UntoldMarkOf(kept), "测试会议.QMF\nresults=1:1;signins=0;answers=3\n"));
    const QString twin = folder + QStringLiteral("测试会议.被替换-20260101080100.QMF");
    ASSERT_EQ(::link(QFile::encodeName(meeting_).constData(), QFile::encodeName(twin).constData()), 0);
    ASSERT_TRUE(WriteBytes(UntoldMarkOf(twin), "测试会议.QMF\nresults=0:;signins=0;answers=0\n"));
    const QString never = folder + QStringLiteral("测试会议.被替换-20260101080200.QMF");
    ASSERT_TRUE(WriteBytes(UntoldMarkOf(never), "测试会议.QMF\nresults=0:;signins=0;answers=0\n"));
    const QByteArray live = ReadBytes(meeting_);

    // The next start (the backup window opens).
    log.clear();
    BackupReceiver::current()->TellUntoldKept();
    const QString toldHere = QStringLiteral("上次收到主控机的会议文件时保留的 测试会议.被替换-20260101080000.QMF "
                                            "尚未告知主控机，它有当时收到的文件没有的1 项结果（议程 1）、3 条记名表决；"
                                            "主控机连接时告知");
    EXPECT_EQ(log, QStringList{toldHere});
    EXPECT_TRUE(LogText().contains(toldHere)) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("测试会议.QMF 未被替换，多余的第二个名字 测试会议.被替换-20260101080100.QMF 已删除")))
        << LogText().toStdString();
    EXPECT_FALSE(QFile::exists(twin));
    EXPECT_FALSE(QFile::exists(UntoldMarkOf(twin)));
    EXPECT_FALSE(QFile::exists(UntoldMarkOf(never)));
    EXPECT_EQ(ReadBytes(meeting_), live);
    EXPECT_TRUE(QFile::exists(UntoldMarkOf(kept)));
    log.clear();
    BackupReceiver::current()->TellUntoldKept();
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    // The next connection, to a main machine whose console pushes.
    InstallBackupPush();
    gbControlOpen = true;
    Boxes().clear();
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty() && !QFile::exists(UntoldMarkOf(kept)); }))
        << LogText().toStdString();
    const QString toldThere =
        QStringLiteral("备份机早先收到会议文件时，原会议文件有收到的文件没有的结果，已保留为 "
                       "测试会议.被替换-20260101080000.QMF（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。\n"
                       "其中有当时收到的文件没有的：议程 1的结果、3 条记名表决。请在备份机上打开它查看。");
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("双机备份"));
    EXPECT_EQ(Boxes().boxes[0].text, toldThere);
    EXPECT_EQ(LogText().count(QString(toldThere).replace(QLatin1Char('\n'), QLatin1Char(' '))), 1);
    EXPECT_TRUE(QFile::exists(kept));
    // Told, it is told no more: the next whole push runs to its end without it.
    const auto pushEnded = [&] {
        return WaitUntil([&] {
            return h->backupPendingCount() == 0 &&
                   std::any_of(replies->begin(), replies->end(), [](const QList<QVariant>& r) {
                       return r[0].toInt() == CmdModeNetCmd && r[2].toInt() == 0;
                   });
        });
    };
    ASSERT_TRUE(pushEnded());
    replies->clear();
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_TRUE(pushEnded());
    EXPECT_EQ(LogText().count(QStringLiteral("当时未能告知本机")), 1);
    EXPECT_EQ(Boxes().boxes.size(), 1u);
}

// A box opened by a handler of the link runs a loop of its own, in which the
// frames that follow are handled: here the meeting file that follows a stop
// arrives and is swapped in while the box stands. The handler of the sign-in
// times (refused for another program's lock) or of the result (refused
// inside its transaction) would then go on over the new file. The backup
// opens no box: it logs, answers, and handles the file after.
TEST_F(BackupStopsTest, AHandlerRefusedHereOpensNoBoxInWhichTheNextFileIsSwappedIn)
{
    Delegates({QStringLiteral("甲"), QStringLiteral("乙")});
    const int32_t ya = Item(QStringLiteral("记名议案"), 1);
    ASSERT_EQ(
        gAdoConn->execute("Update T_YA Set ya_rule=1, ya_state=2, ya_result='r1', ya_date=? Where ya_id=?",
                          {kNine, ya}),
        1);
    ASSERT_EQ(gAdoConn->execute("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select ?, ry_id, '|1', ? "
                                "From T_RY",
                                {ya, kNine}),
              2);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:00:00'"), 2);
    LoadVoteMan();
    struct Case {
        const char* name;
        int type;
        QString content;
        QStringList inFile;
    };
    const Case cases[] = {
        {"sign-in times",
         1,
         BuildBackupSignData({kTen, kTen}),
         {QStringLiteral("Update T_RY Set ry_signtime='%1'").arg(kTen)}},
        {"the item run again",
         2,
         BuildBackupVoteData(QString::number(ya), "3", "r2", kTen),
         {QStringLiteral("Update T_YA Set ya_state=3, ya_result='r2', ya_date='%1'").arg(kTen),
          QStringLiteral("Update T_AJ Set aj_key='|2', aj_time='%1'").arg(kTen),
          QStringLiteral("Update T_RY Set ry_signtime='%1'").arg(kTen)}},
    };
    QTemporaryDir src;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // The main machine's meeting file after the stop.
        const QString after = MeetingCopy(src.filePath(QString::number(n) + QStringLiteral("/测试会议.QMF")),
                                          c.inFile, QDateTime(QDate(2026, 12, 12), QTime(10, n)));
        std::unique_ptr<SqliteDb> lock = HoldWriteLock(meeting_);
        bool swappedInBox = false;
        Boxes().clear();
        MsgBoxHandler recorder = SetMsgBoxHandler(nullptr);
        SetMsgBoxHandler([&](const MsgBoxRequest& r) {
            Boxes().boxes.push_back(r);
            if (!swappedInBox) {
                swappedInBox = true;
                lock.reset();
                push(after);
            }
            return int(vbOK);
        });
        const int state = say(c.type, c.content);
        SetMsgBoxHandler(recorder);
        EXPECT_EQ(state, CmdStateNotStored);
        EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes[0].text.toStdString();
        if (!swappedInBox) {
            lock.reset();
            EXPECT_EQ(push(after).last(), FileStateStored);
        }
        // Memory, the connection and the file hold the main machine's meeting as it came.
        ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
        EXPECT_EQ(sPath, meeting_);
        for (int i = 1; i <= giVoteManCount; ++i) {
            EXPECT_EQ(gtVoteMan[size_t(i)].ry_signTime, kTen) << i;
            EXPECT_EQ(signTimeOf(gtVoteMan[size_t(i)].ry_id), kTen) << i;
        }
        EXPECT_EQ(Rows(meeting_, "Select ya_state || ' ' || ya_result From T_YA"),
                  QStringList{c.type == 2 ? QStringLiteral("3 r2") : QStringLiteral("2 r1")});
        EXPECT_EQ(Rows(meeting_, "Select aj_key From T_AJ"),
                  QStringList(2, c.type == 2 ? QStringLiteral("|2") : QStringLiteral("|1")));
        // Its refusal is in the log instead.
        EXPECT_TRUE(
            QString::fromUtf8(ReadBytes(gSysPath.ErrLog))
                .contains(c.type == 1 ? QStringLiteral("拒绝签到数据") : QStringLiteral("拒绝投票数据")));
    }
}

// Vote.ini takes the settings push whole or not at all: a file system that
// has room for the first keys written and not for the rest (a disk that
// fills midway) leaves the file, and the running settings, as they were, and
// the push is answered as not stored.
TEST_F(BackupStopsTest, SettingsTheFileCannotTakeWholeLeaveItAsItWas)
{
    const QStringList pushed{"1", "3", "192.168.1.20", "4", "1", "1", "30", "1", "192.168.1.30", "2",
                             "1", "1", "192.168.1.40"};
    // Every pushed key empty: each one written makes the file longer.
    const QByteArray comment = "; " + QByteArray(2000, 'x') + "\r\n";
    ASSERT_TRUE(WriteBytes(gSysPath.VoteIni,
                           comment + "[Connect]\r\nConnectType=\r\nBaseID=\r\nBaseIP=\r\n[syspar]\r\n"
                                     "keyboardtype=\r\nkeyfunction=\r\nplaysound=\r\ncontrol=\r\n[vote]\r\n"
                                     "tiptime=\r\n[ChairmanScreen]\r\nEnabled=\r\nIP=\r\n[BackupOperate]\r\n"
                                     "OperateMode=1\r\n"));
    const QByteArray before = ReadBytes(gSysPath.VoteIni);
    const SysParType parBefore = gSysPar;
    QFile::remove(gSysPath.ErrLog);
    // Room for the first few keys (ConnectType, BaseID, BaseIP and two more), not for all.
    const rlim_t room = rlim_t(before.size()) + 1 + 1 + 12 + 2;
    bool applied = true;
    {
        FileSizeLimit tight(room);
        ASSERT_TRUE(tight.ok());
        ASSERT_GT(tight.before(), room);
        applied = BackupReceiver::current()->ApplyBackupSysSet(AryJoin(TextArray(pushed)));
    }
    EXPECT_FALSE(applied);
    EXPECT_EQ(ReadBytes(gSysPath.VoteIni), before);
    EXPECT_EQ(gSysPar.BaseIP, parBefore.BaseIP);
    EXPECT_EQ(gSysPar.ConnectType, parBefore.ConnectType);
    EXPECT_EQ(gSysPar.tiptime, parBefore.tiptime);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("拒绝系统设置"))) << log.join('\n').toStdString();

    // With room it takes all of them, and keeps the rest of the file.
    ASSERT_TRUE(BackupReceiver::current()->ApplyBackupSysSet(AryJoin(TextArray(pushed))));
    const QString ini = QString::fromUtf8(ReadBytes(gSysPath.VoteIni));
    for (const char* line :
         {"ConnectType=1", "BaseID=3", "BaseIP=192.168.1.20", "keyboardtype=4", "keyfunction=1",
          "playsound=1", "control=2", "tiptime=30", "Enabled=1", "IP=192.168.1.30", "OperateMode=1"})
        EXPECT_TRUE(ini.contains(QLatin1String(line) + QStringLiteral("\r\n"))) << line;
    EXPECT_TRUE(ini.startsWith(QString::fromUtf8(comment)));
}

} // namespace
} // namespace vt::test
