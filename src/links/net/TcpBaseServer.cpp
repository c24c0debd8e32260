#include "links/net/TcpBaseServer.h"

#include "links/sdk/SimBaseStation.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace vt
{

using namespace net;

TcpBaseServer::TcpBaseServer(SimBaseStation* base, const QByteArray& secret, QObject* parent)
    : QObject(parent), base_(base), secret_(secret)
{
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this,
            [this] { drop(QStringLiteral("handshake timed out")); });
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
        peer_ = s;
        authed_ = false;
        reader_ = FrameReader();
        reader_.setLimit(kMaxHandshakeFrameBytes);
        baseNonce_ = MakeNonce();
        connect(s, &QTcpSocket::readyRead, this, &TcpBaseServer::onReadyRead);
        connect(s, &QTcpSocket::disconnected, this, [this] { drop(QStringLiteral("client closed")); });
        handshakeTimer_.start(kHandshakeTimeoutMs);
        s->write(EncodeFrame(FrameType::Hello, {kProtocolTag, baseNonce_}));
    }
}

void TcpBaseServer::onReadyRead()
{
    if (!peer_)
        return;
    reader_.append(peer_->readAll());
    FrameType type;
    QList<QByteArray> f;
    QString why;
    while (peer_) {
        const auto r = reader_.next(type, f, &why);
        if (r == FrameReader::NeedMore)
            return;
        if (r == FrameReader::Error) {
            drop(why);
            return;
        }
        if (!authed_) {
            if (type != FrameType::Auth || f.size() != 2 || f[0].size() != 32 ||
                !SameBytes(f[1], Proof(secret_, "client", baseNonce_, f[0]))) {
                drop(QStringLiteral("client failed the handshake"));
                return;
            }
            authed_ = true;
            handshakeTimer_.stop();
            reader_.setLimit(kMaxFrameBytes);
            peer_->write(EncodeFrame(FrameType::Welcome, {Proof(secret_, "base", f[0], baseNonce_)}));
            base_->setSink(this);
            emit clientReady(peer_->peerAddress().toString());
            continue;
        }
        SdkCommand cmd;
        if (type != FrameType::Command || !DecodeCommand(f, cmd)) {
            drop(QStringLiteral("bad command frame"));
            return;
        }
        base_->apply(cmd);
    }
}

void TcpBaseServer::deliver(const SdkEvent& ev)
{
    if (peer_ && authed_)
        peer_->write(EncodeFrame(FrameType::Event, EncodeEvent(ev)));
}

void TcpBaseServer::drop(const QString& why)
{
    handshakeTimer_.stop();
    if (authed_) {
        base_->setSink(nullptr);
        // The base forgets its client as a real one would when the cable goes.
        base_->apply(SdkCommand{SdkOp::Close, SdkTarget::Connection, {}, {}});
    }
    authed_ = false;
    if (QTcpSocket* s = peer_) {
        peer_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    emit clientGone(why);
}

} // namespace vt
