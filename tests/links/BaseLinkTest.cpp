// The TCP base link: framing, the shared-secret handshake and peer checks,
// with the simulated base served in this process.
#include "SdkTestSupport.h"
#include "common/TestSupport.h"
#include "core/IniFile.h"
#include "core/SysPar.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/FrameCodec.h"
#include "links/net/TcpBaseClient.h"
#include "links/net/TcpBaseServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

using namespace vt;
using namespace vt::net;
using vt::test::WaitUntil;

namespace
{
// 32 characters, used as the secret on both ends of the in-process link.
const QByteArray kSecret = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// Makes a four-byte big-endian length prefix with no body, for frames that only announce their
// size.
QByteArray rawLength(quint32 len)
{
    char b[4];
    qToBigEndian(len, b);
    return QByteArray(b, 4);
}
} // namespace

TEST(FrameCodecTest, RoundTripsSplitStreams)
{
    SdkEvent ev;
    ev.kind = SdkEventKind::KeyMonitorStatusSN;
    ev.target = SdkTarget::HardwareTest;
    ev.keyId = -3;
    ev.n[0] = 1;
    ev.n[3] = 99;
    ev.value = 3.55;
    ev.baseTag = QStringLiteral("1");
    ev.keySN = QStringLiteral("5A00000C");
    ev.text = QStringLiteral("1=1,2=0 张三");
    ev.keyTime = QStringLiteral("2026-12-12 10:00:00");
    SdkCommand cmd{
        SdkOp::Download, SdkTarget::Election, {"0", "1,2", "1", "1", QStringLiteral("李四")}, "blob"};

    // An event frame and a command frame are sent back to back, as one stream.
    const QByteArray stream =
        EncodeFrame(FrameType::Event, EncodeEvent(ev)) + EncodeFrame(FrameType::Command, EncodeCommand(cmd));
    // Fed one byte at a time, the reader still cuts the same two frames.
    FrameReader reader;
    QList<QList<QByteArray>> frames;
    QList<FrameType> types;
    // One appended byte can complete a frame, so next is drained in a loop until it stops
    // returning Frame.
    for (char c : stream) {
        reader.append(QByteArray(1, c));
        FrameType t;
        QList<QByteArray> f;
        while (reader.next(t, f) == FrameReader::Frame) {
            frames.append(f);
            types.append(t);
        }
    }
    // Exactly two frames come out, so no partial frame was cut early and none was lost.
    ASSERT_EQ(frames.size(), 2);
    SdkEvent back;
    ASSERT_TRUE(DecodeEvent(frames[0], back));
    EXPECT_EQ(types[0], FrameType::Event);
    EXPECT_EQ(back.kind, ev.kind);
    EXPECT_EQ(back.target, ev.target);
    EXPECT_EQ(back.keyId, -3);
    EXPECT_EQ(back.n[3], 99);
    EXPECT_DOUBLE_EQ(back.value, 3.55);
    EXPECT_EQ(back.text, ev.text);
    EXPECT_EQ(back.keyTime, ev.keyTime);
    SdkCommand cback;
    ASSERT_TRUE(DecodeCommand(frames[1], cback));
    EXPECT_EQ(cback.op, SdkOp::Download);
    EXPECT_EQ(cback.args, cmd.args);
    EXPECT_EQ(cback.blob, cmd.blob);
}

TEST(FrameCodecTest, RejectsBrokenAndOversizedFrames)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 limit;
        const char* why; // in the operator's words: a link's failure box and log show it
    };
    // A valid Hello frame: a four-byte length, then the type byte at index 4, then the fields.
    const QByteArray ok = EncodeFrame(FrameType::Hello, {"a", "bc"});
    QByteArray longField = ok;
    longField[4 + 3 + 3] = char(0x7f); // first field claims more bytes than the frame holds
    QByteArray badType = ok;
    // Index 4 is the type byte, and 9 is not a known frame type.
    badType[4] = char(9);
    QByteArray trailing = ok;
    // Raises the low byte of the big-endian length by one and adds one byte, so the frame is
    // complete by its length but holds a byte after its last field.
    trailing[3] = char(ok.size() - 4 + 1);
    trailing.append('x');
    const Case cases[] = {
        {"length past the limit", rawLength(kMaxFrameBytes + 1), kMaxFrameBytes, "数据帧过长"},
        {"handshake frame past its limit", rawLength(kMaxHandshakeFrameBytes + 1), kMaxHandshakeFrameBytes,
         "数据帧过长"},
        {"too short", rawLength(2) + "ab", kMaxFrameBytes, "数据帧过短"},
        {"field past the frame", longField, kMaxFrameBytes, "数据帧字段不完整"},
        {"unknown type", badType, kMaxFrameBytes, "数据帧类型未知"},
        {"trailing bytes", trailing, kMaxFrameBytes, "数据帧末尾有多余的字节"},
    };
    // A fresh reader for each case with its own limit, so one error cannot leak into the next
    // case.
    for (const Case& c : cases) {
        FrameReader r;
        r.setLimit(c.limit);
        r.append(c.bytes);
        FrameType t;
        QList<QByteArray> f;
        QString why;
        // The reason is returned through the optional pointer, and each one is checked word for
        // word.
        EXPECT_EQ(r.next(t, f, &why), FrameReader::Error) << c.name;
        EXPECT_EQ(why, QString::fromUtf8(c.why)) << c.name;
    }
    // Decoders refuse out-of-range kinds and non-numbers.
    SdkEvent ev;
    // Field 0 of an event is its kind: 200 is out of range, and field 2 must be a number.
    QList<QByteArray> f = EncodeEvent(ev);
    f[0] = "200";
    EXPECT_FALSE(DecodeEvent(f, ev));
    f = EncodeEvent(ev);
    f[2] = "x";
    EXPECT_FALSE(DecodeEvent(f, ev));
    SdkCommand cmd;
    // Op 99 is refused, and so is a command of two fields where three are expected.
    EXPECT_FALSE(DecodeCommand({"99", "0", ""}, cmd));
    EXPECT_FALSE(DecodeCommand({"0", "0"}, cmd));
}

TEST(FrameCodecTest, SameBytesComparesWhole)
{
    // Contents and lengths must both match; a common prefix is not enough.
    EXPECT_TRUE(SameBytes("abc", "abc"));
    EXPECT_FALSE(SameBytes("abc", "abd"));
    EXPECT_FALSE(SameBytes("abc", "ab"));
    // The proof depends on the key and on the role text, so a base cannot echo back a client's
    // proof.
    EXPECT_NE(Proof("k1", "client", "a", "b"), Proof("k2", "client", "a", "b"));
    EXPECT_NE(Proof("k1", "client", "a", "b"), Proof("k1", "base", "a", "b"));
}

namespace
{
// The server is held in a unique_ptr so a test can reset it and make the base vanish while the
// client is still connected.
struct TcpRig {
    SimBaseStation sim{20};
    std::unique_ptr<TcpBaseServer> server = std::make_unique<TcpBaseServer>(&sim, kSecret);
    BaseConnection conn;
    Vote vote;
    TcpRig()
    {
        // A step of 0 ms, so the simulated base answers without delay.
        sim.setStepMs(0);
        vote.Bind(&conn);
    }
    // Port 0 lets the system pick a free port, which tests then read back from server->port().
    bool listen() { return server->listen(QHostAddress::LocalHost, 0); }
};
} // namespace

TEST(TcpLinkTest, AnswersTravelOverTheAuthenticatedLink)
{
    TcpRig rig;
    ASSERT_TRUE(rig.listen());
    QSignalSpy online(&rig.conn, &BaseConnection::BaseOnLine);
    QSignalSpy keys(&rig.vote, &Vote::KeyStatus);
    rig.conn.SetIP(QStringLiteral("127.0.0.1"));
    rig.conn.SetPort(rig.server->port());
    rig.conn.SetLinkSecret(kSecret);
    // Open returns an empty text once the attempt starts; an error text means it never started.
    ASSERT_TRUE(rig.conn.Open(BaseConnection::Tcp, QStringLiteral("1")).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 1; }));
    // BaseOnLine carries two values, and the second is 1 for on line.
    EXPECT_EQ(online[0], (QList<QVariant>{1, 1}));
    rig.vote.SetKeyMode(0);
    rig.vote.Start();
    // The key press is sent only once the sim shows the vote owns the scan; an earlier press would
    // not reach Vote.
    ASSERT_TRUE(WaitUntil([&] { return rig.sim.scanOwner() == SdkTarget::Vote; }));
    // Pressing key 7 with answer "2" arrives as KeyStatus("1", 7, "2").
    rig.sim.pressKey(7, QStringLiteral("2"));
    ASSERT_TRUE(WaitUntil([&] { return keys.size() == 1; }));
    EXPECT_EQ(keys[0], (QList<QVariant>{"1", 7, "2"}));

    // The base going away is heard as off line with a message.
    QSignalSpy errors(&rig.conn, &BaseConnection::LinkError);
    // Deleting the server closes its socket, which brings one off-line signal (second value 0) and
    // exactly one LinkError.
    rig.server.reset();
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 2; }));
    EXPECT_EQ(online[1], (QList<QVariant>{1, 0}));
    EXPECT_EQ(errors.size(), 1);
}

TEST(TcpLinkTest, RefusesWrongSecretsAndBadAddresses)
{
    TcpRig rig;
    ASSERT_TRUE(rig.listen());
    QSignalSpy online(&rig.conn, &BaseConnection::BaseOnLine);
    QSignalSpy errors(&rig.conn, &BaseConnection::LinkError);
    rig.conn.SetPort(rig.server->port());

    // Neither a host name nor a missing secret starts a connection.
    rig.conn.SetIP(QStringLiteral("base.example"));
    rig.conn.SetLinkSecret(kSecret);
    EXPECT_FALSE(rig.conn.Open(BaseConnection::Tcp, QStringLiteral("1")).isEmpty());
    rig.conn.SetIP(QStringLiteral("127.0.0.1"));
    // An empty secret is refused at once as well; both refusals emit LinkError, and neither
    // message contains the real secret.
    rig.conn.SetLinkSecret({});
    EXPECT_FALSE(rig.conn.Open(BaseConnection::Tcp, QStringLiteral("1")).isEmpty());
    EXPECT_EQ(errors.size(), 2);
    for (const QList<QVariant>& e : errors)
        EXPECT_FALSE(e[0].toString().contains(QString::fromLatin1(kSecret)));

    // A wrong secret: the base never opens, the client hears it failed.
    rig.conn.SetLinkSecret("another-secret-of-enough-length");
    // A wrong secret still starts the attempt; the failure comes later as one off-line signal and
    // a third error, with the sim never opened.
    ASSERT_TRUE(rig.conn.Open(BaseConnection::Tcp, QStringLiteral("1")).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return online.size() == 1; }));
    EXPECT_EQ(online[0][1].toInt(), 0);
    EXPECT_EQ(errors.size(), 3);
    EXPECT_FALSE(rig.sim.isOpened());
    EXPECT_FALSE(rig.server->hasClient());
}

TEST(TcpLinkTest, BaseDropsClientsThatSkipOrFloodTheHandshake)
{
    TcpRig rig;
    ASSERT_TRUE(rig.listen());
    QSignalSpy gone(rig.server.get(), &TcpBaseServer::clientGone);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each raw socket breaks the handshake a different way, and for each the server must emit
    // clientGone without opening the sim.
    const Case cases[] = {
        {"command before proof",
         EncodeFrame(FrameType::Command, EncodeCommand({SdkOp::Open, SdkTarget::Connection, {"1"}, {}}))},
        {"oversized frame", rawLength(kMaxFrameBytes)},
        {"garbage proof", EncodeFrame(FrameType::Auth, {QByteArray(32, 'n'), QByteArray(32, 'p')})},
    };
    for (const Case& c : cases) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, rig.server->port());
        ASSERT_TRUE(s.waitForConnected(10000)) << c.name;
        s.write(c.bytes);
        // The count is read before waiting so each case needs its own new clientGone.
        const qsizetype before = gone.size();
        ASSERT_TRUE(WaitUntil([&] { return gone.size() > before; })) << c.name;
        EXPECT_FALSE(rig.sim.isOpened()) << c.name;
    }
}

TEST(BaseLinkSettingsTest, KeyFileIsMadeOnceAndKeptPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/BaseLink.key"));
    QString why;
    // The key file's folder does not exist yet; the call makes the file, and the secret is at
    // least 32 bytes.
    const QByteArray first = LoadOrCreateLinkSecret(path, &why);
    ASSERT_GE(first.size(), 32) << why.toStdString();
    // A second load returns the same secret instead of making a new one.
    EXPECT_EQ(LoadOrCreateLinkSecret(path), first);
    // Group and other users must not be able to read the key file.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    QFile shortKey(dir.filePath(QStringLiteral("short.key")));
    ASSERT_TRUE(shortKey.open(QIODevice::WriteOnly));
    shortKey.write("abc\n");
    shortKey.close();
    // A key that is too short gives an empty secret and a reason, rather than being used.
    EXPECT_TRUE(LoadOrCreateLinkSecret(shortKey.fileName(), &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

TEST(BaseLinkSettingsTest, PortAndKeyFileComeFromVoteIni)
{
    vt::test::TempApp app;
    BaseConnection conn;
    QString why;
    // Missing keys: the default port and the key file beside the settings.
    ASSERT_TRUE(ApplyBaseLinkSettings(conn, &why)) << why.toStdString();
    EXPECT_EQ(conn.Port(), BaseConnection::kDefaultPort);
    EXPECT_TRUE(QFile::exists(app.sysRes() + QStringLiteral("SysData/BaseLink.key")));

    ASSERT_TRUE(
        IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BasePort"), "7100"));
    ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, QStringLiteral("Connect"), QStringLiteral("BaseKeyFile"),
                               QStringLiteral("SysRes/SysData/Other.key")));
    // A relative BaseKeyFile is placed under the app folder, and a key file is made there.
    ASSERT_TRUE(ApplyBaseLinkSettings(conn, &why)) << why.toStdString();
    EXPECT_EQ(conn.Port(), 7100);
    EXPECT_TRUE(QFile::exists(app.sysRes() + QStringLiteral("SysData/Other.key")));
    // The secret never lands in Vote.ini.
    QFile ini(gSysPath.VoteIni);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The secret read from the key file must not appear anywhere in Vote.ini.
    EXPECT_FALSE(
        ini.readAll().contains(LoadOrCreateLinkSecret(app.sysRes() + QStringLiteral("SysData/Other.key"))));
}

TEST(ListDownloadTest, OverlongListsAreRefusedBeforeSending)
{
    vt::test::SdkRig rig(2);
    ASSERT_TRUE(rig.open());
    QVariantList rows;
    // The loop runs to kMaxDownloadRows inclusive, so the list has one row more than allowed.
    for (int i = 0; i <= kMaxDownloadRows; ++i)
        rows << QStringLiteral("name");
    EXPECT_FALSE(rig.election.DownloadList(QStringLiteral("1"), rows).isEmpty());
    // One row of one column too many (the row wrapped in a QVariant: a list
    // braced from a single list is a copy of it under some compilers).
    const QVariantList wide{QVariant(QVariantList(kMaxDownloadColumns + 1, QStringLiteral("x")))};
    EXPECT_FALSE(rig.batchVote.DownloadList(QStringLiteral("1"), wide).isEmpty());
    // With that extra row removed, exactly kMaxDownloadRows rows are taken.
    rows.removeLast();
    EXPECT_TRUE(rig.election.DownloadList(QStringLiteral("1"), rows).isEmpty());
}

// A failed or lost base link is told in Chinese; Qt's English wording of the
// socket error is kept for the log.
TEST(TcpLinkTest, SocketErrorsAreToldInChinese)
{
    vt::test::TempApp app;
    vt::test::Boxes().clear();
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QTcpServer dropper; // accepts and hangs up at once
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&dropper, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = dropper.nextPendingConnection())
            s->abort();
    });
    const struct {
        quint16 port;
        const char* expected;
    } cases[] = {{closedPort, "连接被拒绝"}, {dropper.serverPort(), "断开"}};
    for (const auto& c : cases) {
        // Each client is made without the host, so only onFailed reports the error.
        TcpBaseClient client(QHostAddress::LocalHost, c.port, kSecret);
        QString message;
        client.onFailed = [&](const QString& m) { message = m; };
        client.start();
        ASSERT_TRUE(WaitUntil([&] { return !message.isEmpty(); })) << c.expected;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        // No run of three or more Latin letters, so no English wording from the socket error
        // reaches the message.
        EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
            << message.toStdString();
    }
    // The client alone shows no message box for either failure.
    EXPECT_TRUE(vt::test::Boxes().boxes.empty());
    // Nor does Qt's English wording reach the log: the host logs the Chinese message.
    QFile log(gSysPath.ErrLog);
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    EXPECT_FALSE(logged.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("closed"), Qt::CaseInsensitive)) << logged.toStdString();
}
