// The main machine's link to its backup machine heals by itself: a lost or
// refused link is tried again after 1, 2, 4 … 30 s, each new connection gets
// the whole push, and a backup that holds another link key is named to the
// main machine's operator with the key file to put right.
#include "BackupFixture.h"

#include "core/Clock.h"
#include "links/net/FrameCodec.h"
#include "links/net/SocketSession.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace vt::test
{
namespace
{

class BackupReconnectTest : public BackupFixture
{
protected:
    // The peer answers every message, and every offer as stored; it records what came.
    void AnsweringPeer()
    {
        StartPeer();
        QObject::connect(peer.get(), &SocketServer::ReceiveCmd, peer.get(),
                         [this](const QString& ip, int m, int t, int s, const QString& c) {
                             if (m == CmdModeFile && s != FileStateOffer)
                                 return;
                             if (m == CmdModeFile) {
                                 const auto offer = ParseFileOffer(c);
                                 if (offer)
                                     peer->SendCmd(ip, CmdModeFile, 1, FileStateStored, offer->path);
                                 return;
                             }
                             got << (m == CmdModeSysSet ? QStringLiteral("settings")
                                                        : QStringLiteral("cmd %1 %2").arg(t).arg(s));
                             peer->SendCmd(ip, m, t, s, QString());
                         });
    }
    static QTimer* RetryTimer() { return frmSDK::instance()->findChild<QTimer*>("tmrReconnectBackup"); }
    int logCount(const QString& part) const { return LogText().count(part); }

    QStringList got;
};

TEST_F(BackupReconnectTest, ALostLinkIsTriedAgainByItselfAndGetsTheWholePushAgain)
{
    Clock::useFake(QDateTime(QDate(2026, 5, 12), QTime(9, 30)), 5000);
    struct RealClock {
        ~RealClock() { Clock::useReal(); }
    } realClock;
    AnsweringPeer();
    const QString port = gSysPar.LocalPort;
    ConnectMain(true);
    frmSDK* h = frmSDK::instance();
    ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0"); })) << got.join("; ").toStdString();
    EXPECT_FALSE(h->backupReconnectPending());

    // The backup machine goes away after a link that stayed up a minute.
    Clock::advance(net::kLinkStayedMs);
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    peer->Stop();
    ASSERT_TRUE(WaitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机未连接) "));
    EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
    ASSERT_TRUE(h->backupReconnectPending());

    // Each try that finds nobody waits longer: 1, 2, 4, 8, 16, then 30 s at most. The tries
    // are made here; whichever the timer made itself are counted by the failures they gave.
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (qsizetype failed = 1; failed <= 8; failed = states.size()) {
        ASSERT_TRUE(h->backupReconnectPending());
        EXPECT_EQ(RetryTimer()->interval(), waits[failed - 1]) << "after failure " << failed;
        h->tmrReconnectBackup_Timer();
        ASSERT_TRUE(WaitUntil([&] { return states.size() > failed; }));
    }
    // With the socket's reason, when it gives one.
    EXPECT_EQ(logCount(QStringLiteral("备份机连接已断开: 127.0.0.1:") + port + QStringLiteral(" (")), 1)
        << LogText().toStdString();
    // A failure repeated at every try is logged once, with the socket's reason; the socket layer says nothing
    // itself.
    EXPECT_EQ(logCount(QStringLiteral("无法连接备份机: 127.0.0.1:") + port), 1);
    EXPECT_EQ(logCount(QStringLiteral("无法连接备份机: 127.0.0.1:") + port +
                       QStringLiteral(" (连接被拒绝；本机会自动重连)")),
              1)
        << LogText().toStdString();
    EXPECT_EQ(logCount(QStringLiteral("SocketSession")), 0) << LogText().toStdString();

    // It is back, on its port: the next try connects and the whole push runs again.
    got.clear();
    peer->SetPort(port);
    ASSERT_EQ(peer->Listen(), 0);
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return got.contains("cmd 0 0"); })) << got.join("; ").toStdString();
    EXPECT_EQ(got.first(), QStringLiteral("settings"));
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机已连接) "));
    EXPECT_FALSE(h->backupReconnectPending());
    // The link is back once its push has run to the end.
    ASSERT_TRUE(WaitUntil([&] { return logCount(QStringLiteral("备份机已连接: 127.0.0.1:") + port) == 1; }))
        << LogText().toStdString();

    // A later loss, after a link that stayed up a minute, starts again from one second.
    Clock::advance(net::kLinkStayedMs);
    peer->Stop();
    ASSERT_TRUE(WaitUntil([&] { return h->backupReconnectPending(); }));
    EXPECT_EQ(RetryTimer()->interval(), 1000);

    // The console closing ends the tries for good.
    h->CloseBackupClient();
    EXPECT_FALSE(h->backupReconnectPending());
    h->tmrReconnectBackup_Timer();
    QTest::qWait(50);
    EXPECT_FALSE(h->sckBackupClient()->Connected());
    EXPECT_FALSE(h->backupReconnectPending());
}

TEST_F(BackupReconnectTest, ABackupWithAnotherLinkKeyIsNamedOnTheMainMachineUntilTheKeyIsRight)
{
    AnsweringPeer();
    QTemporaryDir other;
    const QByteArray otherKey = LoadOrCreateLinkSecret(other.filePath(QStringLiteral("BackupLink.key")));
    ASSERT_FALSE(otherKey.isEmpty());
    peer->SetLinkSecret(otherKey);
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    ASSERT_TRUE(h->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(states[0][0].toInt(), 0);

    // The caption and the log name the refusal and the key file.
    const QString keyFile = QDir::toNativeSeparators(gSysPath.SysData + QStringLiteral("BackupLink.key"));
    EXPECT_EQ(BackupPush::instance()->caption(),
              QStringLiteral("双机备份 - 主控机 (备份机连接密钥不一致，密钥文件: ") + keyFile + QStringLiteral(") "));
    EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
    const QString logged = QStringLiteral("备份机连接密钥不一致: 127.0.0.1:") + gSysPar.LocalPort;
    EXPECT_EQ(logCount(logged), 1) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("本机的密钥文件: ") + keyFile)) << LogText().toStdString();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_TRUE(Boxes().boxes.empty());

    // Tried again and refused again: the caption stays, the log does not repeat it.
    ASSERT_TRUE(h->backupReconnectPending());
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return states.size() == 2; }));
    EXPECT_TRUE(BackupPush::instance()->caption().contains(QStringLiteral("备份机连接密钥不一致")));
    EXPECT_EQ(logCount(logged), 1);

    // The operator copies the backup's key file over this machine's: the next try is taken.
    ASSERT_TRUE(QFile::remove(gSysPath.SysData + QStringLiteral("BackupLink.key")));
    ASSERT_TRUE(QFile::copy(other.filePath(QStringLiteral("BackupLink.key")),
                            gSysPath.SysData + QStringLiteral("BackupLink.key")));
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return got.contains("settings"); }));
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机已连接) "));
    // Logged once its push has run to the end.
    EXPECT_TRUE(WaitUntil([&] {
        return logCount(QStringLiteral("备份机已连接: 127.0.0.1:") + gSysPar.LocalPort) == 1;
    })) << LogText().toStdString();
}

// A backup linked to another main machine (another program folder at the
// same address) turns this one away: the caption and the log say so, once
// however often it is tried again, and the link is taken once the other has gone.
TEST_F(BackupReconnectTest, ABackupLinkedToAnotherMainMachineIsNamedAndTakenOnceItIsFree)
{
    PeerIsBackupMachine();
    SocketClient other;
    other.SetHost(QStringLiteral("127.0.0.1"));
    other.SetPort(gSysPar.LocalPort);
    other.SetLinkSecret(BackupKey());
    QSignalSpy otherState(&other, &SocketClient::ConnectState);
    other.Connect();
    ASSERT_TRUE(WaitUntil([&] { return otherState.size() == 1; }));
    ASSERT_EQ(otherState[0][0].toInt(), 1);

    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    ASSERT_TRUE(h->RunBackupOperate());
    ASSERT_TRUE(WaitUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states[0][0].toInt(), 1);
    EXPECT_EQ(states[1][0].toInt(), 0);
    const QString caption = QStringLiteral("双机备份 - 主控机 (备份机已与另一台主控机连接) ");
    EXPECT_EQ(BackupPush::instance()->caption(), caption);
    EXPECT_EQ(BackupPush::instance()->colour(), QColor(255, 0, 0));
    const QString logged = QStringLiteral("备份机 127.0.0.1:%1 已与另一台主控机连接，未接受本机的连接").arg(gSysPar.LocalPort);
    EXPECT_EQ(logCount(logged), 1) << LogText().toStdString();
    EXPECT_TRUE(Boxes().boxes.empty());
    ASSERT_TRUE(h->backupReconnectPending());

    // Tried again while the other stays: the same, said once.
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return states.size() == 4; }));
    EXPECT_EQ(BackupPush::instance()->caption(), caption);
    EXPECT_EQ(logCount(logged), 1) << LogText().toStdString();
    EXPECT_TRUE(other.Connected());

    // The other one gone, the next try is taken and the whole push runs.
    QSignalSpy backupSaw(peer.get(), &SocketServer::ConnectState);
    other.Close();
    ASSERT_TRUE(WaitUntil([&] { return !backupSaw.isEmpty(); }));
    h->tmrReconnectBackup_Timer();
    ASSERT_TRUE(WaitUntil([&] { return backupSaw.size() == 2; }));
    EXPECT_EQ(backupSaw[1][1].toInt(), 1);
    ASSERT_TRUE(WaitUntil([&] {
        return BackupPush::instance()->caption() == QStringLiteral("双机备份 - 主控机 (备份机已连接) ");
    })) << BackupPush::instance()->caption().toStdString();
    EXPECT_TRUE(h->sckBackupClient()->Connected());
    EXPECT_FALSE(h->backupReconnectPending());
}

// A backup that takes the link and drops it right after the key proof is no
// better than one that refuses it: the pause keeps growing, and the log has
// one line for all the drops.
TEST_F(BackupReconnectTest, ABackupThatDropsTheLinkAfterTheKeyProofIsTriedLessAndLessOften)
{
    AnsweringPeer();
    const QString port = gSysPar.LocalPort;
    peer->SetPort(port);
    int accepted = 0;
    QObject::connect(peer.get(), &SocketServer::ConnectState, peer.get(), [&](const QString&, int state) {
        if (state != 1)
            return;
        ++accepted;
        // Gone again as soon as the main machine is in; back on its port for the next try.
        QTimer::singleShot(0, peer.get(), [&] {
            peer->Stop();
            peer->Listen();
        });
    });
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    const int linesBefore = int(LogText().count(QLatin1Char('\n')));
    ASSERT_TRUE(h->RunBackupOperate());
    const int waits[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int drop = 1; drop <= 7; ++drop) {
        SCOPED_TRACE(drop);
        // Each try is taken, then dropped.
        ASSERT_TRUE(WaitUntil([&] { return accepted == drop && h->backupReconnectPending(); }))
            << accepted << " " << states.size();
        EXPECT_EQ(RetryTimer()->interval(), waits[drop - 1]);
        if (drop < 7)
            h->tmrReconnectBackup_Timer();
    }
    EXPECT_EQ(BackupPush::instance()->caption(), QStringLiteral("双机备份 - 主控机 (备份机未连接) "));
    // One line says what happens, however often it happens.
    const QString log = LogText();
    EXPECT_EQ(logCount(QStringLiteral("备份机连接后未等推送完成即断开: 127.0.0.1:") + port), 1)
        << log.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("备份机已连接")), 0) << log.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("SocketSession")), 0) << log.toStdString();
    EXPECT_LE(int(log.count(QLatin1Char('\n'))) - linesBefore, 2) << log.toStdString();
    h->CloseBackupClient();
}

// The caption belongs to the console that shows it: a console opened again
// while the backup is still away says so, though nothing changed meanwhile.
TEST_F(BackupReconnectTest, AConsoleOpenedAgainShowsTheLinkStateAgain)
{
    gSysPar.LocalPort = FreeLoopbackPort();
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        QStringList shown;
        BackupPush::instance()->console.SetGztCaption = [&](const QString& c, const QColor&) { shown << c; };
        QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
        h->RunBackupOperate(); // as the console does when it loads
        ASSERT_TRUE(WaitUntil([&] { return states.size() == 1; }));
        EXPECT_EQ(shown, QStringList{QStringLiteral("双机备份 - 主控机 (备份机未连接) ")});
        // The console closes.
        h->CloseBackupClient();
        BackupPush::instance()->DetachConsole();
    }
}

// A backup that sends what no backup machine sends loses the link, and the
// log says what was wrong, in the operator's words, not only that it dropped.
TEST_F(BackupReconnectTest, AMalformedFrameFromTheBackupIsNamedInTheLog)
{
    using namespace net;
    struct Case {
        const char* why;
        std::function<void(SocketSession*, QTcpSocket*)> send;
        const char* said;
    };
    const Case cases[] = {
        {"a message of three fields", [](SocketSession* s, QTcpSocket*) { s->send(FrameType::Message, {"4", "0", "0"}); },
         "对方发来无法识别的消息"},
        {"a frame of a kind that never comes sealed",
         [](SocketSession*, QTcpSocket* sock) { sock->write(EncodeFrame(FrameType::Hello, {"x"})); },
         "对方发来的数据帧类型未知"},
        {"a frame longer than any",
         [](SocketSession*, QTcpSocket* sock) { sock->write(QByteArray("\x7f\xff\xff\xff", 4)); },
         "对方发来的数据帧过长"},
    };
    // A backup end that does the handshake and then sends the case's frame on the settings.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    gSysPar.LocalPort = QString::number(raw.serverPort());
    const Case* current = nullptr;
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        while (QTcpSocket* sock = raw.nextPendingConnection()) {
            auto* session = new SocketSession(sock, SocketSession::Acceptor, BackupKey(), kSocketLink, &raw);
            session->onFrame = [&, session, sock](FrameType t, const QList<QByteArray>& f) {
                if (t == FrameType::Message && f.value(0) == "0" && current)
                    current->send(session, sock);
            };
            session->onLost = [session](SocketSession::Lost, const QString&) { session->deleteLater(); };
            session->start();
        }
    });
    InstallBackupPush();
    gbControlOpen = true;
    frmSDK* h = frmSDK::instance();
    QSignalSpy states(h->sckBackupClient(), &SocketClient::ConnectState);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        current = &c;
        states.clear();
        if (h->backupReconnectPending())
            h->tmrReconnectBackup_Timer();
        else
            ASSERT_TRUE(h->RunBackupOperate());
        // Up, then down on the frame.
        ASSERT_TRUE(WaitUntil([&] { return states.size() == 2; })) << states.size();
        const QString line = QStringLiteral("备份机连接后未等推送完成即断开: 127.0.0.1:") + gSysPar.LocalPort +
                             QStringLiteral(" (") + QString::fromUtf8(c.said) +
                             QStringLiteral("；本机会自动重连，间隔逐次加长)");
        EXPECT_EQ(LogText().count(line), 1) << LogText().right(1500).toStdString();
    }
    h->CloseBackupClient();
}

} // namespace
} // namespace vt::test
