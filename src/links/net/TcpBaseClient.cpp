#include "links/net/TcpBaseClient.h"

#include "links/net/SocketSession.h"

#include <QTcpSocket>

namespace vt
{

using namespace net;

namespace
{
constexpr int kMaxWaitingCommands = 1000;
}

TcpBaseClient::TcpBaseClient(const QHostAddress& host, quint16 port, const QByteArray& secret,
                             QObject* parent)
    : QObject(parent), host_(host), port_(port), secret_(secret)
{
}

TcpBaseClient::~TcpBaseClient()
{
    dead_ = true;
    if (session_)
        session_->onLost = nullptr;
}

void TcpBaseClient::start()
{
    auto* sock = new QTcpSocket;
    auto* s = new SocketSession(sock, SocketSession::Dialer, secret_, kBaseLink, this);
    session_ = s;
    s->onReady = [this] {
        for (const QList<QByteArray>& fields : std::as_const(waiting_))
            session_->send(FrameType::Command, fields);
        waiting_.clear();
        if (onReady)
            onReady();
    };
    s->onFrame = [this](FrameType t, const QList<QByteArray>& f) { handle(t, f); };
    s->onLost = [this](SocketSession::Lost reason, const QString& detail) { onLost(int(reason), detail); };
    connect(sock, &QTcpSocket::connected, s, [this, s, sock] {
        // Only the configured base: a proxy or redirect that lands elsewhere is refused.
        if (sock->peerAddress() != host_ || sock->peerPort() != port_)
            s->fail(QStringLiteral("基站地址不符: %1").arg(sock->peerAddress().toString()));
    });
    s->start();
    sock->connectToHost(host_, port_);
}

bool TcpBaseClient::isReady() const
{
    return !dead_ && session_ && session_->isReady();
}

void TcpBaseClient::onLost(int reason, const QString& detail)
{
    if (dead_)
        return;
    dead_ = true;
    waiting_.clear();
    const QString where = QStringLiteral("%1:%2").arg(host_.toString()).arg(port_);
    QString message;
    switch (SocketSession::Lost(reason)) {
    case SocketSession::SocketError:
        message = QStringLiteral("基站连接失败: %1 (%2)").arg(where, detail);
        break;
    case SocketSession::Closed:
        message = QStringLiteral("基站连接已断开: ") + where;
        break;
    case SocketSession::TimedOut:
        message = QStringLiteral("基站连接超时: ") + where;
        break;
    case SocketSession::BadFrame:
        message = QStringLiteral("基站数据无效: ") + detail;
        break;
    case SocketSession::BadProof:
        message = QStringLiteral("基站身份验证失败: ") + host_.toString();
        break;
    case SocketSession::Refused:
        message = detail;
        break;
    }
    if (onFailed)
        onFailed(message);
}

void TcpBaseClient::handle(FrameType type, const QList<QByteArray>& f)
{
    SdkEvent ev;
    if (type != FrameType::Event || !DecodeEvent(f, ev)) {
        session_->fail(QStringLiteral("基站数据无效"));
        return;
    }
    if (onEvent)
        onEvent(ev);
}

QString TcpBaseClient::send(const SdkCommand& cmd)
{
    if (dead_ || !session_)
        return QStringLiteral("基站未连接");
    const QList<QByteArray> fields = EncodeCommand(cmd);
    if (fields.size() > 0xffff || quint32(EncodeFrame(FrameType::Command, fields).size() - 4) > kMaxFrameBytes)
        return QStringLiteral("命令数据太多");
    if (!session_->isReady()) {
        if (waiting_.size() >= kMaxWaitingCommands)
            return QStringLiteral("基站未连接");
        waiting_.append(fields);
        return {};
    }
    session_->send(FrameType::Command, fields);
    return {};
}

void TcpBaseClient::close()
{
    if (dead_)
        return;
    dead_ = true;
    waiting_.clear();
    if (session_)
        session_->close();
}

} // namespace vt
