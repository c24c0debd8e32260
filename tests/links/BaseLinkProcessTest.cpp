// The device host's real TCP base link to vantrelle-basesim running as its
// own process: a settings OK that reopens the link, an event the host cannot
// read, a base that goes away mid-vote and comes back, a base with another
// secret and a connection that never proves itself.
#include "BaseSimProcess.h"
#include "DeviceHostFixture.h"

#include "core/IniFile.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/FrameCodec.h"

#include <QFile>
#include <QTcpSocket>

namespace vt::test {
namespace {

const QByteArray kSecret = "process-link-secret-0123456789";

class BaseLinkProcess : public DeviceHostFixture {
protected:
    void SetUp() override
    {
        DeviceHostFixture::SetUp();
        gbFlowScanOpen = true;
        gSysPar.ConnectType = 1;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
    }
    void TearDown() override
    {
        frmSDK::Unload();
        base.kill();
        DeviceHostFixture::TearDown();
    }
    // Starts the sim with the secret the host reads (or another one) and points the host at it.
    void StartBase(const QByteArray& secret = kSecret)
    {
        const QString hostKey = DefaultBaseKeyFile(gSysPath.AppPath);
        QFile f(hostKey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSecret + '\n');
        f.close();
        ASSERT_TRUE(base.start(app_->root() + QStringLiteral("/sim.key"), secret,
                               {"--keys", "40", "--step-ms", "0"}));
        ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"),
                                   QString::number(base.port())));
    }
    bool Online()
    {
        return WaitUntil([] { return gBaseState == 1; }, BaseSimProcess::kLongWaitMs);
    }
    // Starts a three-key vote on the base, last press counting.
    void StartVote()
    {
        gtFVYA.ya_style = 0;
        Vote* v = frmSDK::instance()->vote();
        v->SetKeyMode(0);
        v->SetLastPress(1);
        v->SetNewVote(1);
        ASSERT_TRUE(v->Start().isEmpty());
        ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
        gbKeyScanning = true;
    }
    QStringList Presses() const { return calls.filter(QStringLiteral("flow.ShowPress")); }
    bool PressesReach(int n)
    {
        return WaitUntil([&] { return Presses().size() >= n; }, BaseSimProcess::kLongWaitMs);
    }

    BaseSimProcess base;
};

TEST(ReconnectDelayTest, GrowsFromOneSecondToThirty)
{
    const int expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(ReconnectDelayMs(i), expected[i]) << i;
}

TEST_F(BaseLinkProcess, SettingsOkReopensTheLinkAtTheFirstTryWithoutABox)
{
    StartBase();
    ASSERT_TRUE(frmSDK::instance()->OpenConnect());
    ASSERT_TRUE(Online());
    ASSERT_TRUE(base.waitLine(QStringLiteral("client 127\\.0\\.0\\.1")).hasMatch());
    for (int round = 0; round < 3; ++round) {
        // What 系统设置 → 确定 does after saving the same base address.
        ASSERT_TRUE(frmSDK::instance()->OpenConnect()) << round;
        ASSERT_TRUE(base.waitLine(QStringLiteral("client 127\\.0\\.0\\.1")).hasMatch()) << round;
        ASSERT_TRUE(Online()) << round;
    }
    StartVote();
    EXPECT_EQ(base.say("press 9 2"), QStringLiteral("ok"));
    ASSERT_TRUE(PressesReach(1));
    EXPECT_EQ(Presses(), QStringList{"flow.ShowPress 9|1,2"});
    EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes[0].text.toStdString();
    EXPECT_EQ(frmSDK::instance()->baseConnection()->ReconnectAttempts(), 0);
}

TEST_F(BaseLinkProcess, AnUndecodableEventIsDroppedAndLoggedOnceAndTheLinkStaysUp)
{
    StartBase();
    ASSERT_TRUE(frmSDK::instance()->OpenConnect());
    ASSERT_TRUE(Online());
    StartVote();
    // Key events of an object the host does not know, then of one it knows.
    EXPECT_EQ(base.say("event 4 42 7 0 1"), QStringLiteral("ok"));
    EXPECT_EQ(base.say("event 4 77 8 0 2"), QStringLiteral("ok"));
    EXPECT_EQ(base.say("press 7 3"), QStringLiteral("ok"));
    ASSERT_TRUE(PressesReach(1));
    EXPECT_EQ(Presses(), QStringList{"flow.ShowPress 7|1,3"});
    EXPECT_EQ(gBaseState, 1);
    EXPECT_TRUE(calls.filter(QStringLiteral("flow.BaseOnline 1|0")).isEmpty());
    EXPECT_TRUE(frmSDK::instance()->baseConnection()->LinkUp());
    EXPECT_TRUE(Boxes().boxes.empty());
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("丢弃无法识别的基站事件")), 1);
}

TEST_F(BaseLinkProcess, ABaseKilledMidVoteComesBackAndLaterPressesCount)
{
    StartBase();
    ASSERT_TRUE(frmSDK::instance()->OpenConnect());
    ASSERT_TRUE(Online());
    StartVote();
    for (int k = 1; k <= 10; ++k)
        ASSERT_EQ(base.say("press " + QByteArray::number(k) + " 1"), QStringLiteral("ok"));
    ASSERT_TRUE(PressesReach(10));

    base.kill();
    // The screens hear at once that the base is gone; nobody is stopped by a box.
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 0; }));
    EXPECT_EQ(calls.filter(QStringLiteral("flow.BaseOnline 1|0")).size(), 1);
    EXPECT_TRUE(frmSDK::instance()->baseConnection()->ReconnectPending());
    EXPECT_TRUE(gbKeyScanning);

    ASSERT_TRUE(base.restart());
    ASSERT_TRUE(Online());
    // The base runs the vote again without clearing what keypads had answered.
    ASSERT_TRUE(base.waitLine(QStringLiteral("scan vote started")).hasMatch());
    for (int k = 11; k <= 20; ++k)
        ASSERT_EQ(base.say("press " + QByteArray::number(k) + " 2"), QStringLiteral("ok"));
    ASSERT_TRUE(PressesReach(20));
    const QStringList presses = Presses();
    EXPECT_EQ(presses.size(), 20);
    EXPECT_EQ(presses.first(), QStringLiteral("flow.ShowPress 1|1,1"));
    EXPECT_EQ(presses.last(), QStringLiteral("flow.ShowPress 20|1,2"));
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_EQ(calls.filter(QStringLiteral("flow.BaseOnline 1|0")).size(), 1);
}

TEST_F(BaseLinkProcess, ABaseWithAnotherSecretIsReportedAsASecretMismatch)
{
    StartBase("another-secret-of-the-base-0123456");
    Boxes().clear();
    ASSERT_TRUE(frmSDK::instance()->OpenConnect());
    ASSERT_TRUE(WaitUntil([] { return !Boxes().boxes.empty(); }, BaseSimProcess::kLongWaitMs));
    const QString text = Boxes().boxes[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("连接密钥不一致"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("对方已断开连接"))) << text.toStdString();
    EXPECT_NE(gBaseState, 1);
    // The attempts to reopen it go to the log, not to more boxes.
    ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->baseConnection()->ReconnectAttempts() >= 2; },
                          BaseSimProcess::kLongWaitMs));
    EXPECT_EQ(Boxes().boxes.size(), 1u);
}

TEST_F(BaseLinkProcess, AConnectionThatNeverProvesItselfKeepsNobodyOut)
{
    StartBase();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, base.port());
    ASSERT_TRUE(idle.waitForConnected(10000));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(frmSDK::instance()->OpenConnect());
    ASSERT_TRUE(Online());
    EXPECT_LT(t.elapsed(), net::kHandshakeTimeoutMs);
    // The silent one is let go after its handshake time; the host's link stays.
    ASSERT_TRUE(base.waitLine(QStringLiteral("client gone: handshake timed out")).hasMatch());
    ASSERT_TRUE(WaitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 10000));
    StartVote();
    EXPECT_EQ(base.say("press 3 1"), QStringLiteral("ok"));
    ASSERT_TRUE(PressesReach(1));
}

} // namespace
} // namespace vt::test
