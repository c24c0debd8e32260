#pragma once
// Serves a simulated base station over TCP to one client at a time, on a
// loopback address only. The client must prove the shared secret before any
// command reaches the base.
#include "links/net/FrameCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace vt
{

class SimBaseStation;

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
    void onReadyRead();
    void drop(const QString& why);
    void deliver(const SdkEvent& ev) override;

    SimBaseStation* base_;
    QByteArray secret_;
    QTcpServer* server_ = nullptr;
    QPointer<QTcpSocket> peer_;
    net::FrameReader reader_;
    QByteArray baseNonce_;
    bool authed_ = false;
    QTimer handshakeTimer_;
};

} // namespace vt
