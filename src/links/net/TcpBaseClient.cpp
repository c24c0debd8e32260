#include "links/net/TcpBaseClient.h"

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
    reader_.setLimit(kMaxHandshakeFrameBytes);
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("基站连接超时: %1:%2").arg(host_.toString()).arg(port_)); });
}

TcpBaseClient::~TcpBaseClient()
{
    dead_ = true;
    if (sock_)
        sock_->abort();
}

void TcpBaseClient::start()
{
    sock_ = new QTcpSocket(this);
    connect(sock_, &QTcpSocket::connected, this, &TcpBaseClient::onConnected);
    connect(sock_, &QTcpSocket::readyRead, this, &TcpBaseClient::onReadyRead);
    connect(sock_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        fail(QStringLiteral("基站连接失败: %1:%2 (%3)")
                 .arg(host_.toString())
                 .arg(port_)
                 .arg(sock_->errorString()));
    });
    connect(sock_, &QTcpSocket::disconnected, this,
            [this] { fail(QStringLiteral("基站连接已断开: %1:%2").arg(host_.toString()).arg(port_)); });
    handshakeTimer_.start(kHandshakeTimeoutMs);
    sock_->connectToHost(host_, port_);
}

void TcpBaseClient::onConnected()
{
    // Only the configured base: a proxy or redirect that lands elsewhere is refused.
    if (sock_->peerAddress() != host_ || sock_->peerPort() != port_)
        fail(QStringLiteral("基站地址不符: %1").arg(sock_->peerAddress().toString()));
}

void TcpBaseClient::onReadyRead()
{
    reader_.append(sock_->readAll());
    FrameType type;
    QList<QByteArray> fields;
    QString why;
    for (;;) {
        if (dead_)
            return;
        const auto r = reader_.next(type, fields, &why);
        if (r == FrameReader::NeedMore)
            return;
        if (r == FrameReader::Error) {
            fail(QStringLiteral("基站数据无效: ") + why);
            return;
        }
        handle(type, fields);
    }
}

void TcpBaseClient::handle(FrameType type, const QList<QByteArray>& f)
{
    if (!ready_) {
        if (type == FrameType::Hello && baseNonce_.isEmpty() && f.size() == 2 && f[0] == kProtocolTag &&
            f[1].size() == 32) {
            baseNonce_ = f[1];
            clientNonce_ = MakeNonce();
            sock_->write(EncodeFrame(FrameType::Auth,
                                     {clientNonce_, Proof(secret_, "client", baseNonce_, clientNonce_)}));
            return;
        }
        if (type == FrameType::Welcome && !baseNonce_.isEmpty() && f.size() == 1 &&
            SameBytes(f[0], Proof(secret_, "base", clientNonce_, baseNonce_))) {
            ready_ = true;
            handshakeTimer_.stop();
            reader_.setLimit(kMaxFrameBytes);
            for (const QByteArray& frame : std::as_const(waiting_))
                sock_->write(frame);
            waiting_.clear();
            if (onReady)
                onReady();
            return;
        }
        fail(QStringLiteral("基站身份验证失败: %1").arg(host_.toString()));
        return;
    }
    SdkEvent ev;
    if (type != FrameType::Event || !DecodeEvent(f, ev)) {
        fail(QStringLiteral("基站数据无效"));
        return;
    }
    if (onEvent)
        onEvent(ev);
}

QString TcpBaseClient::send(const SdkCommand& cmd)
{
    if (dead_)
        return QStringLiteral("基站未连接");
    const QList<QByteArray> fields = EncodeCommand(cmd);
    if (fields.size() > 0xffff)
        return QStringLiteral("命令数据太多");
    QByteArray frame = EncodeFrame(FrameType::Command, fields);
    if (quint32(frame.size() - 4) > kMaxFrameBytes)
        return QStringLiteral("命令数据太多");
    if (!ready_) {
        if (waiting_.size() >= kMaxWaitingCommands)
            return QStringLiteral("基站未连接");
        waiting_.append(std::move(frame));
        return {};
    }
    sock_->write(frame);
    return {};
}

void TcpBaseClient::close()
{
    if (dead_)
        return;
    dead_ = true;
    handshakeTimer_.stop();
    if (sock_) {
        sock_->disconnect(this);
        sock_->flush();
        sock_->disconnectFromHost();
    }
}

void TcpBaseClient::fail(const QString& message)
{
    if (dead_)
        return;
    dead_ = true;
    ready_ = false;
    handshakeTimer_.stop();
    if (sock_) {
        sock_->disconnect(this);
        sock_->abort();
    }
    if (onFailed)
        onFailed(message);
}

} // namespace vt
