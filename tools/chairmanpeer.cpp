// vt_chairmanpeer plays a chairman screen on the chairman-screen link, with
// the link's framing and the shared key, for trying the operator console
// against it:
//
//   vt_chairmanpeer --port P --key-file F [--allow IP] ack
//       takes every picture and acknowledges it, as a chairman screen does;
//   vt_chairmanpeer --port P --key-file F [--allow IP] refuse [N]
//       sends N refusals (20000 by default) of a file it was never offered
//       on every connection, their texts made to forge log lines (a line
//       feed, a time stamp, tags, a right-to-left override and a NUL), then
//       acknowledges pictures;
//   vt_chairmanpeer --port P --key-file F [--allow IP] mute
//       proves the key and then reads nothing more, on every connection.
//
// Each event is printed on a line of its own with the time since the start.
#include "PeerArgs.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>

#include <cstdio>
#include <memory>

using namespace vt;
using namespace vt::net;

namespace {
QElapsedTimer gClock;

void Say(const QString& line)
{
    std::printf("%8.3f %s\n", gClock.elapsed() / 1000.0, line.toUtf8().constData());
    std::fflush(stdout);
}

// The refusals of one connection, sent as fast as the console takes them.
struct Flood {
    QPointer<SocketSession> session;
    int left = 0;
    int sent = 0;
    void pump()
    {
        while (session && session->isReady() && left > 0 && session->bytesHeld() < 256 * 1024) {
            const QByteArray n = QByteArray::number(sent);
            const QByteArray path = "D:\\Vote\\SysRes\\Temp\\" + n + ".jpg\n" +
                                    QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toUtf8() +
                                    ":000  备份机已连接: 10.0.0.2:7026  SckBackupClient\xe2\x80\xae" +
                                    QByteArray(1, '\0');
            const QByteArray reason = "<b>磁盘已满</b>\n00:00:00:" + n + "  备份完成  frmControl\xe2\x80\xae";
            if (!session->send(FrameType::FileRefuse, {path, reason}))
                return;
            --left;
            ++sent;
        }
        if (left == 0 && sent > 0) {
            Say(QStringLiteral("sent %1 refusals of files never offered").arg(sent));
            sent = 0;
            left = -1;
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gClock.start();
    const tools::PeerArgs peer = tools::ParsePeerArgs(app.arguments().mid(1));
    const QString &port = peer.port, &keyFile = peer.keyFile, &allow = peer.allow, &mode = peer.mode;
    const int count = peer.count;
    const QStringList modes{QStringLiteral("ack"), QStringLiteral("refuse"), QStringLiteral("mute")};
    if (port.isEmpty() || keyFile.isEmpty() || !modes.contains(mode)) {
        std::fprintf(stderr,
                     "usage: vt_chairmanpeer --port P --key-file F [--allow IP] ack | refuse [N] | mute\n");
        return 2;
    }
    const QByteArray secret = LoadOrCreateLinkSecret(keyFile);
    const QHostAddress allowed(allow);
    if (secret.isEmpty() || allowed.isNull()) {
        std::fprintf(stderr, "cannot read the key file %s or the address %s\n", qPrintable(keyFile),
                     qPrintable(allow));
        return 2;
    }
    QTcpServer server;
    if (!server.listen(allowed.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress::AnyIPv4,
                       quint16(port.toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(port));
        return 1;
    }
    Say(QStringLiteral("listening %1 %2").arg(port, mode));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* sock = server.nextPendingConnection()) {
            if (!sock->peerAddress().isEqual(allowed, QHostAddress::ConvertV4MappedToIPv4)) {
                sock->abort();
                sock->deleteLater();
                continue;
            }
            const int n = ++connections;
            auto* s = new SocketSession(sock, SocketSession::Acceptor, secret, kSocketLink, &server);
            auto flood = std::make_shared<Flood>();
            flood->session = s;
            s->onReady = [s, sock, n, flood, &mode, count] {
                Say(QStringLiteral("connected (%1)").arg(n));
                if (mode == QLatin1String("mute")) {
                    // Nothing more is read: what the console sends stays with the system, then with it.
                    sock->setReadBufferSize(1);
                    sock->blockSignals(true);
                    Say(QStringLiteral("reading nothing more"));
                } else if (mode == QLatin1String("refuse")) {
                    flood->left = count;
                    flood->pump();
                }
            };
            s->onWritten = [flood] { flood->pump(); };
            s->onFrame = [s, &mode](FrameType t, const QList<QByteArray>& f) {
                if (t != FrameType::Picture || f.size() != 2) {
                    Say(QStringLiteral("frame %1").arg(int(t)));
                    return;
                }
                Say(QStringLiteral("picture %1 (%2 bytes)").arg(QString::fromUtf8(f[0])).arg(f[1].size()));
                if (mode != QLatin1String("mute"))
                    s->send(FrameType::Message, {"3", "1", "0", f[0]});
            };
            s->onLost = [s, n](SocketSession::Lost why, const QString& detail) {
                Say(QStringLiteral("lost (%1): %2 %3").arg(n).arg(int(why)).arg(detail));
                s->deleteLater();
            };
            s->start();
        }
    });
    return app.exec();
}
