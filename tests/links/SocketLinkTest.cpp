// The socket client and server objects over loopback: handshake, peer
// checks, messages, offered files, pictures, and the limits on what a peer
// may send.
#include "SdkTestSupport.h"
#include "core/mdlFile.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "links/net/SocketSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

namespace vt::test
{
namespace
{

using namespace net;

const QByteArray kSecret = QByteArray(32, 'k');

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SocketLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server.SetLinkSecret(kSecret);
        server.SetAllowedPeer(QStringLiteral("127.0.0.1"));
        server.SetPort(QStringLiteral("0"));
        server.SetPictureFolder(dir.filePath(QStringLiteral("pics")));
        ASSERT_EQ(server.Listen(), 0);
        client.SetLinkSecret(kSecret);
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(QString::number(server.ListenPort()));
    }

    bool connectClient()
    {
        QSignalSpy state(&server, &SocketServer::ConnectState);
        client.Connect();
        // Other peers of a test may come and go meanwhile; ours is the one that comes up.
        return WaitUntil([&] {
            return client.Connected() &&
                   std::any_of(state.begin(), state.end(), [](const QList<QVariant>& s) { return s[1].toInt() == 1; });
        });
    }

    // A raw connection that has passed the handshake and seals what it sends,
    // to send what our client never would.
    struct RawPeer {
        std::unique_ptr<QTcpSocket> sock;
        FrameSeal seal;
        void send(FrameType type, const QList<QByteArray>& fields)
        {
            sock->write(EncodeFrame(FrameType::Sealed, {seal.seal(EncodeFrame(type, fields))}));
        }
    };
    std::unique_ptr<RawPeer> rawAuthed()
    {
        auto p = std::make_unique<RawPeer>();
        p->sock = std::make_unique<QTcpSocket>();
        QTcpSocket* s = p->sock.get();
        s->connectToHost(QHostAddress::LocalHost, server.ListenPort());
        FrameReader r;
        r.setTypes(FrameType::Hello, FrameType::Sealed);
        FrameType t;
        QList<QByteArray> f;
        auto nextFrame = [&] {
            return WaitUntil([&] {
                if (s->bytesAvailable())
                    r.append(s->readAll());
                return r.next(t, f) == FrameReader::Frame;
            });
        };
        if (!nextFrame() || t != FrameType::Hello)
            return nullptr;
        const QByteArray nonce = MakeNonce();
        const QByteArray header = p->seal.startSending(SealKey(kSecret, kSocketProtocolTag, nonce, f[1], true));
        s->write(EncodeFrame(FrameType::Auth, {nonce, Proof(kSecret, "dial", f[1], nonce, kSocketProtocolTag), header}));
        if (!nextFrame() || t != FrameType::Welcome)
            return nullptr;
        return p;
    }

    QTemporaryDir dir;
    SocketServer server;
    SocketClient client;
};

TEST_F(SocketLinkTest, MessagesGoBothWaysWhole)
{
    ASSERT_TRUE(connectClient());
    QSignalSpy atServer(&server, &SocketServer::ReceiveCmd);
    QSignalSpy atClient(&client, &SocketClient::ReceiveCmd);
    const QString content = QStringLiteral("设置|a*b\n第二行");
    EXPECT_EQ(client.SendCmd(0, 7, -3, content), 0);
    ASSERT_TRUE(WaitUntil([&] { return atServer.size() == 1; }));
    EXPECT_EQ(atServer[0][0].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(atServer[0][1].toInt(), 0);
    EXPECT_EQ(atServer[0][2].toInt(), 7);
    EXPECT_EQ(atServer[0][3].toInt(), -3);
    EXPECT_EQ(atServer[0][4].toString(), content);

    EXPECT_EQ(server.SendCmd(QStringLiteral("127.0.0.1"), 4, 2, 0, QString()), 0);
    ASSERT_TRUE(WaitUntil([&] { return atClient.size() == 1; }));
    EXPECT_EQ(atClient[0][0].toInt(), 4);
    EXPECT_EQ(atClient[0][1].toInt(), 2);
    EXPECT_EQ(atClient[0][2].toInt(), 0);
    EXPECT_TRUE(atClient[0][3].toString().isEmpty());
    // No client of that address: nothing to send to.
    EXPECT_LT(server.SendCmd(QStringLiteral("10.1.1.1"), 4, 2, 0, QString()), 0);

    QSignalSpy down(&server, &SocketServer::ConnectState);
    QSignalSpy clientDown(&client, &SocketClient::ConnectState);
    client.Close();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(clientDown.size(), 1);
    EXPECT_EQ(clientDown[0][0].toInt(), 0);
    ASSERT_TRUE(WaitUntil([&] { return down.size() == 1; }));
    EXPECT_EQ(down[0][1].toInt(), 0);
    EXPECT_EQ(client.SendCmd(0, 0, 0, QString()), SocketClient::NotConnected);
}

TEST_F(SocketLinkTest, OfferedFileArrivesWholeWithItsTime)
{
    ASSERT_TRUE(connectClient());
    // Larger than one chunk, so it comes in pieces.
    QByteArray bytes(int(kSocketChunkBytes) * 2 + 123, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31);
    const QString src = dir.filePath(QStringLiteral("MeetVote.qmf"));
    ASSERT_TRUE(WriteFile(src, bytes));
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-03-01 08:30:15"), Qt::ISODate);
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString dest = dir.filePath(QStringLiteral("in/MeetVote.qmf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dest).absolutePath()));
    ASSERT_TRUE(WriteFile(dest, "old copy"));

    QSignalSpy offers(&server, &SocketServer::ReceiveCmd);
    QSignalSpy received(&server, &SocketServer::ReceiveFile);
    EXPECT_EQ(client.SendFile(src, QStringLiteral("1"), 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return offers.size() == 1; }));
    EXPECT_EQ(offers[0][1].toInt(), 2);
    EXPECT_EQ(offers[0][3].toInt(), 2);
    const QStringList parts = offers[0][4].toString().split(QLatin1Char('*'));
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], src);
    EXPECT_EQ(parts[1].toLongLong(), bytes.size());
    EXPECT_EQ(parts[3], QStringLiteral("2026-03-01 08:30:15"));
    EXPECT_EQ(parts[3].at(4), QLatin1Char('-'));
    EXPECT_EQ(parts[4], QStringLiteral("1"));
    // Until it is accepted the old file stays as it was.
    EXPECT_EQ(ReadFile(dest), QByteArray("old copy"));
    // A name never offered cannot be asked for.
    EXPECT_LT(server.AcceptFile(QStringLiteral("127.0.0.1"), QStringLiteral("/etc/passwd"), 1, dest, parts[2],
                                parts[3]),
              0);

    ASSERT_EQ(server.AcceptFile(QStringLiteral("127.0.0.1"), parts[0], parts[1].toLongLong(), dest, parts[2],
                                parts[3]),
              0);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0][1].toString(), src);
    EXPECT_EQ(received[0][2].toInt(), 1);
    EXPECT_EQ(ReadFile(dest), bytes);
    EXPECT_EQ(QFileInfo(dest).lastModified(), when);
    // Missing files are not offered.
    EXPECT_EQ(client.SendFile(dir.filePath(QStringLiteral("none.mdb")), QStringLiteral("0"), 0),
              SocketClient::NoFile);
}

TEST_F(SocketLinkTest, PeersThatMayNotConnectAreRefused)
{
    struct Case {
        const char* name;
        QByteArray clientSecret;
        QString host;
        QString allowed;
    };
    const Case cases[] = {
        {"wrong secret", QByteArray(32, 'x'), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")},
        {"peer not the configured address", kSecret, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")},
        {"host name, not a literal address", kSecret, QStringLiteral("localhost"), QStringLiteral("127.0.0.1")},
        {"no secret", QByteArray(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")},
    };
    for (const Case& c : cases) {
        server.SetAllowedPeer(c.allowed);
        SocketClient other;
        other.SetLinkSecret(c.clientSecret);
        other.SetHost(c.host);
        other.SetPort(QString::number(server.ListenPort()));
        QSignalSpy clientState(&other, &SocketClient::ConnectState);
        QSignalSpy serverState(&server, &SocketServer::ConnectState);
        QSignalSpy messages(&server, &SocketServer::ReceiveCmd);
        other.Connect();
        ASSERT_TRUE(WaitUntil([&] { return clientState.size() == 1; })) << c.name;
        EXPECT_EQ(clientState[0][0].toInt(), 0) << c.name;
        EXPECT_FALSE(other.Connected()) << c.name;
        EXPECT_EQ(other.SendCmd(0, 0, 0, QStringLiteral("x")), SocketClient::NotConnected) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(serverState.size(), 0) << c.name;
        EXPECT_EQ(messages.size(), 0) << c.name;
    }
    // A server with no configured peer does not listen at all.
    SocketServer open;
    open.SetLinkSecret(kSecret);
    open.SetPort(QStringLiteral("0"));
    EXPECT_LT(open.Listen(), 0);
}

TEST_F(SocketLinkTest, OversizedOrOverlongDataEndsTheConnection)
{
    // A length past the frame limit, after a proper handshake.
    {
        QSignalSpy state(&server, &SocketServer::ConnectState);
        auto raw = rawAuthed();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 1; }));
        char len[4];
        qToBigEndian<quint32>(kMaxFrameBytes + 1, len);
        raw->sock->write(len, 4);
        raw->sock->write(QByteArray(64, 'z'));
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 2; }));
        EXPECT_EQ(state[1][1].toInt(), 0);
    }
    // More data than the offer said: the file is dropped and the old one stays.
    {
        const QString dest = dir.filePath(QStringLiteral("keep.mdb"));
        ASSERT_TRUE(WriteFile(dest, "keep me"));
        QSignalSpy offers(&server, &SocketServer::ReceiveCmd);
        QSignalSpy received(&server, &SocketServer::ReceiveFile);
        auto raw = rawAuthed();
        ASSERT_TRUE(raw);
        raw->send(FrameType::FileOffer, {"a.mdb", "4", "0", "2026-01-01 00:00:00", "0"});
        ASSERT_TRUE(WaitUntil([&] { return offers.size() == 1; }));
        ASSERT_EQ(server.AcceptFile(QStringLiteral("127.0.0.1"), QStringLiteral("a.mdb"), 4, dest, {}, {}), 0);
        raw->send(FrameType::FileData, {"a.mdb", "too long"});
        raw->send(FrameType::FileEnd, {"a.mdb"});
        ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }));
        EXPECT_EQ(received[0][2].toInt(), 0);
        EXPECT_EQ(ReadFile(dest), QByteArray("keep me"));
        // An offer past the file limit is not even shown.
        auto again = rawAuthed();
        ASSERT_TRUE(again);
        again->send(FrameType::FileOffer, {"b.mdb", QByteArray::number(kMaxSocketFileBytes + 1), "0",
                                                        "2026-01-01 00:00:00", "0"});
        again->send(FrameType::Message, {"9", "9", "9", "after"});
        ASSERT_TRUE(WaitUntil([&] { return offers.size() == 2; }));
        EXPECT_EQ(offers[1][1].toInt(), 9);
    }
    // The client refuses to send a picture larger than one frame.
    ASSERT_TRUE(connectClient());
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(WriteFile(big, QByteArray(int(kMaxFrameBytes), 'p')));
    EXPECT_EQ(client.SendPicture(big, 0), SocketClient::TooLarge);
}

TEST_F(SocketLinkTest, ReceivedPictureNamesStayInTheirFolder)
{
    ASSERT_TRUE(connectClient());
    const QString pics = dir.filePath(QStringLiteral("pics"));
    struct Case {
        QString offered;
        QString stored; // empty: refused
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/SysRes/Temp/1230455.jpg"), QStringLiteral("1230455.jpg")},
        {QStringLiteral("C:\\Vote\\SysRes\\Temp\\a.jpg"), QStringLiteral("a.jpg")},
        {QStringLiteral("../../evil.jpg"), QStringLiteral("evil.jpg")},
        {QStringLiteral("..\\..\\win.jpg"), QStringLiteral("win.jpg")},
        {QStringLiteral("/etc/.."), QString()},
        {QStringLiteral("dir/"), QString()},
        // Qt takes a name that starts with ":" for a resource path, and a
        // folder's filePath() would hand it on unjoined.
        {QStringLiteral(":evil.jpg"), QString()},
        {QStringLiteral("C:\\Vote\\:x.jpg"), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfinedFileName(c.offered), c.stored) << c.offered.toStdString();
        const QString src = dir.filePath(QStringLiteral("src.jpg"));
        ASSERT_TRUE(WriteFile(src, c.offered.toUtf8()));
        // The client sends its own path; a raw peer may send any name.
        auto raw = rawAuthed();
        ASSERT_TRUE(raw);
        QSignalSpy received(&server, &SocketServer::ReceiveFile);
        raw->send(FrameType::Picture, {c.offered.toUtf8(), c.offered.toUtf8()});
        ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; })) << c.offered.toStdString();
        EXPECT_EQ(received[0][1].toString(), c.offered);
        EXPECT_EQ(received[0][2].toInt(), c.stored.isEmpty() ? 0 : 1) << c.offered.toStdString();
        if (!c.stored.isEmpty())
            EXPECT_EQ(ReadFile(pics + QLatin1Char('/') + c.stored), c.offered.toUtf8());
    }
    // Nothing was written outside the picture folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/:evil.jpg")));
    EXPECT_EQ(QDir(pics).entryList(QDir::Files).size(), 4);
    // Our client's own pictures arrive the same way.
    QSignalSpy received(&server, &SocketServer::ReceiveFile);
    const QString own = dir.filePath(QStringLiteral("0930121.jpg"));
    ASSERT_TRUE(WriteFile(own, "jpeg"));
    EXPECT_EQ(client.SendPicture(own, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(ReadFile(pics + QStringLiteral("/0930121.jpg")), QByteArray("jpeg"));
}

TEST_F(SocketLinkTest, FramesThatDoNotOpenEndTheSessionUnapplied)
{
    // What a peer on the path could do after a proper handshake: replay a frame,
    // flip a bit, send a frame out of order or in the clear.
    enum Attack { Replay, Flipped, Reordered, Clear };
    for (Attack a : {Replay, Flipped, Reordered, Clear}) {
        QSignalSpy state(&server, &SocketServer::ConnectState);
        QSignalSpy got(&server, &SocketServer::ReceiveCmd);
        auto raw = rawAuthed();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 1; }));
        const QList<QByteArray> msg{"4", "1", "2", "first"};
        const QByteArray first = EncodeFrame(FrameType::Sealed, {raw->seal.seal(EncodeFrame(FrameType::Message, msg))});
        const QByteArray second =
            EncodeFrame(FrameType::Sealed, {raw->seal.seal(EncodeFrame(FrameType::Message, {"4", "1", "2", "second"}))});
        switch (a) {
        case Replay:
            raw->sock->write(first + first);
            break;
        case Flipped: {
            QByteArray bad = first;
            bad[bad.size() - 3] = char(bad[bad.size() - 3] ^ 0x01);
            raw->sock->write(bad);
            break;
        }
        case Reordered:
            raw->sock->write(second + first);
            break;
        case Clear:
            raw->sock->write(EncodeFrame(FrameType::Message, msg));
            break;
        }
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 2; })) << int(a);
        EXPECT_EQ(state[1][1].toInt(), 0);
        // A replay applies the first copy only; the others apply nothing at all.
        ASSERT_EQ(got.size(), a == Replay ? 1 : 0) << int(a);
    }
    // The sealed bytes do not carry the text they seal.
    FrameSeal seal;
    const QByteArray key = SealKey(kSecret, kSocketProtocolTag, MakeNonce(), MakeNonce(), true);
    seal.startSending(key);
    EXPECT_FALSE(seal.seal("SysDB.mdb password hash").contains("SysDB"));
}

} // namespace
} // namespace vt::test
