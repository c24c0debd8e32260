#include "links/net/SocketSession.h"

#include "core/Clock.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"

#include <QSet>
#include <QTcpSocket>

#include <algorithm>
#include <vector>

#ifdef __linux__
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace vt::net
{

namespace
{
// The Sealed frame's own type, count and field length, and the stream's tag.
constexpr quint64 kSealOverheadBytes = 1 + 2 + 4 + 17;
// How often bytes waiting for the peer are looked at.
constexpr int kWriteCheckMs = 1000;

// Peers whose failures were logged, oldest first: a program has few links.
struct LoggedFailures {
    QString peer;
    QSet<QString> kinds;
};
std::vector<LoggedFailures>& loggedFailures()
{
    static std::vector<LoggedFailures> v;
    // A new log file starts afresh: what the last one holds is not in it.
    static QString log;
    if (log != gSysPath.ErrLog) {
        log = gSysPath.ErrLog;
        v.clear();
    }
    return v;
}
constexpr size_t kMaxRememberedPeers = 64;

LoggedFailures* findLogged(const QString& peer)
{
    auto& v = loggedFailures();
    const auto it = std::find_if(v.begin(), v.end(), [&](const LoggedFailures& l) { return l.peer == peer; });
    return it == v.end() ? nullptr : &*it;
}

// Bytes the system holds for the peer that it has not yet taken.
qint64 SystemUnsent(qintptr fd)
{
#ifdef __linux__
    int n = 0;
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &n) == 0 && n > 0)
        return n;
#else
    Q_UNUSED(fd);
#endif
    return 0;
}

// Bytes the system has received from the peer that this program has not yet read.
qint64 SystemUnread(qintptr fd)
{
#ifdef __linux__
    int n = 0;
    if (fd >= 0 && ::ioctl(int(fd), SIOCINQ, &n) == 0 && n > 0)
        return n;
#else
    Q_UNUSED(fd);
#endif
    return 0;
}

// Rounds of reading a peer that goes on sending while it is read.
constexpr int kTakeRounds = 64;
} // namespace

bool LogLinkFailure(const QString& peer, const QString& kind, const QString& where, const QString& line)
{
    LoggedFailures* l = findLogged(peer);
    if (!l) {
        auto& v = loggedFailures();
        if (v.size() >= kMaxRememberedPeers)
            v.erase(v.begin());
        v.push_back({peer, {}});
        l = &v.back();
    }
    if (l->kinds.contains(kind))
        return false;
    l->kinds.insert(kind);
    ShowErr(where, line, false, true);
    return true;
}

QString LinkFailureKey(const QByteArray& tag, const QString& peer)
{
    return QString::fromLatin1(tag) + QLatin1Char(' ') + peer;
}

bool LinkFailuresLogged(const QString& peer)
{
    const LoggedFailures* l = findLogged(peer);
    return l && !l->kinds.isEmpty();
}

void ForgetLinkFailures(const QString& peer)
{
    std::erase_if(loggedFailures(), [&](const LoggedFailures& l) { return l.peer == peer; });
}

std::optional<SocketCmd> DecodeSocketCmd(const QList<QByteArray>& f)
{
    bool ok[3] = {};
    SocketCmd c;
    if (f.size() != 4)
        return std::nullopt;
    c.mode = f[0].toInt(&ok[0]);
    c.type = f[1].toInt(&ok[1]);
    c.state = f[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    c.content = QString::fromUtf8(f[3]);
    return c;
}

qint64 FieldBytes(const QList<QByteArray>& fields)
{
    qint64 bytes = 0;
    for (const QByteArray& f : fields)
        bytes += f.size() + 4;
    return bytes;
}

QString SocketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("对方已断开连接");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("连接超时");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到主机");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络不通");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("没有访问网络的权限");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("端口已被占用");
    default:
        return QStringLiteral("网络连接出错");
    }
}

SocketSession::SocketSession(QTcpSocket* socket, Role role, const QByteArray& secret, const LinkProtocol& protocol,
                             QObject* parent)
    : QObject(parent), sock_(socket), role_(role), secret_(secret), protocol_(protocol)
{
    socket->setParent(this);
    reader_.setTypes(FrameType::Hello, protocol.lastType);
    reader_.setLimit(kMaxHandshakeFrameBytes);
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this, [this] { fail(QString(), TimedOut); });
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, &SocketSession::checkFrameDeadline);
    writeTimer_.setSingleShot(true);
    connect(&writeTimer_, &QTimer::timeout, this, &SocketSession::checkWriteStall);
    // Unlike readyRead, this is signalled again while a handler below it runs a
    // box's event loop: what comes meanwhile is taken then.
    connect(socket, &QIODevice::channelReadyRead, this, [this](int) { onReadyRead(); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
        handedOver_ += n;
        if (onWritten && !dead_)
            onWritten();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] { fail(QString(), Closed); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The operator reads it in Chinese; Qt's own wording goes to the log only.
        if (sock_ && logSocketErrors)
            logFailure(QStringLiteral("socket %1").arg(int(e)), sock_->errorString());
        fail(SocketErrorText(e), SocketError);
    });
}

QString SocketSession::failureKey() const
{
    QString peer = logPeer;
    if (peer.isEmpty() && sock_)
        peer = role_ == Dialer ? sock_->peerName() : peerIp();
    return LinkFailureKey(protocol_.tag, peer);
}

bool SocketSession::stayed() const
{
    return ready_ && Clock::tickCount() - readySince_ >= quint32(kLinkStayedMs);
}

void SocketSession::logFailure(const QString& kind, const QString& line)
{
    // Older failures of a peer whose connection stayed up are news again (once: shut() forgets no more).
    if (stayed()) {
        ForgetLinkFailures(failureKey());
        readySince_ = Clock::tickCount();
    }
    LogLinkFailure(failureKey(), kind, QStringLiteral("SocketSession"), line);
}

SocketSession::~SocketSession()
{
    dead_ = true;
    if (sock_) {
        sock_->disconnect(this);
        sock_->abort();
    }
}

void SocketSession::start()
{
    handshakeTimer_.start(kHandshakeTimeoutMs);
    if (role_ == Acceptor) {
        acceptNonce_ = MakeNonce();
        sock_->write(EncodeFrame(FrameType::Hello, {protocol_.tag, acceptNonce_}));
    }
}

QString SocketSession::peerIp() const
{
    if (!sock_)
        return {};
    bool v4 = false;
    const quint32 ip = sock_->peerAddress().toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : sock_->peerAddress().toString();
}

void SocketSession::onReadyRead()
{
    if (!sock_)
        return;
    reader_.append(sock_->readAll());
    FrameType type;
    QList<QByteArray> fields;
    QString why;
    while (!dead_) {
        const auto r = reader_.next(type, fields, &why);
        if (r == FrameReader::NeedMore)
            break;
        if (r == FrameReader::Error) {
            fail(why, BadFrame);
            return;
        }
        // A whole frame came: the time of any next one counts from now.
        framePending_ = false;
        if (!ready_)
            handshake(type, fields);
        else if (!openSealed(type, fields))
            return;
    }
    if (dead_ || !ready_)
        return; // before the handshake its own timer watches
    if (!reader_.partial()) {
        framePending_ = false;
        frameTimer_.stop();
    } else if (!framePending_) {
        framePending_ = true;
        frameSince_ = Clock::tickCount();
        frameTimer_.start(kFrameTimeoutMs);
    }
    // Last: a handler may end or delete the session.
    deliver();
}

void SocketSession::takeReceived()
{
    const QPointer<SocketSession> self(this);
    // Only with bytes there: a wait that times out would end the socket as failed.
    for (int round = 0; round < kTakeRounds && self && !dead_ && sock_; ++round)
        if (SystemUnread(sock_->socketDescriptor()) <= 0 || !sock_->waitForReadyRead(0))
            break;
    if (self && !dead_)
        deliver();
}

std::vector<SocketSession::Received> SocketSession::takeUndelivered()
{
    const QPointer<SocketSession> self(this);
    holding_ = true;
    if (sock_ && !dead_ && sock_->bytesAvailable() > 0)
        onReadyRead();
    for (int round = 0; round < kTakeRounds && self && !dead_ && sock_; ++round)
        if (SystemUnread(sock_->socketDescriptor()) <= 0 || !sock_->waitForReadyRead(0))
            break;
    if (!self)
        return {};
    holding_ = false;
    std::vector<Received> left(std::make_move_iterator(inbox_.begin()),
                               std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    return left;
}

void SocketSession::checkFrameDeadline()
{
    if (dead_ || !framePending_)
        return;
    const quint32 waited = Clock::tickCount() - frameSince_;
    if (waited < quint32(kFrameTimeoutMs)) {
        frameTimer_.start(int(kFrameTimeoutMs - waited));
        return;
    }
    logFailure(QStringLiteral("frame"),
               QStringLiteral("对方 %1 在%2秒内没有发完一帧数据，连接已断开").arg(peerIp()).arg(kFrameTimeoutMs / 1000));
    fail(QStringLiteral("数据帧没有按时发完"), TimedOut);
}

void SocketSession::handshake(FrameType type, const QList<QByteArray>& f)
{
    const QByteArray& tag = protocol_.tag;
    const QByteArray& dialRole = protocol_.dialRole;
    const QByteArray& acceptRole = protocol_.acceptRole;
    bool done = false;
    if (role_ == Dialer) {
        if (type == FrameType::Hello && acceptNonce_.isEmpty() && f.size() == 2 && f[0] == tag &&
            f[1].size() == 32) {
            acceptNonce_ = f[1];
            dialNonce_ = MakeNonce();
            const QByteArray header = seal_.startSending(SealKey(secret_, tag, dialNonce_, acceptNonce_, true));
            sock_->write(EncodeFrame(FrameType::Auth,
                                     {dialNonce_, Proof(secret_, dialRole, acceptNonce_, dialNonce_, tag), header}));
            return;
        }
        done = type == FrameType::Welcome && !acceptNonce_.isEmpty() && f.size() == 2 &&
               SameBytes(f[0], Proof(secret_, acceptRole, dialNonce_, acceptNonce_, tag)) &&
               seal_.startReceiving(SealKey(secret_, tag, dialNonce_, acceptNonce_, false), f[1]);
    } else if (type == FrameType::Auth && f.size() == 3 && f[0].size() == 32 &&
               SameBytes(f[1], Proof(secret_, dialRole, acceptNonce_, f[0], tag)) &&
               seal_.startReceiving(SealKey(secret_, tag, f[0], acceptNonce_, true), f[2])) {
        dialNonce_ = f[0];
        const QByteArray header = seal_.startSending(SealKey(secret_, tag, dialNonce_, acceptNonce_, false));
        sock_->write(EncodeFrame(FrameType::Welcome,
                                 {Proof(secret_, acceptRole, dialNonce_, acceptNonce_, tag), header}));
        done = true;
    }
    if (!done) {
        fail(QString(), BadProof);
        return;
    }
    ready_ = true;
    readySince_ = Clock::tickCount();
    handshakeTimer_.stop();
    reader_.setTypes(FrameType::Sealed, FrameType::Sealed);
    reader_.setLimit(kMaxFrameBytes);
    if (onReady)
        onReady();
}

bool SocketSession::openSealed(FrameType type, const QList<QByteArray>& f)
{
    std::optional<QByteArray> plain;
    if (type == FrameType::Sealed && f.size() == 1)
        plain = seal_.open(f[0]);
    FrameReader inner;
    inner.setTypes(FrameType::Command, protocol_.lastType);
    inner.setLimit(kMaxFrameBytes);
    FrameType innerType;
    QList<QByteArray> fields;
    if (plain) {
        inner.append(*plain);
        if (inner.next(innerType, fields) != FrameReader::Frame)
            plain.reset();
    }
    if (!plain) {
        // Forged, replayed, reordered or broken: nothing of it is taken.
        logFailure(QStringLiteral("sealed"), QStringLiteral("收到无法验证的数据帧，连接已断开 (%1)").arg(peerIp()));
        fail(QStringLiteral("数据帧无法验证"), BadFrame);
        return false;
    }
    inbox_.push_back({innerType, std::move(fields)});
    return true;
}

void SocketSession::deliver()
{
    const QPointer<SocketSession> self(this);
    while (!closed_ && !holding_ && !inbox_.empty()) {
        const Received r = std::move(inbox_.front());
        inbox_.pop_front();
        // A copy: the owner may replace the handler or delete the session inside it.
        const auto handler = onFrame;
        if (handler)
            handler(r.type, r.fields);
        if (!self)
            return;
    }
}

bool SocketSession::send(FrameType type, const QList<QByteArray>& fields)
{
    if (!ready_ || dead_ || !sock_ || notReading_)
        return false;
    // Checked before sealing: a sealed frame that is never sent would put the peer's stream out of step.
    const QByteArray inner = EncodeFrame(type, fields);
    if (quint64(inner.size()) + kSealOverheadBytes > kMaxFrameBytes)
        return false;
    if (bytesHeld() + inner.size() + qint64(kSealOverheadBytes) + 4 > kMaxWaitingBytes) {
        // A peer that lets this much wait does not read: the link ends rather
        // than this program's memory growing. Ended from the event loop, not
        // inside the caller's send.
        notReading_ = true;
        QMetaObject::invokeMethod(this, [this] { endNotReading(); }, Qt::QueuedConnection);
        return false;
    }
    if (!writeTimer_.isActive()) {
        // Bytes begin to wait: the peer's time to take them counts from now.
        lastTaken_ = takenByPeer();
        takenSince_ = Clock::tickCount();
        writeTimer_.start(kWriteCheckMs);
    }
    const QByteArray frame = EncodeFrame(FrameType::Sealed, {seal_.seal(inner)});
    return sock_->write(frame) == frame.size();
}

qint64 SocketSession::bytesHeld() const
{
    return sock_ ? sock_->bytesToWrite() : 0;
}

void SocketSession::flush()
{
    if (sock_ && !dead_)
        sock_->flush();
}

qint64 SocketSession::bytesWaiting() const
{
    return sock_ ? sock_->bytesToWrite() + SystemUnsent(sock_->socketDescriptor()) : 0;
}

qint64 SocketSession::takenByPeer() const
{
    return sock_ ? handedOver_ - SystemUnsent(sock_->socketDescriptor()) : handedOver_;
}

void SocketSession::checkWriteStall()
{
    if (dead_ || !sock_)
        return;
    if (bytesWaiting() == 0) {
        writeTimer_.stop();
        return;
    }
    const qint64 taken = takenByPeer();
    const quint32 now = Clock::tickCount();
    if (taken != lastTaken_) {
        lastTaken_ = taken;
        takenSince_ = now;
    } else if (now - takenSince_ >= quint32(kWriteStallMs)) {
        endNotReading();
        return;
    }
    writeTimer_.start(kWriteCheckMs);
}

void SocketSession::endNotReading()
{
    if (dead_)
        return;
    logFailure(QStringLiteral("write"), QStringLiteral("对方 %1 不接收数据（%2字节等待发出），连接已断开")
                                            .arg(peerIp())
                                            .arg(bytesWaiting()));
#ifdef __linux__
    // What waits for it goes with the link: the system does not keep it for a peer that never reads.
    if (sock_ && sock_->socketDescriptor() >= 0) {
        const linger now{1, 0};
        ::setsockopt(int(sock_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
#endif
    fail(QStringLiteral("对方不接收数据"), TimedOut);
}

bool SocketSession::shut(bool abort)
{
    if (dead_)
        return false;
    // A connection that stayed up makes the failures of its peer news again.
    if (stayed())
        ForgetLinkFailures(failureKey());
    dead_ = true;
    ready_ = false;
    handshakeTimer_.stop();
    frameTimer_.stop();
    writeTimer_.stop();
    if (sock_) {
        sock_->disconnect(this);
        if (abort) {
            sock_->abort();
        } else {
            sock_->flush();
            sock_->disconnectFromHost();
        }
    }
    return true;
}

void SocketSession::close()
{
    shut(false);
    closed_ = true;
    inbox_.clear();
}

void SocketSession::fail(const QString& why, Lost reason)
{
    if (!shut(true))
        return;
    // The owner's refusal takes nothing more; any other loss first hands on
    // what came before it, as it would have been had no box been open.
    if (reason == Refused) {
        closed_ = true;
        inbox_.clear();
    } else {
        const QPointer<SocketSession> self(this);
        deliver();
        if (!self)
            return;
    }
    if (const auto lost = onLost)
        lost(reason, why);
}

} // namespace vt::net
