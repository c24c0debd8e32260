#include "links/net/TcpBaseServer.h"

#include "links/net/SocketSession.h"
#include "links/sdk/SimBaseStation.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace vt
{

using namespace net;

TcpBaseServer::TcpBaseServer(SimBaseStation* base, const QByteArray& secret, QObject* parent)
    : QObject(parent), base_(base), secret_(secret)
{
}

TcpBaseServer::~TcpBaseServer()
{
    if (authed_)
        base_->setSink(nullptr);
}

bool TcpBaseServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("only a loopback address may be served");
        return false;
    }
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &TcpBaseServer::onNewConnection);
    }
    if (!server_->listen(address, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

quint16 TcpBaseServer::port() const
{
    return server_ ? server_->serverPort() : 0;
}

void TcpBaseServer::onNewConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        // One client at a time, and never one from off this machine.
        if (peer_ || !s->peerAddress().isLoopback()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        authed_ = false;
        auto* session = new SocketSession(s, SocketSession::Acceptor, secret_, kBaseLink, this);
        peer_ = session;
        session->onReady = [this] {
            authed_ = true;
            base_->setSink(this);
            emit clientReady(peer_->peerIp());
        };
        session->onFrame = [this](FrameType t, const QList<QByteArray>& f) { onCommand(t, f); };
        session->onLost = [this](SocketSession::Lost reason, const QString& detail) {
            static const char* const why[] = {"socket error", "client closed", "handshake timed out",
                                              "bad frame",    "client failed the handshake", "refused"};
            drop(detail.isEmpty() ? QString::fromLatin1(why[reason]) : detail);
        };
        session->start();
    }
}

void TcpBaseServer::onCommand(FrameType type, const QList<QByteArray>& f)
{
    SdkCommand cmd;
    if (type != FrameType::Command || !DecodeCommand(f, cmd)) {
        peer_->fail(QStringLiteral("bad command frame"));
        return;
    }
    base_->apply(cmd);
}

void TcpBaseServer::deliver(const SdkEvent& ev)
{
    if (peer_ && authed_)
        peer_->send(FrameType::Event, EncodeEvent(ev));
}

void TcpBaseServer::drop(const QString& why)
{
    if (authed_) {
        base_->setSink(nullptr);
        // The base forgets its client as a real one would when the cable goes.
        base_->apply(SdkCommand{SdkOp::Close, SdkTarget::Connection, {}, {}});
    }
    authed_ = false;
    if (SocketSession* s = peer_) {
        peer_ = nullptr;
        s->onLost = nullptr;
        s->fail(QString());
        s->deleteLater();
    }
    emit clientGone(why);
}

} // namespace vt
