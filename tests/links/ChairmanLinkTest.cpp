// The chairman-screen link of the device host: capture, JPEG, send, the
// once-a-second re-send at falling quality, and the acknowledgement.
#include "DeviceHostFixture.h"
#include "core/NoticeBox.h"
#include "core/mdlFile.h"
#include "core/mdlMain.h"
#include "links/ChairmanScreenLink.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace vt::test
{
namespace
{

const QByteArray kSecret = QByteArray(32, 'c');

class ChairmanLinkTest : public DeviceHostFixture
{
protected:
    void SetUp() override
    {
        DeviceHostFixture::SetUp();
        gSysPar.control = 1;
        gSysPar.ChairmanEnabled = true;
        gSysPar.ChairmanIP = QStringLiteral("127.0.0.1");
        gSysPar.SendPicQuality = 80;
        gbControlOpen = true;
        QFile key(ChairmanKeyFile());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(kSecret + '\n');
        key.close();
        // The chairman screen's end, as a test stands it up.
        chair.SetLinkSecret(kSecret);
        chair.SetAllowedPeer(QStringLiteral("127.0.0.1"));
        chair.SetPort(QStringLiteral("0"));
        chair.SetPictureFolder(pics.path());
        ASSERT_EQ(chair.Listen(), 0);
        gSysPar.ChairmanPort = QString::number(chair.ListenPort());
        vote.setObjectName(QStringLiteral("frmVote"));
        vote.resize(320, 240);
    }

    void TearDown() override
    {
        gVoteResultPicture = nullptr;
        DeviceHostFixture::TearDown();
    }

    bool connectHost()
    {
        QSignalSpy up(&chair, &SocketServer::ConnectState);
        host()->ConnChairmanScreen(true);
        return WaitUntil([&] { return host()->IsChairmanScreenConn() && up.size() == 1; });
    }

    QStringList logLines() const
    {
        QFile f(gSysPath.ErrLog);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                   : QStringList();
    }

    QStringList tempPictures() const
    {
        return QDir(gSysPath.Temp).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    }

    SocketServer chair;
    QTemporaryDir pics;
    QWidget vote;
};

TEST_F(ChairmanLinkTest, ResendLowersQualityUntilAcknowledged)
{
    ASSERT_TRUE(connectHost());
    frmSDK* h = host();
    QSignalSpy got(&chair, &SocketServer::ReceiveFile);
    RequestChairmanScreen(3, false);
    const QString pic = h->chairmanPicture();
    ASSERT_TRUE(pic.startsWith(gSysPath.Temp) && pic.endsWith(QStringLiteral(".jpg"))) << pic.toStdString();
    EXPECT_EQ(QImage(pic).size(), QSize(320, 240));
    EXPECT_TRUE(calls.contains(QStringLiteral("control.Preview 320|240")));
    EXPECT_TRUE(calls.contains(QStringLiteral("control.SendState 0")));
    EXPECT_TRUE(h->chairmanResendActive());
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0][1].toString(), pic);

    // Answers that are not this picture's acknowledgement change nothing.
    QSignalSpy answers(h->sckClient(), &SocketClient::ReceiveCmd);
    struct Answer {
        int mode, type;
        QString content;
    };
    const Answer wrong[] = {{3, 2, pic}, {2, 1, pic}, {3, 1, gSysPath.Temp + QStringLiteral("0000001.jpg")}};
    for (const Answer& a : wrong)
        chair.SendCmd(QStringLiteral("127.0.0.1"), a.mode, a.type, 0, a.content);
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 3; }));
    EXPECT_TRUE(h->chairmanResendActive());
    EXPECT_TRUE(QFile::exists(pic));

    // Unanswered: each tick sends again, first lowering the stored quality by 10 down to 30.
    const int qualities[] = {70, 60, 50, 40, 30};
    static_assert(std::size(qualities) == kMaxChairmanResends);
    for (int i = 0; i < kMaxChairmanResends; ++i) {
        h->tmrReSendChairmanScreen_Timer();
        EXPECT_EQ(gSysPar.SendPicQuality, qualities[i]) << i;
        ASSERT_TRUE(WaitUntil([&] { return got.size() == i + 2; })) << i;
        EXPECT_EQ(got[i + 1][1].toString(), pic);
    }
    EXPECT_EQ(ChairmanJpegQuality(), 40);
    // Then no more: a screen that takes pictures and never answers is not sent
    // one a second for ever; the log says so once.
    h->tmrReSendChairmanScreen_Timer();
    h->tmrReSendChairmanScreen_Timer();
    QTest::qWait(200);
    EXPECT_EQ(got.size(), kMaxChairmanResends + 1);
    EXPECT_FALSE(h->chairmanResendActive());
    EXPECT_EQ(logLines().filter(QStringLiteral("主席屏没有确认收到图片")).size(), 1);
    EXPECT_TRUE(QFile::exists(pic));

    // A late acknowledgement still ends the sending.
    calls.clear();
    chair.SendCmd(QStringLiteral("127.0.0.1"), 3, 1, 7, pic);
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 4; }));
    EXPECT_FALSE(h->chairmanResendActive());
    EXPECT_FALSE(QFile::exists(pic));
    EXPECT_EQ(calls, QStringList{QStringLiteral("control.SendState 1")});
    // The lowered quality stays for the run and is never written back.
    EXPECT_EQ(gSysPar.SendPicQuality, 30);
}

TEST_F(ChairmanLinkTest, QualityStopsAtItsFloorAndOnlyWhileTheConsoleIsOpen)
{
    struct Case {
        int start;
        bool consoleOpen;
        std::vector<int> after;
    };
    const Case cases[] = {
        {35, true, {25, 25}},
        {80, false, {80}},
    };
    ASSERT_TRUE(connectHost());
    frmSDK* h = host();
    for (const Case& c : cases) {
        gSysPar.SendPicQuality = int16_t(c.start);
        gbControlOpen = true;
        RequestChairmanScreen(3, false);
        ASSERT_TRUE(h->chairmanResendActive()) << c.start;
        gbControlOpen = c.consoleOpen;
        for (int q : c.after) {
            h->tmrReSendChairmanScreen_Timer();
            EXPECT_EQ(gSysPar.SendPicQuality, q) << c.start;
        }
        // A closed console ends the re-sending; an open one keeps it going.
        EXPECT_EQ(h->chairmanResendActive(), c.consoleOpen) << c.start;
    }
}

TEST_F(ChairmanLinkTest, CapturesOnlyWhatTheModeAndCodeAllow)
{
    gVoteResultPicture = [] {
        QImage img(100, 50, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img;
    };
    struct Case {
        const char* name;
        int control;
        bool enabled;
        int code;
        bool result;
        QString preview; // empty: none
        bool written;
    };
    const Case cases[] = {
        {"vote screen", 1, true, 3, false, QStringLiteral("320|240"), true},
        {"result picture", 1, true, 0, true, QStringLiteral("100|50"), true},
        {"single-screen mode", 0, true, 3, false, QString(), false},
        {"link off: preview only", 1, false, 3, false, QStringLiteral("320|240"), false},
        {"unknown code", 1, true, 5, false, QString(), false},
        {"screen not loaded", 1, true, 8, false, QString(), false},
    };
    for (const Case& c : cases) {
        calls.clear();
        QDir(gSysPath.Temp).removeRecursively();
        gSysPar.control = int16_t(c.control);
        gSysPar.ChairmanEnabled = c.enabled;
        host();
        RequestChairmanScreen(c.code, c.result);
        const QStringList previews = calls.filter(QStringLiteral("control.Preview"));
        EXPECT_EQ(previews.size(), c.preview.isEmpty() ? 0 : 1) << c.name;
        if (!c.preview.isEmpty() && !previews.isEmpty()) {
            EXPECT_EQ(previews[0], QStringLiteral("control.Preview ") + c.preview) << c.name;
        }
        EXPECT_EQ(tempPictures().size(), c.written ? 1 : 0) << c.name;
    }
}

// A picture sent to the chairman screen carries the program's mark inside,
// also when saved again at a lower quality: the next start takes it out of
// the temporary folder. A picture of the same kind of name without the
// mark (a user's, named by a date) stays there.
TEST_F(ChairmanLinkTest, PicturesLeftUnansweredGoAtTheNextStartAndOnlyThey)
{
    frmSDK* h = host();
    RequestChairmanScreen(3, false);
    const QString pic = h->chairmanPicture();
    ASSERT_TRUE(QFile::exists(pic)) << pic.toStdString();
    EXPECT_TRUE(IsChairmanPicture(pic));
    // The tick saves it again, at a lower quality.
    h->tmrReSendChairmanScreen_Timer();
    EXPECT_EQ(gSysPar.SendPicQuality, 70);
    EXPECT_TRUE(IsChairmanPicture(pic));
    const QString users = gSysPath.Temp + QStringLiteral("20241201.jpg");
    QImage own(320, 240, QImage::Format_RGB32);
    own.fill(Qt::white);
    ASSERT_TRUE(own.save(users, "JPEG"));
    EXPECT_FALSE(IsChairmanPicture(users));

    KillFolderFiles(gSysPath.Temp); // what the next start does

    EXPECT_EQ(tempPictures(), QStringList{QStringLiteral("20241201.jpg")});
}

TEST_F(ChairmanLinkTest, NewerPictureReplacesAnUnansweredOne)
{
    ASSERT_TRUE(connectHost());
    frmSDK* h = host();
    RequestChairmanScreen(3, false);
    const QString first = h->chairmanPicture();
    ASSERT_TRUE(WaitUntil([&] { return ChairmanPicName(gSysPath.Temp) != first; }));
    RequestChairmanScreen(3, false);
    const QString second = h->chairmanPicture();
    ASSERT_NE(first, second);
    EXPECT_FALSE(QFile::exists(first));
    QSignalSpy answers(h->sckClient(), &SocketClient::ReceiveCmd);
    chair.SendCmd(QStringLiteral("127.0.0.1"), 3, 1, 0, first);
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 1; }));
    EXPECT_TRUE(h->chairmanResendActive());
    EXPECT_TRUE(QFile::exists(second));
}

// The link comes back by itself after a drop, as the other links do; a
// chairman screen that holds another key is shown on the console and logged
// once, naming the key file, and a key put right is taken at the next try.
TEST_F(ChairmanLinkTest, LinkHealsByItselfAndTellsAWrongKey)
{
    ASSERT_TRUE(connectHost());
    frmSDK* h = host();
    const QString port = gSysPar.ChairmanPort;
    // The chairman screen goes away, and comes back on its port.
    chair.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !h->IsChairmanScreenConn(); }));
    EXPECT_TRUE(h->chairmanReconnectPending());
    chair.SetPort(port);
    ASSERT_EQ(chair.Listen(), 0);
    ASSERT_TRUE(WaitUntil([&] { return h->IsChairmanScreenConn(); }, 10000));
    EXPECT_EQ(logLines().filter(QStringLiteral("主席屏连接已断开: 127.0.0.1:") + port).size(), 1);
    EXPECT_EQ(logLines().filter(QStringLiteral("主席屏已连接")).size(), 1);

    // Now it holds another key: every try is refused, and said once.
    calls.clear();
    chair.Stop();
    chair.SetLinkSecret(QByteArray(32, 'x'));
    ASSERT_EQ(chair.Listen(), 0);
    const QString refused = QStringLiteral("control.ConnectState %1").arg(kChairmanKeyRefused);
    for (int i = 1; i <= 3; ++i) {
        h->tmrReconnectChairman_Timer();
        ASSERT_TRUE(WaitUntil([&] { return calls.filter(refused).size() == i; })) << i;
    }
    const QStringList told = logLines().filter(QStringLiteral("主席屏连接密钥不一致"));
    ASSERT_EQ(told.size(), 1) << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(ChairmanKeyFile())));
    EXPECT_TRUE(h->chairmanReconnectPending());

    // The key put right is read at the next try.
    QFile key(ChairmanKeyFile());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(QByteArray(32, 'x') + '\n');
    key.close();
    h->tmrReconnectChairman_Timer();
    ASSERT_TRUE(WaitUntil([&] { return h->IsChairmanScreenConn(); }));
    EXPECT_TRUE(calls.contains(QStringLiteral("control.ConnectState 1")));

    // A console that closed does not bring the link back; its next opening asks anew.
    gbControlOpen = false;
    chair.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !h->IsChairmanScreenConn(); }));
    ASSERT_EQ(chair.Listen(), 0);
    h->tmrReconnectChairman_Timer();
    QTest::qWait(200);
    EXPECT_FALSE(h->IsChairmanScreenConn());
}

// The console's handlers of the link's events run while the link goes on
// handing over what comes next: a box they raise is a notice, never one that
// runs a loop of its own inside the handler.
TEST_F(ChairmanLinkTest, ABoxRaisedByALinkEventIsANotice)
{
    NoticeRecorder recorder;
    const std::vector<QString>& notices = recorder.texts;
    gControlReceiver.ConnectState = [](int32_t s) { MsgBox(QStringLiteral("连接 %1").arg(s)); };
    gControlReceiver.SetSendChairmanScreenState = [](int32_t s) { MsgBox(QStringLiteral("发送 %1").arg(s)); };
    ASSERT_TRUE(connectHost());
    frmSDK* h = host();
    RequestChairmanScreen(3, false);
    const QString pic = h->chairmanPicture();
    QSignalSpy answers(h->sckClient(), &SocketClient::ReceiveCmd);
    chair.SendCmd(QStringLiteral("127.0.0.1"), 3, 1, 0, pic);
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 1; }));
    // The console's own send is no link event: its box stays a box.
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("连接 1"), QStringLiteral("发送 1")}));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("发送 0"));
}

TEST(ChairmanUseTest, BackupMachineNeverUsesIt)
{
    struct Case {
        bool enabled, backup;
        int mode;
        bool use;
    };
    const Case cases[] = {
        {true, false, 1, true}, {true, true, 0, true}, {true, true, 1, false}, {false, false, 0, false},
    };
    for (const Case& c : cases) {
        gSysPar = SysParType{};
        gSysPar.ChairmanEnabled = c.enabled;
        gSysPar.BackupEnabled = c.backup;
        gSysPar.OperateMode = c.mode;
        EXPECT_EQ(IsUseChairmanScreen(), c.use) << c.enabled << c.backup << c.mode;
    }
    gSysPar = SysParType{};
}

} // namespace
} // namespace vt::test
