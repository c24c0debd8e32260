// The socket client and server objects over loopback: handshake, peer
// checks, messages, offered files, pictures, and the limits on what a peer
// may send.
#include "SdkTestSupport.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/ErrLogRepeats.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "links/net/SocketSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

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

    // The peer takes every file offered in its handler, as the backup machine
    // does, to the place `place` gives for the offered path, and writes down in
    // `seen` each message and, with `offers`, each offer by its name, in order.
    void takeEveryOffer(QStringList& seen, std::function<QString(const QString&)> place, bool offers)
    {
        QObject::connect(&server, &SocketServer::ReceiveCmd, &server,
                         [this, &seen, place, offers](const QString& ip, int m, int, int s, const QString& c) {
                             if (m != 2 || s != 2) {
                                 seen << QStringLiteral("message ") + c;
                                 return;
                             }
                             const QStringList p = c.split(QLatin1Char('*'));
                             if (offers)
                                 seen << QStringLiteral("offer ") + QFileInfo(p[0]).fileName();
                             EXPECT_EQ(server.AcceptFile(ip, p[0], p[1].toLongLong(), place(p[0]), p[2], p[3]), 0);
                         });
    }

    // A raw connection that has passed the handshake and seals what it sends,
    // to send what our client never would.
    struct RawPeer {
        std::unique_ptr<QTcpSocket> sock;
        FrameSeal seal;
        FrameSeal in;
        FrameReader reader;
        void send(FrameType type, const QList<QByteArray>& fields)
        {
            sock->write(EncodeFrame(FrameType::Sealed, {seal.seal(EncodeFrame(type, fields))}));
        }
        // The next frame the server sends, opened; false when none comes.
        bool receive(FrameType& type, QList<QByteArray>& fields)
        {
            FrameType outer;
            QList<QByteArray> sealed;
            if (!WaitUntil([&] {
                    if (sock->bytesAvailable())
                        reader.append(sock->readAll());
                    return reader.next(outer, sealed) == FrameReader::Frame;
                }))
                return false;
            const auto plain = in.open(sealed.value(0));
            FrameReader inner;
            inner.setTypes(FrameType::Command, FrameType::FileRefuse);
            inner.append(plain.value_or(QByteArray()));
            return plain && inner.next(type, fields) == FrameReader::Frame;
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
        const QByteArray helloNonce = f[1];
        const QByteArray header = p->seal.startSending(SealKey(kSecret, kSocketProtocolTag, nonce, f[1], true));
        s->write(EncodeFrame(FrameType::Auth, {nonce, Proof(kSecret, "dial", f[1], nonce, kSocketProtocolTag), header}));
        if (!nextFrame() || t != FrameType::Welcome)
            return nullptr;
        p->in.startReceiving(SealKey(kSecret, kSocketProtocolTag, nonce, helloNonce, false), f[1]);
        p->reader.setTypes(FrameType::Sealed, FrameType::Sealed);
        p->reader.append(s->readAll());
        return p;
    }

    // The far end of a client of ours, as a peer holding the key runs it: it
    // sends whatever it likes, and may stop reading.
    struct FarEnd {
        QTcpServer listener;
        QTcpSocket* sock = nullptr;
        QPointer<SocketSession> session;
        // Takes nothing more from the connection: what our end sends waits.
        void stopReading()
        {
            sock->setReadBufferSize(1);
            sock->blockSignals(true);
        }
    };
    std::unique_ptr<FarEnd> farEnd(SocketClient& c, quint16 port = 0, const LinkProtocol& protocol = kSocketLink)
    {
        auto far = std::make_unique<FarEnd>();
        if (!far->listener.listen(QHostAddress::LocalHost, port))
            return nullptr;
        FarEnd* f = far.get();
        QObject::connect(&f->listener, &QTcpServer::newConnection, &f->listener, [f, protocol] {
            f->sock = f->listener.nextPendingConnection();
            f->session = new SocketSession(f->sock, SocketSession::Acceptor, kSecret, protocol, &f->listener);
            f->session->logSocketErrors = false;
            f->session->start();
        });
        c.SetLinkSecret(kSecret);
        c.SetHost(QStringLiteral("127.0.0.1"));
        c.SetPort(QString::number(f->listener.serverPort()));
        c.Connect();
        if (!WaitUntil([&] { return c.Connected() && f->session && f->session->isReady(); }))
            return nullptr;
        return far;
    }
    static QTcpSocket* socketOf(QObject& o) { return o.findChild<QTcpSocket*>(); }

    // The log's lines; the log goes to the test's folder while the fixture lives.
    QStringList logLines() const
    {
        return QString::fromUtf8(ReadFile(gSysPath.ErrLog)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    bool logHas(const QString& part) const
    {
        return logLines().filter(part).size() > 0;
    }
    struct LogHere {
        QString before = gSysPath.ErrLog;
        explicit LogHere(const QString& file) { gSysPath.ErrLog = file; }
        ~LogHere()
        {
            gSysPath.ErrLog = before;
            Clock::useReal();
        }
    };
    // The server's sessions, to run their timer methods by hand.
    std::vector<SocketSession*> sessions()
    {
        std::vector<SocketSession*> out;
        for (QObject* o : server.children())
            if (auto* ss = dynamic_cast<SocketSession*>(o))
                out.push_back(ss);
        return out;
    }

    QTemporaryDir dir;
    LogHere logHere{dir.filePath(QStringLiteral("System.elg"))};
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

// A message sent after a file offer reaches the peer's owner at once, also
// while the file's parts go out; a picture or another offer of the same file
// reaches it after that file has come, whether it was sent before the peer
// accepted the file or while its parts went out.
TEST_F(SocketLinkTest, MessagesReachThePeerAtOnceAndPicturesAndOffersAfterTheFileAhead)
{
    // The peer takes every offer in its handler, as the backup machine does,
    // each to a place of its own, and writes down what it sees in order.
    QStringList seen;
    int accepted = 0;
    takeEveryOffer(
        seen,
        [&](const QString& offered) {
            return dir.filePath(QStringLiteral("in/%1-%2").arg(++accepted).arg(QFileInfo(offered).fileName()));
        },
        true);
    QObject::connect(&server, &SocketServer::ReceiveFile, &server, [&](const QString&, const QString& name, int state) {
        seen << QStringLiteral("end %1 %2").arg(QFileInfo(name).fileName()).arg(state);
    });
    ASSERT_TRUE(connectClient());
    // Many parts long, so that much of it is still to go when the client sends more.
    QByteArray bytes(6 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString meet = dir.filePath(QStringLiteral("Meet.QMF"));
    const QString pic = dir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(WriteFile(meet, bytes));
    ASSERT_TRUE(WriteFile(pic, "picture"));
    const QString offer = QStringLiteral("offer Meet.QMF"), came = QStringLiteral("end Meet.QMF 1");
    struct Case {
        const char* name;
        bool whileParts; // sent at the first part, else at once after the offer
        std::function<void()> send;
        QStringList expected;
    };
    const Case cases[] = {
        {"a result right after the offer",
         false,
         [&] { EXPECT_EQ(client.SendCmd(4, 2, 2, "result"), 0); },
         {offer, "message result", came}},
        {"a result while the parts go out",
         true,
         [&] { EXPECT_EQ(client.SendCmd(4, 2, 2, "result"), 0); },
         {offer, "message result", came}},
        {"a picture while the parts go out",
         true,
         [&] { EXPECT_EQ(client.SendPicture(pic, 0), 0); },
         {offer, came, "end p.jpg 1"}},
        {"the same file again right after the offer, then a message",
         false,
         [&] {
             EXPECT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
             EXPECT_EQ(client.SendCmd(4, 0, 0, "state"), 0);
         },
         {offer, "message state", came, offer, came}},
        {"the same file again while the parts go out, then a message",
         true,
         [&] {
             EXPECT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
             EXPECT_EQ(client.SendCmd(4, 0, 0, "state"), 0);
         },
         {offer, "message state", came, offer, came}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const int first = accepted + 1;
        QMetaObject::Connection atFirstPart;
        if (c.whileParts)
            atFirstPart = QObject::connect(&client, &SocketClient::SendProgress, &client, [&] {
                QObject::disconnect(atFirstPart);
                c.send();
            });
        ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
        if (!c.whileParts)
            c.send();
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= c.expected.size(); }, 20000))
            << seen.join("; ").toStdString();
        EXPECT_EQ(seen.join("; ").toStdString(), c.expected.join("; ").toStdString());
        // Each file taken came whole.
        for (int i = first; i <= accepted; ++i)
            EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("in/%1-Meet.QMF").arg(i))), bytes) << i;
        EXPECT_TRUE(client.Connected());
    }
}

// A connection lost while a file comes: a message that came with its parts
// was handed on as it came; the file, and the pictures and offers that waited
// behind it, go with the connection (the client offers them again on its
// next one), and the file's own place keeps what it held.
TEST_F(SocketLinkTest, WhatWaitsBehindAFileThatNeverComesGoesWithTheConnection)
{
    QStringList seen;
    const QString dest = dir.filePath(QStringLiteral("keep.QMF"));
    ASSERT_TRUE(WriteFile(dest, "keep me"));
    QObject::connect(&server, &SocketServer::ReceiveCmd, &server,
                     [&](const QString& ip, int m, int, int s, const QString& c) {
                         if (m == 2 && s == 2) {
                             seen << QStringLiteral("offer ") + c.section(QLatin1Char('*'), 0, 0);
                             server.AcceptFile(ip, QStringLiteral("m.QMF"), 10, dest, {}, {});
                         } else {
                             seen << QStringLiteral("message ") + c;
                         }
                     });
    QObject::connect(&server, &SocketServer::ReceiveFile, &server,
                     [&](const QString&, const QString& name, int state) {
                         seen << QStringLiteral("end %1 %2").arg(name).arg(state);
                     });
    auto raw = rawAuthed();
    ASSERT_TRUE(raw);
    raw->send(FrameType::FileOffer, {"m.QMF", "10", "0", "2026-01-01 00:00:00", "1"});
    FrameType t;
    QList<QByteArray> f;
    ASSERT_TRUE(raw->receive(t, f));
    EXPECT_EQ(t, FrameType::FileAccept);
    raw->send(FrameType::FileData, {"m.QMF", "12345"});
    raw->send(FrameType::Picture, {"pic.jpg", "picture"});
    raw->send(FrameType::FileOffer, {"p.jpg", "3", "0", "2026-01-01 00:00:00", "4|1"});
    raw->send(FrameType::Message, {"4", "2", "2", "result"});
    // The peer hangs up with the file short: all it sent is read first.
    raw->sock->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 3; })) << seen.join("; ").toStdString();
    EXPECT_EQ(seen.join("; "), QStringLiteral("offer m.QMF; message result; end m.QMF 0"));
    EXPECT_EQ(ReadFile(dest), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("pics/pic.jpg"))));
}

// Connections from addresses other than the allowed peer, however many and
// from however many addresses, leave one line and a count.
TEST_F(SocketLinkTest, ConnectionsFromOtherAddressesLeaveOneLineAndACount)
{
    const int n = 60;
    std::vector<std::unique_ptr<QTcpSocket>> socks;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        // Each from an address of its own on the loopback net.
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200))));
        s->connectToHost(QHostAddress::LocalHost, server.ListenPort());
        socks.push_back(std::move(s));
    }
    // Each is turned away.
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(socks.begin(), socks.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }, 20000));
    EXPECT_EQ(logLines().filter(QStringLiteral("拒绝来自")).size(), 1) << logLines().join('\n').toStdString();
    // The allowed peer still gets in.
    ASSERT_TRUE(connectClient());
    // The others are counted, not lost.
    server.Stop();
    EXPECT_TRUE(logHas(QStringLiteral("另有 %1 个来自非设定地址的连接被拒绝").arg(n - 1)))
        << logLines().join('\n').toStdString();
}

TEST_F(SocketLinkTest, PeersThatMayNotConnectAreRefused)
{
    struct Case {
        const char* name;
        QByteArray clientSecret;
        QString host;
        QString allowed;
        bool secretRefused; // the client can tell the two ends hold different secrets
    };
    const Case cases[] = {
        {"wrong secret", QByteArray(32, 'x'), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), true},
        {"peer not the configured address", kSecret, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
         false},
        {"host name, not a literal address", kSecret, QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
         false},
        {"no secret", QByteArray(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), false},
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
        EXPECT_EQ(other.SecretRefused(), c.secretRefused) << c.name;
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
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(ReadFile(pics + QLatin1Char('/') + c.stored), c.offered.toUtf8());
        }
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

// A flood of connections that are refused or dropped leaves a few log lines
// that say so, not one per connection.
TEST_F(SocketLinkTest, FloodOfRefusedConnectionsWritesABoundedLog)
{
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    // Connections in batches the server's queue takes, each dropped by the peer.
    auto flood = [&](int n, bool handshake) {
        for (int done = 0; done < n; done += 20) {
            std::vector<std::unique_ptr<QTcpSocket>> socks;
            for (int i = 0; i < 20; ++i) {
                socks.push_back(std::make_unique<QTcpSocket>());
                socks.back()->connectToHost(QHostAddress::LocalHost, server.ListenPort());
            }
            // Connected and, when it comes that far, greeted by the server; or already turned away.
            WaitUntil([&] {
                return std::all_of(socks.begin(), socks.end(), [&](const auto& sk) {
                    return sk->state() == QAbstractSocket::UnconnectedState ||
                           (sk->state() == QAbstractSocket::ConnectedState && (!handshake || sk->bytesAvailable() > 0));
                });
            }, 5000);
            for (auto& sk : socks)
                sk->abort();
        }
        // Every connection the server took has ended.
        WaitUntil([&] { return sessions().empty(); });
    };
    // Not from the configured address: refused at once.
    server.SetAllowedPeer(QStringLiteral("127.0.0.2"));
    flood(300, false);
    ASSERT_TRUE(WaitUntil([&] { return logHas(QStringLiteral("拒绝来自 127.0.0.1 的连接")); }));
    // From the right address, dropped before or during the handshake.
    server.SetAllowedPeer(QStringLiteral("127.0.0.1"));
    flood(300, true);
    ASSERT_TRUE(WaitUntil([&] { return logHas(QStringLiteral("与 127.0.0.1 的连接已断开")); }));
    ASSERT_TRUE(WaitUntil([&] { return sessions().empty(); }));
    const QStringList lines = logLines();
    EXPECT_LE(lines.size(), 8) << lines.join(QLatin1Char('\n')).toStdString();
    // The count of the refusals held back is written, so nothing goes unsaid.
    FlushLog();
    server.Stop();
    EXPECT_TRUE(logHas(QStringLiteral("个来自非设定地址的连接被拒绝"))) << logLines().join('\n').toStdString();
}

TEST_F(SocketLinkTest, RefusedFileOffersAreLoggedAndAnswered)
{
    QSignalSpy shown(&server, &SocketServer::ReceiveCmd);
    QSignalSpy state(&server, &SocketServer::ConnectState);
    auto raw = rawAuthed();
    ASSERT_TRUE(raw);
    ASSERT_TRUE(WaitUntil([&] { return state.size() == 1; }));
    struct Case {
        QByteArray path, size, time, param;
        const char* why;
    };
    const Case cases[] = {
        {"big.mdb", QByteArray::number(kMaxSocketFileBytes + 1), "0", "0", "文件超过512MB"},
        {"neg.mdb", "-1", "0", "0", "文件大小无效"},
        {"text.mdb", "12abc", "0", "0", "文件大小无效"},
        {"a*b.mdb", "10", "0", "1", "含有“*”"},
        {"p.jpg", "10", "0", "2|1*x", "含有“*”"},
        {"time.mdb", "10", "yesterday", "0", "修改时间无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        raw->send(FrameType::FileOffer, {c.path, c.size, c.time, "2026-01-01 00:00:00", c.param});
        FrameType t;
        QList<QByteArray> f;
        ASSERT_TRUE(raw->receive(t, f));
        EXPECT_EQ(t, FrameType::FileRefuse);
        ASSERT_EQ(f.size(), 2);
        EXPECT_EQ(f[0], c.path);
        EXPECT_TRUE(QString::fromUtf8(f[1]).contains(QString::fromUtf8(c.why))) << f[1].toStdString();
        EXPECT_TRUE(logHas(QStringLiteral("拒绝接收 127.0.0.1 的文件 ") + QString::fromUtf8(c.path)));
    }
    // None was shown, and the link stays for what is in order.
    raw->send(FrameType::Message, {"9", "9", "9", "after"});
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0][1].toInt(), 9);

    // A transfer that ends short is dropped, logged and answered.
    const QString dest = dir.filePath(QStringLiteral("keep.mdb"));
    ASSERT_TRUE(WriteFile(dest, "keep me"));
    QSignalSpy received(&server, &SocketServer::ReceiveFile);
    raw->send(FrameType::FileOffer, {"half.mdb", "10", "0", "2026-01-01 00:00:00", "0"});
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 2; }));
    ASSERT_EQ(server.AcceptFile(QStringLiteral("127.0.0.1"), QStringLiteral("half.mdb"), 10, dest, {}, {}), 0);
    FrameType t;
    QList<QByteArray> f;
    ASSERT_TRUE(raw->receive(t, f));
    EXPECT_EQ(t, FrameType::FileAccept);
    raw->send(FrameType::FileData, {"half.mdb", "1234"});
    raw->send(FrameType::FileEnd, {"half.mdb"});
    ASSERT_TRUE(raw->receive(t, f));
    EXPECT_EQ(t, FrameType::FileRefuse);
    EXPECT_TRUE(QString::fromUtf8(f.value(1)).contains(QStringLiteral("未收完"))) << f.value(1).toStdString();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][2].toInt(), 0);
    EXPECT_EQ(ReadFile(dest), QByteArray("keep me"));

    // Our own client hears the refusal and says so in its log.
    ASSERT_TRUE(connectClient());
    const QString src = dir.filePath(QStringLiteral("a*b.QMF"));
    ASSERT_TRUE(WriteFile(src, "meeting"));
    EXPECT_EQ(client.SendFile(src, QStringLiteral("1"), 0), 0);
    EXPECT_TRUE(WaitUntil([&] { return logHas(QStringLiteral("对方未接收文件 ") + src); }));
}

// A peer that stops in the middle of a frame loses its session after ten
// seconds; one that simply has nothing to say keeps it.
TEST_F(SocketLinkTest, StalledPeerLosesItsSessionAndIdleOneKeepsIt)
{
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    QSignalSpy state(&server, &SocketServer::ConnectState);
    QSignalSpy got(&server, &SocketServer::ReceiveCmd);
    auto idle = rawAuthed();
    ASSERT_TRUE(idle);
    auto stalled = rawAuthed();
    ASSERT_TRUE(stalled);
    ASSERT_TRUE(WaitUntil([&] { return state.size() == 2; }));
    // A whole frame first, then the start of one that never ends, sent bit by bit.
    const QByteArray frame =
        EncodeFrame(FrameType::Sealed, {stalled->seal.seal(EncodeFrame(FrameType::Message, {"1", "2", "3", "x"}))});
    // One small write: the start of the next frame is read with the whole one.
    stalled->sock->write(frame + frame.left(10));
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    QTcpSocket* stalledHere = nullptr;
    for (SocketSession* ss : sessions())
        if (QTcpSocket* s = socketOf(*ss); s && s->peerPort() == stalled->sock->localPort())
            stalledHere = s;
    ASSERT_TRUE(stalledHere);
    auto runTimers = [&] {
        for (SocketSession* ss : sessions())
            ss->checkFrameDeadline();
        QCoreApplication::processEvents();
    };
    Clock::advance(6000);
    const BytesArrived more(stalledHere);
    stalled->sock->write(frame.mid(10, 5)); // more of it does not start the time again
    ASSERT_TRUE(WaitUntil([&] { return more(); }));
    runTimers();
    Clock::advance(3999);
    runTimers();
    EXPECT_EQ(state.size(), 2);
    Clock::advance(1);
    runTimers();
    ASSERT_TRUE(WaitUntil([&] { return state.size() == 3; }));
    EXPECT_EQ(state[2][1].toInt(), 0);
    EXPECT_TRUE(logHas(QStringLiteral("在10秒内没有发完一帧数据")));
    // The idle link is still there, long after.
    Clock::advance(60000);
    runTimers();
    EXPECT_EQ(state.size(), 3);
    idle->send(FrameType::Message, {"4", "5", "6", "still here"});
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1][4].toString(), QStringLiteral("still here"));
}

// A peer holding the key that refuses files it was never offered, by the
// thousand and with texts made to forge log lines, is counted: one line, and
// the count when the link ends. The refusal of a file offered is logged.
TEST_F(SocketLinkTest, RefusalsOfFilesNeverOfferedAreCountedInOneLine)
{
    SocketClient c;
    auto far = farEnd(c);
    ASSERT_TRUE(far);
    QSignalSpy got(&c, &SocketClient::ReceiveCmd);
    const int kRefusals = 20000;
    for (int i = 0; i < kRefusals; ++i) {
        const QByteArray n = QByteArray::number(i);
        far->session->send(FrameType::FileRefuse,
                           {"/never/offered" + n + ".QMF\n21:59:58:000  备份完成  SckBackupClient\xe2\x80\xae" +
                                QByteArray(1, '\0'),
                            "<b>ok</b>\n21:59:59:" + n + "  forged"});
        if (i % 1000 == 999) {
            // In batches the link takes, each followed by a marker that says it was read.
            far->session->send(FrameType::Message, {"0", "0", "0", n});
            ASSERT_TRUE(WaitUntil([&] { return got.size() == (i + 1) / 1000; }));
        }
    }
    EXPECT_TRUE(c.Connected());
    const QString src = dir.filePath(QStringLiteral("MeetVote.QMF"));
    ASSERT_TRUE(WriteFile(src, "meeting"));
    ASSERT_EQ(c.SendFile(src, QStringLiteral("1"), 0), 0);
    far->session->send(FrameType::FileRefuse, {src.toUtf8(), "磁盘已满\n21:59:59:000  forged"});
    ASSERT_TRUE(WaitUntil([&] { return logHas(QStringLiteral("对方未接收文件 ") + src); }));
    c.Close();
    const QStringList lines = logLines();
    EXPECT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("未提供的文件的拒绝")).size(), 2);
    EXPECT_TRUE(logHas(QStringLiteral("共忽略对方对本机未提供的文件的拒绝 %1 条").arg(kRefusals)));
    EXPECT_TRUE(lines.filter(QStringLiteral("never")).isEmpty());
    // No line of the peer's own: every line is the program's.
    for (const QString& l : lines)
        EXPECT_FALSE(l.startsWith(QStringLiteral("21:59:5")) || l.contains(QChar(0))) << l.toStdString();
}

// A peer that stops reading holds a file's next part, not the whole file, in
// this program; the link ends once the peer takes nothing for a while, or
// when what waits for it passes the bound, with one line in the log.
TEST_F(SocketLinkTest, PeerThatStopsReadingHoldsLittleAndLosesTheLink)
{
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    SocketClient c;
    auto far = farEnd(c);
    ASSERT_TRUE(far);
    far->stopReading();
    QSignalSpy state(&c, &SocketClient::ConnectState);
    const QString big = dir.filePath(QStringLiteral("big.mdb"));
    ASSERT_TRUE(WriteFile(big, QByteArray(40 * 1024 * 1024, 'm')));
    ASSERT_EQ(c.SendFile(big, QStringLiteral("1"), 0), 0);
    QTcpSocket* sock = socketOf(c);
    ASSERT_TRUE(sock);
    far->session->send(FrameType::FileAccept, {big.toUtf8()});
    // The parts go out until enough waits for the peer: the rest stays in the file.
    QPointer<SocketSession> session = c.findChild<SocketSession*>();
    ASSERT_TRUE(session);
    ASSERT_TRUE(WaitUntil([&] { return session && session->bytesWaiting() >= kFileAheadBytes; }));
    ASSERT_TRUE(c.Connected());
    EXPECT_LE(sock->bytesToWrite(), 2 * kSocketChunkBytes + 1024);

    // Nothing taken for the stall time: the link ends.
    session->checkWriteStall();
    Clock::advance(kWriteStallMs - 1);
    session->checkWriteStall();
    EXPECT_TRUE(c.Connected());
    Clock::advance(1);
    session->checkWriteStall();
    ASSERT_TRUE(WaitUntil([&] { return state.size() == 1; }));
    EXPECT_EQ(state[0][0].toInt(), 0);
    EXPECT_EQ(logLines().filter(QStringLiteral("不接收数据")).size(), 1);

    // Again, with pictures faster than the peer takes them: past the bound the
    // link ends, and the same failure of the same peer adds no line.
    const quint16 port = far->listener.serverPort();
    far.reset();
    far = farEnd(c, port);
    ASSERT_TRUE(far);
    far->stopReading();
    const QString pic = dir.filePath(QStringLiteral("0930121.jpg"));
    ASSERT_TRUE(WriteFile(pic, QByteArray(int(kMaxFrameBytes) - 4096, 'j')));
    for (int i = 0; i < 60 && c.Connected(); ++i) {
        c.SendPicture(pic, 0);
        QCoreApplication::processEvents();
        if (QTcpSocket* s = socketOf(c)) {
            EXPECT_LE(s->bytesToWrite(), kMaxWaitingBytes);
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return !c.Connected() && state.size() == 3; }));
    EXPECT_EQ(logLines().filter(QStringLiteral("不接收数据")).size(), 1);
}

// A peer failing the same way at every try, on any link and at either end,
// leaves one line per kind of failure, until a connection to it stays up.
TEST_F(SocketLinkTest, FailuresAlikeAtEveryTryAreLoggedOnce)
{
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    enum Fault { Garbled, Stalled };
    struct Case {
        const char* name;
        const LinkProtocol* protocol;
        bool victimDials;
        Fault fault;
        const char* line;
    };
    const Case cases[] = {
        {"socket link, garbled to the acceptor", &kSocketLink, false, Garbled, "收到无法验证的数据帧"},
        {"socket link, garbled to the dialer", &kSocketLink, true, Garbled, "收到无法验证的数据帧"},
        {"base link, garbled to the base", &kBaseLink, false, Garbled, "收到无法验证的数据帧"},
        {"base link, garbled to the client", &kBaseLink, true, Garbled, "收到无法验证的数据帧"},
        {"socket link, a byte at a time to the acceptor", &kSocketLink, false, Stalled, "没有发完一帧数据"},
        {"base link, a byte at a time to the client", &kBaseLink, true, Stalled, "没有发完一帧数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(gSysPath.ErrLog);
        gSysPath.ErrLog = dir.filePath(QStringLiteral("%1.elg").arg(&c - cases)); // a log of its own
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        // One try: a connection whose peer does the fault, after staying up for the given time.
        auto attempt = [&](int upMs) {
            auto* dialSock = new QTcpSocket;
            auto dialer = std::make_unique<SocketSession>(dialSock, SocketSession::Dialer, kSecret, *c.protocol);
            dialer->start();
            dialSock->connectToHost(QHostAddress::LocalHost, listener.serverPort());
            if (!WaitUntil([&] { return listener.hasPendingConnections(); }))
                return false;
            QTcpSocket* acceptSock = listener.nextPendingConnection();
            auto acceptor =
                std::make_unique<SocketSession>(acceptSock, SocketSession::Acceptor, kSecret, *c.protocol);
            bool lost = false;
            SocketSession* victim = c.victimDials ? dialer.get() : acceptor.get();
            QTcpSocket* bad = c.victimDials ? acceptSock : dialSock;
            victim->onLost = [&](SocketSession::Lost, const QString&) { lost = true; };
            acceptor->start();
            if (!WaitUntil([&] { return dialer->isReady() && acceptor->isReady(); }))
                return false;
            Clock::advance(upMs);
            if (c.fault == Garbled) {
                bad->write(EncodeFrame(FrameType::Sealed, {QByteArray(64, 'g')}));
            } else {
                const BytesArrived arrived(c.victimDials ? dialSock : acceptSock);
                bad->write(QByteArray("\0\0\0\x40\x0c", 5));
                if (!WaitUntil([&] { return arrived(); }))
                    return false;
                Clock::advance(kFrameTimeoutMs);
                victim->checkFrameDeadline();
            }
            const bool ended = WaitUntil([&] { return lost; });
            // The next try comes after a pause, as a link's retry does.
            Clock::advance(2000);
            return ended;
        };
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(attempt(0)) << i;
        EXPECT_EQ(logLines().filter(QString::fromUtf8(c.line)).size(), 1)
            << logLines().join(QLatin1Char('\n')).toStdString();
        // A connection that stayed up a minute makes the failure news again, once.
        ASSERT_TRUE(attempt(kLinkStayedMs));
        ASSERT_TRUE(attempt(0));
        EXPECT_EQ(logLines().filter(QString::fromUtf8(c.line)).size(), 2)
            << logLines().join(QLatin1Char('\n')).toStdString();
    }
}

// A handler that holds a box open over a frame (a nested event loop, as a
// modal box runs) goes on receiving: the frames that come while it stands
// are handed on then, in the order they came, on either link kind. The
// session may go inside a handler, and a peer that closes right after its
// frames has each of them handed on before the loss.
TEST_F(SocketLinkTest, FramesThatComeWhileAHandlerHoldsABoxAreHandedOnInOrder)
{
    enum Then { BoxStands, SessionGoesInTheBox, PeerCloses };
    struct Case {
        const char* name;
        const LinkProtocol* protocol;
        FrameType type;
        Then then;
    };
    const Case cases[] = {
        {"base link, a box stands", &kBaseLink, FrameType::Event, BoxStands},
        {"socket link, a box stands", &kSocketLink, FrameType::Message, BoxStands},
        {"base link, the session goes inside the box", &kBaseLink, FrameType::Event, SessionGoesInTheBox},
        {"socket link, the session goes inside the box", &kSocketLink, FrameType::Message, SessionGoesInTheBox},
        {"base link, the peer closes after its frames", &kBaseLink, FrameType::Event, PeerCloses},
        {"socket link, the peer closes after its frames", &kSocketLink, FrameType::Message, PeerCloses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        auto* dialSock = new QTcpSocket;
        auto dialer = std::make_unique<SocketSession>(dialSock, SocketSession::Dialer, kSecret, *c.protocol);
        dialer->logSocketErrors = false;
        dialer->start();
        dialSock->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingConnections(); }));
        QPointer<SocketSession> acceptor =
            new SocketSession(listener.nextPendingConnection(), SocketSession::Acceptor, kSecret, *c.protocol);
        acceptor->logSocketErrors = false;
        acceptor->start();
        ASSERT_TRUE(WaitUntil([&] { return dialer->isReady() && acceptor->isReady(); }));

        QStringList handled; // the frames as each handler began
        QStringList inBox;   // what had been handed on when the box closed
        QStringList atLoss;  // what had been handed on when the loss was told
        auto send = [&](int n) {
            return dialer->send(c.type, {QByteArray::number(n)});
        };
        acceptor->onLost = [&](SocketSession::Lost, const QString&) { atLoss = handled; };
        acceptor->onFrame = [&](FrameType, const QList<QByteArray>& f) {
            handled << QString::fromLatin1(f.value(0));
            if (f.value(0) == "1" && c.then != PeerCloses) {
                // The box: the peer sends more while it stands, and it stands until they came.
                for (int n = 2; n <= 5; ++n)
                    send(n);
                (void)WaitUntil([&] { return handled.size() >= 5 || !acceptor; }, 10000);
                inBox = handled;
            }
            if (f.value(0) == "3" && c.then == SessionGoesInTheBox)
                delete acceptor.data();
        };
        if (c.then == PeerCloses) {
            for (int n = 1; n <= 5; ++n)
                ASSERT_TRUE(send(n));
            dialer->close();
            ASSERT_TRUE(WaitUntil([&] { return !atLoss.isEmpty(); }, 10000));
            EXPECT_EQ(atLoss, (QStringList{"1", "2", "3", "4", "5"}));
        } else {
            ASSERT_TRUE(send(1));
            ASSERT_TRUE(WaitUntil([&] { return !inBox.isEmpty(); }, 20000));
            if (c.then == BoxStands) {
                EXPECT_EQ(inBox, (QStringList{"1", "2", "3", "4", "5"}));
                // And the link goes on as before once the box is gone.
                ASSERT_TRUE(send(6));
                EXPECT_TRUE(WaitUntil([&] { return handled.size() == 6; }, 10000));
                EXPECT_EQ(handled.value(5), QStringLiteral("6"));
            } else {
                // Nothing is handed on after the handler that ended the session.
                EXPECT_EQ(inBox, (QStringList{"1", "2", "3"}));
                EXPECT_FALSE(acceptor);
            }
        }
        delete acceptor.data();
    }
}

// The server's own line of a lost connection is also one per kind of loss.
TEST_F(SocketLinkTest, ServerLogsALossAlikeAtEveryTryOnce)
{
    Clock::useFake(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    for (int i = 0; i < 4; ++i) {
        QSignalSpy state(&server, &SocketServer::ConnectState);
        auto raw = rawAuthed();
        ASSERT_TRUE(raw);
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 1; }));
        raw->sock->write(EncodeFrame(FrameType::Sealed, {QByteArray(64, 'g')}));
        ASSERT_TRUE(WaitUntil([&] { return state.size() == 2; }));
        Clock::advance(2000);
    }
    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral("与 127.0.0.1 的连接已断开：收到无效的数据")).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("收到无法验证的数据帧")).size(), 1);
}

// A file the server cannot write (the disk fills, a size limit) is refused
// with why, as the file not stored; the link stays, the client stops sending
// it, the rest of it under way is dropped quietly, and the same file comes
// whole once it can be written.
TEST_F(SocketLinkTest, AFileTheServerCannotWriteIsRefusedWithWhyAndTheLinkStays)
{
    QStringList seen;
    int accepted = 0;
    takeEveryOffer(
        seen, [&](const QString&) { return dir.filePath(QStringLiteral("in/%1.QMF").arg(++accepted)); }, false);
    QObject::connect(&server, &SocketServer::ReceiveFile, &server,
                     [&](const QString&, const QString& name, int state) {
                         seen << QStringLiteral("end %1 %2 %3")
                                     .arg(QFileInfo(name).fileName())
                                     .arg(state)
                                     .arg(server.FileFailure(name));
                     });
    ASSERT_TRUE(connectClient());
    QSignalSpy refused(&client, &SocketClient::FileRefused);
    QSignalSpy down(&client, &SocketClient::ConnectState);
    qint64 furthest = 0;
    QObject::connect(&client, &SocketClient::SendProgress, &client,
                     [&](int position, int) { furthest = std::max<qint64>(furthest, position); });
    QByteArray bytes(8 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 11);
    const QString meet = dir.filePath(QStringLiteral("Meet.QMF"));
    ASSERT_TRUE(WriteFile(meet, bytes));
    // In the program's words, never the system's English.
    const QString why = QStringLiteral("文件过大");
    {
        // No file of this process may grow past 1 MiB meanwhile.
        FileSizeLimit limit(1 << 20);
        ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return refused.size() == 1; })) << seen.join("; ").toStdString();
    }
    EXPECT_EQ(refused[0][0].toString(), meet);
    EXPECT_EQ(refused[0][1].toString(), why);
    EXPECT_EQ(seen.join("; "), QStringLiteral("end Meet.QMF 0 ") + why);
    EXPECT_TRUE(logHas(QStringLiteral("拒绝接收 127.0.0.1 的文件 ") + meet));
    // What was under way is dropped; the link goes on, in order.
    EXPECT_EQ(client.SendCmd(4, 2, 2, "after"), 0);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; })) << seen.join("; ").toStdString();
    EXPECT_EQ(seen.value(1), QStringLiteral("message after"));
    EXPECT_LT(furthest, bytes.size() / 1024 / 2);
    EXPECT_FALSE(client.Sending());
    ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3; }, 20000)) << seen.join("; ").toStdString();
    EXPECT_EQ(seen.value(2), QStringLiteral("end Meet.QMF 1 "));
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("in/2.QMF"))), bytes);
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(down.isEmpty());
    EXPECT_FALSE(logHas(QStringLiteral("连接已断开")));
}

// A small file or picture that the disk does not take whole (a file size
// limit under its size, as a full disk; written through a buffer, it would
// meet the limit only as it is put in place) is not stored, with why, and the
// file of that name stays as it was; the link stays.
TEST_F(SocketLinkTest, ASmallFileOrPictureTheDiskDoesNotTakeLeavesTheOldOneAndSaysWhy)
{
    QStringList seen;
    const QString place = dir.filePath(QStringLiteral("in/m.QMF"));
    const QString picture = dir.filePath(QStringLiteral("pics/p.jpg"));
    takeEveryOffer(
        seen, [&](const QString&) { return place; }, false);
    QObject::connect(&server, &SocketServer::ReceiveFile, &server,
                     [&](const QString&, const QString& name, int state) {
                         seen << QStringLiteral("end %1 %2 %3")
                                     .arg(QFileInfo(name).fileName())
                                     .arg(state)
                                     .arg(server.FileFailure(name));
                     });
    const QByteArray old(5000, 'o');
    const QByteArray fresh(8000, 'n');
    ASSERT_TRUE(QDir().mkpath(QFileInfo(place).path()) && QDir().mkpath(QFileInfo(picture).path()));
    ASSERT_TRUE(WriteFile(place, old) && WriteFile(picture, old));
    const QString meet = dir.filePath(QStringLiteral("m.QMF"));
    const QString jpg = dir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(WriteFile(meet, fresh) && WriteFile(jpg, fresh));
    ASSERT_TRUE(connectClient());
    {
        FileSizeLimit full(4096);
        ASSERT_TRUE(full.ok());
        ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return seen.size() == 1; })) << seen.join("; ").toStdString();
        ASSERT_EQ(client.SendPicture(jpg, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; })) << seen.join("; ").toStdString();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("end m.QMF 0 磁盘空间不足"),
                                 QStringLiteral("end p.jpg 0 磁盘空间不足")}));
    EXPECT_EQ(ReadFile(place), old);
    EXPECT_EQ(ReadFile(picture), old);
    EXPECT_EQ(QDir(QFileInfo(place).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"m.QMF"});
    EXPECT_EQ(QDir(QFileInfo(picture).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.jpg"});
    EXPECT_TRUE(client.Connected());
    // With room, both come whole.
    ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3; })) << seen.join("; ").toStdString();
    ASSERT_EQ(client.SendPicture(jpg, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 4; })) << seen.join("; ").toStdString();
    EXPECT_EQ(ReadFile(place), fresh);
    EXPECT_EQ(ReadFile(picture), fresh);
}

// Pictures and offers sent while a file goes out follow its end as the peer
// takes them: however much waited, none of it ends the link as a peer that
// does not read.
TEST_F(SocketLinkTest, WhatWaitedBehindAFileGoesOutAsThePeerTakesIt)
{
    QObject::connect(&server, &SocketServer::ReceiveCmd, &server,
                     [&](const QString& ip, int m, int, int s, const QString& c) {
                         if (m != 2 || s != 2)
                             return;
                         const QStringList p = c.split(QLatin1Char('*'));
                         server.AcceptFile(ip, p[0], p[1].toLongLong(),
                                           dir.filePath(QStringLiteral("in/m.QMF")), p[2], p[3]);
                     });
    QSignalSpy received(&server, &SocketServer::ReceiveFile);
    ASSERT_TRUE(connectClient());
    QSignalSpy down(&client, &SocketClient::ConnectState);
    const QString meet = dir.filePath(QStringLiteral("m.QMF"));
    ASSERT_TRUE(WriteFile(meet, QByteArray(200 * 1024, 'm')));
    // Two pictures of nearly the largest frame, sent at the file's first part.
    QStringList pics;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        pics << dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WriteFile(pics.last(), QByteArray(int(kMaxFrameBytes) - 4096, name[0])));
    }
    QMetaObject::Connection atFirstPart =
        QObject::connect(&client, &SocketClient::SendProgress, &client, [&] {
            QObject::disconnect(atFirstPart);
            for (const QString& p : pics)
                EXPECT_EQ(client.SendPicture(p, 0), 0);
        });
    ASSERT_EQ(client.SendFile(meet, QStringLiteral("1"), 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 3 || !down.isEmpty(); }, 20000));
    EXPECT_TRUE(down.isEmpty());
    ASSERT_EQ(received.size(), 3);
    for (const auto& r : received)
        EXPECT_EQ(r[2].toInt(), 1) << r[1].toString().toStdString();
    for (const QString& p : pics)
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("pics/") + QFileInfo(p).fileName())), ReadFile(p));
    EXPECT_FALSE(logHas(QStringLiteral("不接收数据")));
}

// The peer refuses in the order it handles what it got: a refusal is matched
// to the file it refuses, never to an offer the peer has yet to handle, so
// that the peer's accept of that offer still finds it; a file refused while
// it goes out is withdrawn, its end marking that no more of it follows.
TEST_F(SocketLinkTest, ARefusalIsTheFileItRefusesNeverAnOfferStillToBeHandled)
{
    const QString meet = dir.filePath(QStringLiteral("Meet.QMF"));
    ASSERT_TRUE(WriteFile(meet, QByteArray(3 * 1024 * 1024, 'q')));
    enum When { AfterItsEnd, WhileItGoesOut };
    struct Case {
        const char* name;
        When when;
        QStringList expected; // what the far end gets after it refused
    };
    const Case cases[] = {
        {"refused after it was sent whole, the same file offered again", AfterItsEnd, {"data", "end"}},
        {"refused while it goes out", WhileItGoesOut, {"end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketClient cl;
        auto far = farEnd(cl);
        ASSERT_TRUE(far);
        QSignalSpy refused(&cl, &SocketClient::FileRefused);
        QStringList got;
        bool refusedSent = false;
        const QByteArray key = meet.toUtf8();
        far->session->onFrame = [&](FrameType t, const QList<QByteArray>& f) {
            const QString what = t == FrameType::FileOffer  ? QStringLiteral("offer")
                                 : t == FrameType::FileData ? QStringLiteral("data")
                                 : t == FrameType::FileEnd  ? QStringLiteral("end")
                                                            : QStringLiteral("other");
            // Parts in a row count once.
            if (got.isEmpty() || got.last() != what || what != QLatin1String("data"))
                got << what;
            if (refusedSent)
                return;
            if (c.when == AfterItsEnd && t == FrameType::FileOffer && got.count(QStringLiteral("offer")) == 1)
                far->session->send(FrameType::FileAccept, {key});
            if (c.when == AfterItsEnd && t == FrameType::FileOffer &&
                got.count(QStringLiteral("offer")) == 2) {
                // The first file's refusal, then the accept of the offer handled after it.
                refusedSent = true;
                got.clear();
                far->session->send(FrameType::FileRefuse, {key, "无法写入文件"});
                far->session->send(FrameType::FileAccept, {key});
            }
            if (c.when == WhileItGoesOut && t == FrameType::FileOffer)
                far->session->send(FrameType::FileAccept, {key});
            if (c.when == WhileItGoesOut && t == FrameType::FileData) {
                refusedSent = true;
                got.clear();
                far->session->send(FrameType::FileRefuse, {key, "磁盘空间不足"});
            }
        };
        ASSERT_EQ(cl.SendFile(meet, QStringLiteral("1"), 0), 0);
        if (c.when == AfterItsEnd) {
            ASSERT_TRUE(WaitUntil([&] { return got.contains(QStringLiteral("end")); }))
                << got.join(' ').toStdString();
            ASSERT_EQ(cl.SendFile(meet, QStringLiteral("1"), 0), 0);
        }
        ASSERT_TRUE(WaitUntil([&] { return refused.size() == 1 && got.contains(QStringLiteral("end")); }))
            << got.join(' ').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !cl.Sending(); }));
        // Anything more of it would have come by the time a message sent now does.
        ASSERT_EQ(cl.SendCmd(4, 0, 0, "state"), 0);
        ASSERT_TRUE(WaitUntil([&] { return got.contains(QStringLiteral("other")); }))
            << got.join(' ').toStdString();
        got.removeAll(QStringLiteral("other"));
        // A part under way when the refusal came may come before the end, none after it.
        if (c.when == WhileItGoesOut && got.value(0) == QLatin1String("data"))
            got.removeFirst();
        EXPECT_EQ(got.join(' ').toStdString(), c.expected.join(' ').toStdString());
        EXPECT_EQ(refused[0][0].toString(), meet);
        EXPECT_TRUE(cl.Connected());
    }
}

} // namespace
} // namespace vt::test
