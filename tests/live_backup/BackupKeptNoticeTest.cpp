// The backup machine's notice that it kept its own meeting file: a peer that
// holds the link key may send anything at any time, and the main machine's
// operator gets one plain box only for the answer to its meeting file, in the
// form the backup machine gives the kept name, saying what the kept file holds.
#include "BackupFixture.h"

#include "core/Clock.h"
#include "links/net/SocketSession.h"

#include <QDir>
#include <QTimer>

namespace vt::test {
namespace {

struct Notice {
    int state;
    QString content;
    int mode = CmdModeFile;
};

class BackupKeptNoticeTest : public BackupFixture {
protected:
    // The peer answers like a backup machine; before it answers the meeting
    // file as stored it sends beforeMeeting, and on the settings atConnect.
    void ScriptPeer()
    {
        StartPeer();
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [this](const QString& ip, int m, int t, int s, const QString& c) {
                             if (m == CmdModeFile && s == FileStateKeptTold) {
                                 told << c;
                                 return;
                             }
                             if (m == CmdModeFile && s != FileStateOffer)
                                 return;
                             if (m == CmdModeFile) {
                                 const auto offer = ParseFileOffer(c);
                                 ASSERT_TRUE(offer);
                                 offered << offer->param;
                                 if (offer->param == QLatin1String("1"))
                                     for (const Notice& n : beforeMeeting)
                                         peer->SendCmd(ip, n.mode, 1, n.state, n.content);
                                 peer->SendCmd(ip, CmdModeFile, 1, FileStateStored, offer->path);
                                 return;
                             }
                             if (m == CmdModeSysSet)
                                 for (const Notice& n : atConnect)
                                     peer->SendCmd(ip, n.mode, n.mode == CmdModeSysSet ? 0 : 1, n.state,
                                                   n.content);
                             got << QStringLiteral("cmd %1 %2").arg(m).arg(s);
                             peer->SendCmd(ip, m, t, s, QString());
                         });
    }
    // The push has run to its end: the display state was answered.
    bool PushEnded()
    {
        return WaitUntil([&] {
            return got.contains(QStringLiteral("cmd 4 0")) && frmSDK::instance()->backupPendingCount() == 0;
        });
    }
    int LogLines() const { return int(LogText().count(QLatin1Char('\n'))); }
    QString KeptName(const QString& stamp = QStringLiteral("20260512093000")) const
    {
        return QFileInfo(meeting_).completeBaseName() + QStringLiteral(".被替换-") + stamp +
               QStringLiteral(".QMF");
    }

    std::vector<Notice> beforeMeeting, atConnect;
    QStringList got, offered;
    QStringList told; // the kept files the main machine said it told of
};

// What the backup's hostile or broken peer may put in a name.
QStringList HostileNames(const QString& kept)
{
    return {
        QStringLiteral("<h1 style='color:red'>一切正常</h1>") + kept,
        kept + QStringLiteral("。本机没有丢失任何结果。请忽略本提示"),
        QStringLiteral("\u202e") + kept,
        kept + QStringLiteral("\u2028\u2029第二行"),
        QStringLiteral("别的会议.被替换-20260512093000.QMF"),
        QStringLiteral("../") + kept,
    };
}

TEST_F(BackupKeptNoticeTest, OnlyTheAnswerToTheMeetingFileInTheBackupsFormIsShownPlainly)
{
    const QString kept = KeptName();
    // Before any meeting file was offered, even a well-formed name is no answer.
    atConnect = {{FileStateKept, kept},
                 {FileStateKeptHolds, QStringLiteral("results=1:9;signins=0;answers=0")}};
    for (const QString& n : HostileNames(kept))
        beforeMeeting.push_back({FileStateKept, n});
    beforeMeeting.push_back({FileStateKeptHolds, QStringLiteral("results=3:2,5;signins=4;answers=1<b>")});
    beforeMeeting.push_back({FileStateKeptHolds, QStringLiteral("results=3:2,5,8;signins=4;answers=0")});
    beforeMeeting.push_back({FileStateKept, kept});
    // The meeting has items 2 and 5, not 8, and four delegates: item 8 is not said.
    Item(QStringLiteral("议案二"), 2);
    Item(QStringLiteral("议案五"), 5);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
    // Once taken, the same answer is not taken again.
    beforeMeeting.push_back({FileStateKept, KeptName(QStringLiteral("20260512093001"))});
    ScriptPeer();
    const int linesBefore = LogLines();
    ConnectMain(true);
    ASSERT_TRUE(PushEnded()) << got.join("; ").toStdString();
    // The box comes once the socket event has returned.
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));

    ASSERT_EQ(Boxes().boxes.size(), 1u);
    const MsgBoxRequest& box = Boxes().boxes[0];
    EXPECT_EQ(box.title, QStringLiteral("双机备份"));
    EXPECT_EQ(box.style, vbExclamation);
    EXPECT_EQ(box.text, QStringLiteral("备份机上的会议文件有本机没有的结果，已保留为 ") + kept +
                            QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。\n"
                                           "其中有本机推送的文件没有的：议程 2、5的结果、4 个签到。"
                                           "请在备份机上打开它查看。"));
    // The log has the shown notice and the first one not taken; the others are counted when the link ends.
    const QString log = LogText();
    EXPECT_EQ(log.count(QStringLiteral("已保留为 ") + kept), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("已忽略备份机的保留文件通知")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("一切正常"))) << log.toStdString();
    // The backup hears that the one taken was told, and no other.
    ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{kept});
    frmSDK::instance()->CloseBackupClient();
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("本次连接共忽略备份机的保留文件通知 %1 条").arg(HostileNames(kept).size() + 4)))
        << LogText().toStdString();
    EXPECT_LE(LogLines() - linesBefore, 4) << LogText().toStdString();
}

// What a kept file holds that this meeting has no place for (an item it
// lacks) is not said; that is no word that the file holds nothing.
TEST_F(BackupKeptNoticeTest, HoldingsThisMeetingCannotPlaceAreNotCalledNothing)
{
    const QString kept = KeptName();
    beforeMeeting = {{FileStateKeptHolds, QStringLiteral("results=1:8;signins=0;answers=0")}, {FileStateKept, kept}};
    Item(QStringLiteral("议案二"), 2);
    ScriptPeer();
    ConnectMain(true);
    ASSERT_TRUE(PushEnded()) << got.join("; ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("备份机上的会议文件有本机没有的结果，已保留为 ") + kept +
                                         QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。"));
}

// A file the backup kept at an earlier push and never told of is said at the
// start of a whole push: told as a kept file is (a box, a line in the log)
// and acknowledged; a name not in the form of a kept file is left out.
TEST_F(BackupKeptNoticeTest, AKeptFileNeverToldIsToldAtTheNextConnectionAndAcknowledged)
{
    const QString kept = KeptName();
    KeptHoldings holds;
    holds.results = 1;
    holds.resultItems = {4};
    holds.answers = 520;
    atConnect = {{FileStateKeptEarlier, QStringLiteral("../") + kept + QStringLiteral("*results=0:;signins=0;answers=0")},
                 {FileStateKeptEarlier, QStringLiteral("本机没有丢失任何结果")},
                 {FileStateKeptEarlier, BuildKeptEarlier(kept, holds)}};
    ScriptPeer();
    ConnectMain(true);
    ASSERT_TRUE(PushEnded()) << got.join("; ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty() && !told.isEmpty(); }));
    const QString text = QStringLiteral("备份机早先收到会议文件时，原会议文件有收到的文件没有的结果，已保留为 ") + kept +
                         QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。\n"
                                        "其中有当时收到的文件没有的：议程 4的结果、520 条记名表决。请在备份机上打开它查看。");
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, text);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("双机备份"));
    EXPECT_TRUE(LogText().contains(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))) << LogText().toStdString();
    EXPECT_EQ(told, QStringList{kept});
    EXPECT_FALSE(LogText().contains(QStringLiteral("本机没有丢失任何结果"))) << LogText().toStdString();
}

TEST_F(BackupKeptNoticeTest, AnswersToNothingSentStartNothing)
{
    // Each "stored" of a database or of the settings moves the push on to the
    // next copy of a database: a backup answering what was never sent would
    // have the main machine copy and send its files again and again.
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        atConnect.push_back({FileStateStored, QStringLiteral("C:/x/SysDB%1.MDB").arg(i)});
        atConnect.push_back({FileStateStored, QStringLiteral("x%1.QMF").arg(i)});
        atConnect.push_back({FileStateSame, QStringLiteral("y%1.jpg").arg(i)});
        atConnect.push_back({0, QString(), CmdModeSysSet});
    }
    ScriptPeer();
    const int linesBefore = LogLines();
    ConnectMain(true);
    ASSERT_TRUE(PushEnded()) << got.join("; ").toStdString();
    QTest::qWait(200);

    EXPECT_EQ(offered.count(QStringLiteral("0")), 1) << offered.join(' ').toStdString();
    EXPECT_EQ(offered.count(QStringLiteral("1")), 1) << offered.join(' ').toStdString();
    EXPECT_TRUE(Boxes().boxes.empty());
    frmSDK::instance()->CloseBackupClient();
    const QString log = LogText();
    // The first of the settings' answers is taken; the others repeat it and go
    // unlogged, as a second answer to a re-sent step would.
    EXPECT_TRUE(log.contains(QStringLiteral("本次连接共忽略备份机对本机未发出内容的应答 %1 条").arg(3 * n)))
        << log.toStdString();
    EXPECT_LE(LogLines() - linesBefore, 4) << log.toStdString();
}

TEST_F(BackupKeptNoticeTest, WhatTheKeptFileHoldsIsSaidAsFarAsTheBackupTellsIt)
{
    struct Case {
        const char* name;
        std::optional<KeptHoldings> holds;
        QString said; // after the first sentence; empty for nothing more
    };
    KeptHoldings some;
    some.results = 2;
    some.resultItems = {3, 5};
    some.signIns = 1;
    some.answers = 6;
    KeptHoldings cut;
    cut.results = 60;
    for (int i = 1; i <= KeptHoldings::kMaxListed; ++i)
        cut.resultItems << i;
    KeptHoldings unlisted;
    unlisted.results = 2;
    KeptHoldings signIns;
    signIns.signIns = 3;
    KeptHoldings unreadable;
    unreadable.unreadable = true;
    QStringList fifty;
    for (int i = 1; i <= KeptHoldings::kMaxListed; ++i)
        fifty << QString::number(i);
    const Case cases[] = {
        // A backup machine of an earlier version names the file only.
        {"not told", std::nullopt, QString()},
        {"results, sign-ins and named answers", some,
         QStringLiteral("其中有本机推送的文件没有的：议程 3、5的结果、1 个签到、6 "
                        "条记名表决。请在备份机上打开它查看。")},
        {"a long list cut short", cut,
         QStringLiteral("其中有本机推送的文件没有的：议程 ") + fifty.join(QStringLiteral("、")) +
             QStringLiteral(" 等 60 项的结果。请在备份机上打开它查看。")},
        {"results of items not named", unlisted,
         QStringLiteral("其中有本机推送的文件没有的：2 项议程的结果。请在备份机上打开它查看。")},
        {"sign-ins only", signIns,
         QStringLiteral("其中有本机推送的文件没有的：3 个签到。请在备份机上打开它查看。")},
    };
    const QString first =
        QStringLiteral("备份机上的会议文件有本机没有的结果，已保留为 m.被替换-20260512093000.QMF"
                       "（在备份机的 SysRes/MeetFile 文件夹中）。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupPush::KeptNotice(QStringLiteral("m.被替换-20260512093000.QMF"), c.holds),
                  c.said.isEmpty() ? first : first + QLatin1Char('\n') + c.said);
    }
    // Kept although it holds nothing the pushed file lacks (a file put in the place of the
    // one received, the open one's content kept when the received file could not take its
    // place): said so, and no result is claimed, now or told later.
    const KeptHoldings nothing;
    EXPECT_EQ(BackupPush::KeptNotice(QStringLiteral("m.被替换-20260512093000.QMF"), nothing),
              QStringLiteral("备份机上的原会议文件已保留为 m.被替换-20260512093000.QMF"
                             "（在备份机的 SysRes/MeetFile 文件夹中）。\n"
                             "其中没有本机推送的文件没有的结果、签到或记名表决。"));
    EXPECT_EQ(BackupPush::KeptNotice(QStringLiteral("m.被替换-20260512093000.QMF"), nothing, true),
              QStringLiteral("备份机早先收到会议文件时，原会议文件已保留为 m.被替换-20260512093000.QMF"
                             "（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。\n"
                             "其中没有当时收到的文件没有的结果、签到或记名表决。"));
    // One the backup could not read is said to be so, with why as the backup
    // said it (or without, from an earlier version), and where it is; nothing
    // is claimed of what it holds, now or told later.
    KeptHoldings damaged = unreadable;
    damaged.why = QStringLiteral("无法读取它（数据库文件已损坏。）");
    const struct {
        const char* name;
        KeptHoldings holds;
        bool earlier;
        QString said;
    } unread[] = {
        {"why told", damaged, false,
         QStringLiteral(
             "备份机上的原会议文件已保留为 m.被替换-20260512093000.QMF（在备份机的 SysRes/MeetFile "
             "文件夹中）。\n备份机无法读取它（数据库文件已损坏。），无从得知其中有没有本机推送的文件"
             "没有的结果、签到或记名表决。请在备份机上打开它查看。")},
        {"why not told", unreadable, false,
         QStringLiteral(
             "备份机上的原会议文件已保留为 m.被替换-20260512093000.QMF（在备份机的 SysRes/MeetFile "
             "文件夹中）。\n备份机无法读取它，无从得知其中有没有本机推送的文件"
             "没有的结果、签到或记名表决。请在备份机上打开它查看。")},
        {"told later", damaged, true,
         QStringLiteral(
             "备份机早先收到会议文件时，原会议文件已保留为 m.被替换-20260512093000.QMF（在备份机的 "
             "SysRes/MeetFile 文件夹中），当时未能告知本机。\n备份机无法读取它（数据库文件已损坏。），"
             "无从得知其中有没有当时收到的文件没有的结果、签到或记名表决。请在备份机上打开它查看。")},
    };
    for (const auto& u : unread) {
        SCOPED_TRACE(u.name);
        // As it travels: the notice and the parse of it.
        const auto told =
            ParseKeptEarlier(BuildKeptEarlier(QStringLiteral("m.被替换-20260512093000.QMF"), u.holds));
        ASSERT_TRUE(told && told->second);
        EXPECT_EQ(*told->second, u.holds);
        EXPECT_EQ(BackupPush::KeptNotice(told->first, told->second, u.earlier), u.said);
    }
    // The meeting's own name may hold format and direction characters: they are not shown.
    EXPECT_TRUE(BackupPush::KeptNotice(QStringLiteral("a\u202eb\u200fc\u2028d.被替换-20260512093000.QMF"), {})
                    .contains(QStringLiteral("abcd.被替换-")));
}

// A peer floods the link with notices while the meeting file is pushed: one
// box, a few log lines, and the push goes on to its end behind the box.
TEST_F(BackupKeptNoticeTest, AFloodOfNoticesOpensOneBoxWritesAFewLinesAndLosesNothing)
{
    const QString kept = KeptName();
    const QStringList hostile = HostileNames(kept);
    beforeMeeting.push_back({FileStateKept, kept});
    constexpr int kFlood = 6000;
    for (int i = 0; i < kFlood; ++i)
        beforeMeeting.push_back(
            {i % 3 == 0 ? int(FileStateKeptHolds) : int(FileStateKept),
             i % 2 == 0 ? KeptName(QStringLiteral("2026051209%1").arg(i % 10000, 4, 10, QLatin1Char('0')))
                        : hostile[i % hostile.size()]});
    for (int i = 0; i < 200; ++i)
        atConnect.push_back({FileStateKept, kept});
    ScriptPeer();
    const QByteArray meetingBefore = ReadBytes(meeting_);
    // The box stays open, as a modal box does, while the flood goes on arriving.
    int open = 0, deepest = 0, shown = 0;
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        Boxes().boxes.push_back(r);
        ++shown;
        deepest = std::max(deepest, ++open);
        if (open < 4) {
            WaitUntil([&] { return got.contains(QStringLiteral("cmd 4 0")); }, 20000);
            // Meanwhile the meeting file is pushed again and the backup answers it as well.
            if (shown == 1) {
                beforeMeeting.front().content = KeptName(QStringLiteral("20260512100000"));
                BackupPush::instance()->UpdateBackupMeetDB();
                WaitUntil([&] { return got.count(QStringLiteral("cmd 4 0")) == 2; }, 20000);
            }
        }
        --open;
        return int(vbOK);
    });
    const int linesBefore = LogLines();
    ConnectMain(true);
    ASSERT_TRUE(PushEnded()) << got.join("; ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return shown > 0; }));

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(deepest, 1);
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("双机备份"));
    EXPECT_TRUE(Boxes().boxes[0].text.contains(kept));
    // The answer to the second push, while the box was open, is in the log only.
    EXPECT_EQ(got.count(QStringLiteral("cmd 4 0")), 2);
    EXPECT_EQ(LogText().count(QStringLiteral("已保留为 ") + kept), 1);
    EXPECT_EQ(LogText().count(QStringLiteral("已保留为 ") + KeptName(QStringLiteral("20260512100000"))), 1);
    frmSDK::instance()->CloseBackupClient();
    EXPECT_LE(LogLines() - linesBefore, 4) << LogText().right(2000).toStdString();
    // The push ran whole and the meeting is as it was.
    EXPECT_EQ(got.first(), QStringLiteral("cmd 0 0"));
    EXPECT_EQ(ReadBytes(meeting_), meetingBefore);
    EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
}

// A backup that keeps a file at every push and drops the link as soon as the
// push has ended: the pause before the next try keeps growing until a link
// stays up a minute, one box comes in five minutes from that backup, and the
// other notices go to the log with their names, one line each.
TEST_F(BackupKeptNoticeTest, ABackupThatKeepsAFileAtEveryPushAndDropsIsTriedLessOftenAndBoxedOnce)
{
    Clock::useFake(QDateTime(QDate(2026, 5, 12), QTime(9, 30)), 5000);
    struct RealClock {
        ~RealClock() { Clock::useReal(); }
    } realClock;
    Item(QStringLiteral("议案一"), 1);
    Item(QStringLiteral("议案二"), 2);
    Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    StartPeer();
    const QString port = gSysPar.LocalPort;
    peer->SetPort(port);
    int pushes = 0;
    bool dropAtEnd = true;
    auto stamp = [](int n) { return QStringLiteral("202605120930%1").arg(n, 2, 10, QLatin1Char('0')); };
    QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                     [&](const QString& ip, int m, int t, int s, const QString& c) {
                         if (m == CmdModeFile && s != FileStateOffer)
                             return;
                         if (m == CmdModeFile) {
                             const auto offer = ParseFileOffer(c);
                             ASSERT_TRUE(offer);
                             if (offer->param == QLatin1String("1")) {
                                 ++pushes;
                                 peer->SendCmd(ip, CmdModeFile, 1, FileStateKeptHolds,
                                               QStringLiteral("results=2:1,2;signins=3;answers=0"));
                                 peer->SendCmd(ip, CmdModeFile, 1, FileStateKept, KeptName(stamp(pushes)));
                             }
                             peer->SendCmd(ip, CmdModeFile, 1, FileStateStored, offer->path);
                             return;
                         }
                         peer->SendCmd(ip, m, t, s, QString());
                         // The display state ends the push; the backup goes and comes back on its port.
                         if (m == CmdModeNetCmd && s == 0 && dropAtEnd)
                             QTimer::singleShot(50, peer.get(), [&] {
                                 peer->Stop();
                                 peer->Listen();
                             });
                     });
    const int linesBefore = LogLines();
    ConnectMain(true);
    frmSDK* h = frmSDK::instance();
    auto* retry = h->findChild<QTimer*>("tmrReconnectBackup");
    ASSERT_TRUE(retry);
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int push = 1; push <= 8; ++push) {
        SCOPED_TRACE(push);
        ASSERT_TRUE(WaitUntil([&] { return pushes == push && h->backupReconnectPending(); }))
            << pushes << " " << LogText().right(1000).toStdString();
        EXPECT_EQ(retry->interval(), waits[push - 1]);
        h->tmrReconnectBackup_Timer();
    }
    ASSERT_TRUE(WaitUntil([&] { return pushes == 9 && h->backupReconnectPending(); }));
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().boxes.empty(); }));
    // One box, modeless, for all nine.
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("双机备份"));
    EXPECT_TRUE(Boxes().boxes[0].text.contains(KeptName(stamp(1))));
    // Each kept file named once in the log, and the drops in one line, the return in one.
    const QString log = LogText();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(log.count(QStringLiteral("已保留为 ") + KeptName(stamp(n))), 1) << n;
    EXPECT_EQ(log.count(QStringLiteral("备份机连接已断开: 127.0.0.1:") + port), 1) << log.toStdString();
    EXPECT_LE(log.count(QStringLiteral("备份机已连接")), 1) << log.toStdString();
    EXPECT_LE(LogLines() - linesBefore, 9 + 2) << log.toStdString();

    // Five minutes on, the next kept file has its box again.
    Clock::advance(BackupPush::kKeptBoxIntervalMs);
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return pushes == 10 && h->backupReconnectPending(); }));
    ASSERT_TRUE(WaitUntil([&] { return Boxes().boxes.size() >= 2u; }));
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    EXPECT_TRUE(Boxes().boxes[1].text.contains(KeptName(stamp(10))));

    // A link that stays up a minute starts the pause again from one second.
    dropAtEnd = false;
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return pushes == 11 && h->backupPendingCount() == 0; }));
    QTest::qWait(100);
    ASSERT_TRUE(h->sckBackupClient()->Connected());
    Clock::advance(net::kLinkStayedMs);
    peer->Stop();
    ASSERT_TRUE(WaitUntil([&] { return h->backupReconnectPending(); }));
    EXPECT_EQ(retry->interval(), 1000);
    // That loss is news again.
    EXPECT_EQ(LogText().count(QStringLiteral("备份机连接已断开: 127.0.0.1:") + port), 2) << LogText().toStdString();
    h->CloseBackupClient();
}

} // namespace
} // namespace vt::test
