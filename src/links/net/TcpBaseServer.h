#pragma once
// Serves a simulated base station over TCP to one client at a time, on a
// loopback address only. The client must prove the shared secret before any
// command reaches the base.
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
    bool hasClient() const { return authed_; }

signals:
    void clientReady(const QString& peer);
    void clientGone(const QString& why);

private:
    void onNewConnection();
    void onCommand(net::FrameType type, const QList<QByteArray>& f);
    void drop(const QString& why);
    void deliver(const SdkEvent& ev) override;

    SimBaseStation* base_;
    QByteArray secret_;
    QTcpServer* server_ = nullptr;
    QPointer<net::SocketSession> peer_;
    bool authed_ = false;
};

} // namespace vt
