#include "links/net/TcpBaseClient.h"

#include "core/mdlGeneralSub.h"
#include "links/net/SocketSession.h"

#include <QTcpSocket>
#include <QTimer>

namespace vt
{

using namespace net;

namespace
{
constexpr int kMaxWaitingCommands = 1000;
// How long a closed link may take to hear the peer's side of the close.
constexpr int kCloseWaitMs = 2000;

// What the log says of an event it cannot read: the frame type and the first fields, cut short.
QString DescribeFields(FrameType type, const QList<QByteArray>& f)
{
    QStringList parts;
    for (qsizetype i = 0; i < f.size() && i < 4; ++i)
        parts << QString::fromUtf8(f[i].left(24).toPercentEncoding());
    return QStringLiteral("帧类型 %1, %2 个字段 [%3]")
        .arg(int(type))
        .arg(f.size())
        .arg(parts.join(QLatin1Char(',')));
}
} // namespace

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
    if (badEvents_ > 1)
        ShowErr(QStringLiteral("TcpBaseClient"),
                QStringLiteral("共丢弃 %1 个无法识别的基站事件").arg(badEvents_), false, true);
}

void TcpBaseClient::start()
{
    auto* sock = new QTcpSocket;
    auto* s = new SocketSession(sock, SocketSession::Dialer, secret_, kBaseLink, this);
    session_ = s;
    socket_ = sock;
    // The failure reaches the log in Chinese through onFailed; Qt's English wording stays out.
    s->logSocketErrors = false;
    s->logPeer = host_.toString() + QLatin1Char(':') + QString::number(port_);
    s->onReady = [this] {
        wasReady_ = true;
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

QString TcpBaseClient::FailureKey(const QHostAddress& host, quint16 port)
{
    return LinkFailureKey(kBaseLink.tag, host.toString() + QLatin1Char(':') + QString::number(port));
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
    case SocketSession::Closed:
        // A base that hangs up on our proof does not share our secret.
        if (!wasReady_ && session_ && session_->proofSent())
            message =
                QStringLiteral("基站连接密钥不一致: %1 (基站不接受本机的连接密钥，请检查两端的连接密钥文件)")
                    .arg(where);
        else if (SocketSession::Lost(reason) == SocketSession::Closed)
            message = QStringLiteral("基站连接已断开: ") + where;
        else
            message = QStringLiteral("基站连接失败: %1 (%2)").arg(where, detail);
        break;
    case SocketSession::TimedOut:
        message = QStringLiteral("基站连接超时: ") + where;
        break;
    case SocketSession::BadFrame:
        message = QStringLiteral("基站数据无效: ") + detail;
        break;
    case SocketSession::BadProof:
        message = session_ && session_->proofSent()
                      ? QStringLiteral(
                            "基站连接密钥不一致: %1 (基站的连接密钥与本机不同，请检查两端的连接密钥文件)")
                            .arg(where)
                      : QStringLiteral("基站身份验证失败: ") + host_.toString();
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
        // The frame itself was whole and sealed: one event we cannot read is
        // dropped, the link and the events after it are kept.
        if (++badEvents_ == 1)
            ShowErr(QStringLiteral("TcpBaseClient"),
                    QStringLiteral("丢弃无法识别的基站事件: %1").arg(DescribeFields(type, f)), false, true);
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
    // A stop goes out at once: whatever the base takes until it hears it counts nowhere.
    if (cmd.op == SdkOp::StopScan)
        session_->flush();
    return {};
}

void TcpBaseClient::takeReceived()
{
    if (!dead_ && session_)
        session_->takeReceived();
}

std::vector<SdkEvent> TcpBaseClient::takeUndelivered()
{
    std::vector<SdkEvent> events;
    if (dead_ || !session_)
        return events;
    // A loss while they are taken is nobody's news: the caller is ending the link.
    const QPointer<SocketSession> s = session_;
    auto lost = std::exchange(s->onLost, nullptr);
    const std::vector<SocketSession::Received> frames = s->takeUndelivered();
    if (s)
        s->onLost = std::move(lost);
    for (const SocketSession::Received& r : frames) {
        SdkEvent ev;
        if (r.type == FrameType::Event && DecodeEvent(r.fields, ev))
            events.push_back(std::move(ev));
    }
    return events;
}

void TcpBaseClient::whenClosed(std::function<void()> done)
{
    auto* sock = qobject_cast<QTcpSocket*>(socket_.data());
    if (!sock || sock->state() == QAbstractSocket::UnconnectedState) {
        done();
        return;
    }
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    auto fire = [once] {
        if (*once) {
            auto fn = std::move(*once);
            *once = nullptr;
            fn();
        }
    };
    connect(sock, &QTcpSocket::disconnected, this, fire);
    connect(sock, &QObject::destroyed, this, fire);
    QTimer::singleShot(kCloseWaitMs, this, fire);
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
