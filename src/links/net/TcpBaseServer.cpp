/*
 * Serves a simulated base station to TCP clients. Each accepted socket gets an acceptor
 * SocketSession that runs its own handshake. The session that proves the secret becomes the only
 * client, and the server registers as the base's event sink. That client's commands are decoded
 * and applied to the base, and the base's events are sent back through deliver. drop clears a
 * session's callbacks before failing it, so a dropped session reports nothing more.
 */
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
    // The server is the base's sink only while a client is set, so the sink is cleared before the
    // server goes.
    if (client_)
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
        // Made once and kept, so a later listen after a failed one reuses the same newConnection
        // wiring.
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
        // Each connection's peer is checked again; a non-loopback peer is aborted with no session
        // made.
        if (!s->peerAddress().isLoopback()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Each connection proves itself on its own; its handshake timer drops it when it does not.
        auto* session = new SocketSession(s, SocketSession::Acceptor, secret_, kBaseLink, this);
        session->onReady = [this, session] { onReady(session); };
        session->onFrame = [this, session](FrameType t, const QList<QByteArray>& f) {
            onCommand(session, t, f);
        };
        session->onLost = [this, session](SocketSession::Lost reason, const QString& detail) {
            // Indexed in the order of Lost; a non-empty detail is shown instead.
            static const char* const why[] = {"socket error", "client closed", "handshake timed out",
                                              "bad frame",    "client failed the handshake", "refused"};
            drop(session, detail.isEmpty() ? QString::fromLatin1(why[reason]) : detail);
        };
        session->start();
    }
}

void TcpBaseServer::onReady(SocketSession* session)
{
    // A newly proved session replaces the current client; the same session again only re-registers
    // the sink.
    if (SocketSession* old = client_) {
        if (old != session)
            drop(old, QStringLiteral("replaced by a new client"));
    }
    client_ = session;
    base_->setSink(this);
    emit clientReady(session->peerIp());
}

void TcpBaseServer::onCommand(SocketSession* session, FrameType type, const QList<QByteArray>& f)
{
    if (session != client_)
        return;
    SdkCommand cmd;
    // A frame that is not a decodable command ends the session as Refused, and its onLost then
    // drops it.
    if (type != FrameType::Command || !DecodeCommand(f, cmd)) {
        session->fail(QStringLiteral("bad command frame"));
        return;
    }
    base_->apply(cmd);
}

void TcpBaseServer::deliver(const SdkEvent& ev)
{
    if (client_)
        client_->send(FrameType::Event, EncodeEvent(ev));
}

void TcpBaseServer::drop(SocketSession* session, const QString& why)
{
    const bool wasClient = session == client_;
    if (wasClient) {
        client_ = nullptr;
        base_->setSink(nullptr);
        // The base forgets its client as a real one would when the cable goes.
        base_->apply(SdkCommand{SdkOp::Close, SdkTarget::Connection, {}, {}});
    }
    // Cleared first so that fail() cannot reach drop again through onLost, nor hand on further
    // frames.
    session->onLost = nullptr;
    session->onReady = nullptr;
    session->onFrame = nullptr;
    session->fail(QString());
    // Deleted later, since drop may run inside this session's own callbacks.
    session->deleteLater();
    emit clientGone(why);
}

} // namespace vt
