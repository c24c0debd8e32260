#pragma once
// Serves a simulated base station over TCP, on a loopback address only. Every
// connection runs its own handshake, so one that never proves the shared
// secret keeps nobody out and is dropped after the handshake time. The last
// connection to prove the secret is the base's client; an earlier client is
// let go, as a base serves one host.
#include "links/net/FrameCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpServer;

namespace vt
{

class SimBaseStation;
namespace net
{
class SocketSession;
}

class TcpBaseServer : public QObject, private BaseEventSink
{
    Q_OBJECT
public:
    TcpBaseServer(SimBaseStation* base, const QByteArray& secret, QObject* parent = nullptr);
    ~TcpBaseServer() override;

    // Only loopback addresses are served; port 0 picks a free port.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 port() const;
    bool hasClient() const { return !client_.isNull(); }

signals:
    void clientReady(const QString& peer);
    void clientGone(const QString& why);

private:
    void onNewConnection();
    void onReady(net::SocketSession* session);
    void onCommand(net::SocketSession* session, net::FrameType type, const QList<QByteArray>& f);
    void drop(net::SocketSession* session, const QString& why);
    void deliver(const SdkEvent& ev) override;

    SimBaseStation* base_;
    QByteArray secret_;
    QTcpServer* server_ = nullptr;
    QPointer<net::SocketSession> client_;
};

} // namespace vt
