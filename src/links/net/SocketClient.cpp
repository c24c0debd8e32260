#include "links/net/SocketClient.h"

#include "core/Clock.h"
#include "core/mdlGeneralSub.h"
#include "links/net/SocketSession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

namespace vt
{

using namespace net;

namespace
{
bool ParsePort(const QString& text, quint16& port)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    if (!ok || p <= 0 || p > 65535)
        return false;
    port = quint16(p);
    return true;
}

// How soon parts held back for the system's share are tried again.
constexpr int kPaceMs = 5;

// Why a session ended, in the operator's words; empty when the peer just closed it.
QString LostText(SocketSession::Lost why, const QString& detail)
{
    switch (why) {
    case SocketSession::SocketError:
        return detail;
    case SocketSession::TimedOut:
        return QStringLiteral("对方没有应答");
    case SocketSession::BadFrame:
        // The frame reader says what was wrong in the operator's words.
        return detail.isEmpty() ? QStringLiteral("对方发来的数据帧格式错误") : QStringLiteral("对方发来的") + detail;
    case SocketSession::Refused:
        if (detail == QLatin1String("unexpected frame"))
            return QStringLiteral("对方发来无法识别的消息");
        return QString();
    default:
        return QString();
    }
}
} // namespace

SocketClient::SocketClient(QObject* parent) : QObject(parent)
{
    paceTimer_.setSingleShot(true);
    connect(&paceTimer_, &QTimer::timeout, this, [this] { pump(); });
}

SocketClient::~SocketClient()
{
    if (session_) {
        session_->onLost = nullptr;
        delete session_;
    }
}

void SocketClient::SetPort(const QString& port)
{
    port_ = port;
}

void SocketClient::SetHost(const QString& host)
{
    host_ = host.trimmed();
}

void SocketClient::refuse()
{
    // Reported as an event, like a refused connection, not inside the call.
    QMetaObject::invokeMethod(this, [this] { emit ConnectState(0); }, Qt::QueuedConnection);
}

void SocketClient::Connect()
{
    drop();
    secretRefused_ = false;
    linkStayed_ = false;
    lastError_.clear();
    QHostAddress host;
    quint16 port = 0;
    if (!host.setAddress(host_) || !ParsePort(port_, port) || secret_.isEmpty()) {
        refuse();
        return;
    }
    auto* sock = new QTcpSocket;
    auto* s = new SocketSession(sock, SocketSession::Dialer, secret_, kSocketLink, this);
    s->logSocketErrors = logSocketErrors_;
    s->logPeer = peerName();
    session_ = s;
    s->onReady = [this] {
        connected_ = true;
        upSince_ = Clock::tickCount();
        emit ConnectState(1);
    };
    s->onFrame = [this](FrameType t, const QList<QByteArray>& f) { onFrame(int(t), f); };
    s->onWritten = [this] { pump(); };
    s->onLost = [this, s](SocketSession::Lost why, const QString& detail) {
        lastError_ = LostText(why, detail);
        // A peer that hangs up on our proof, or answers it with a proof of its own
        // that fails, holds another secret.
        secretRefused_ = !connected_ && s->proofSent() &&
                         (why == SocketSession::Closed || why == SocketSession::SocketError ||
                          why == SocketSession::BadProof);
        linkStayed_ = connected_ && Clock::tickCount() - upSince_ >= quint32(kLinkStayedMs);
        connected_ = false;
        forgetLink();
        s->deleteLater();
        emit ConnectState(0);
    };
    connect(sock, &QTcpSocket::connected, s, [s, sock, host, port] {
        // Only the configured peer: a connection that lands elsewhere is refused.
        if (sock->peerAddress().isEqual(host, QHostAddress::ConvertV4MappedToIPv4) && sock->peerPort() == port)
            return;
        s->fail(QStringLiteral("peer address differs"));
    });
    s->start();
    sock->connectToHost(host, port);
}

QString SocketClient::peerName() const
{
    quint16 port = 0;
    ParsePort(port_, port);
    return host_ + QLatin1Char(':') + QString::number(port);
}

QString SocketClient::FailureKey() const
{
    return LinkFailureKey(kSocketProtocolTag, peerName());
}

void SocketClient::forgetLink()
{
    offers_.clear();
    outgoing_.clear();
    waiting_.clear();
    messages_.clear();
    waitingBytes_ = 0;
    paceTimer_.stop();
    fileTail_ = false;
    ended_.clear();
    accepted_.clear();
    unasked_.flush();
}

void SocketClient::drop()
{
    forgetLink();
    connected_ = false;
    if (session_) {
        session_->onLost = nullptr;
        session_->close();
        session_->deleteLater();
        session_.clear();
    }
}

void SocketClient::Close()
{
    const bool was = connected_;
    drop();
    if (was)
        emit ConnectState(0);
}

bool SocketClient::Connected() const
{
    return connected_ && session_ && session_->isReady();
}

bool SocketClient::Sending() const
{
    if (!outgoing_.empty() || !waiting_.empty() || !messages_.empty())
        return true;
    // The last parts of a file may still wait in the system for the peer to take them.
    fileTail_ = fileTail_ && session_ && session_->bytesWaiting() > 0;
    return fileTail_;
}

int SocketClient::put(FrameType type, QList<QByteArray> fields, const QString& offered, qint64 size)
{
    const qint64 bytes = FieldBytes(fields);
    const bool message = type == FrameType::Message;
    // A message waits only for queued messages and, while a file goes out, for
    // room beside its parts; pictures and offers wait behind the files going out.
    const bool goesNow = message
                             ? messages_.empty() && ((outgoing_.empty() && waiting_.empty()) ||
                                                     session_->bytesHeld() + bytes <= kMaxWaitingBytes / 2)
                             : outgoing_.empty() && waiting_.empty() && messages_.empty();
    if (goesNow) {
        if (!session_->send(type, fields))
            return TooLarge;
        if (!offered.isEmpty())
            noteOffer(offered, size);
        // Into the system at once, where it outlives this program.
        if (message)
            session_->flush();
        return Ok;
    }
    if (bytes + 64 > qint64(kMaxFrameBytes) || waitingBytes_ + bytes > kMaxWaitingBytes)
        return TooLarge;
    waitingBytes_ += bytes;
    (message ? messages_ : waiting_).push_back({type, std::move(fields), offered, size, bytes});
    pump();
    return Ok;
}

void SocketClient::noteOffer(const QString& path, qint64 size)
{
    // The same file may be offered again before the peer took it: each accept takes one offer.
    Offered& o = offers_[path];
    o.size = size;
    o.count = std::min(o.count + 1, 64);
}

void SocketClient::pump()
{
    // What goes from here leaves room in the session for one more frame of any
    // size, so that no send passes its bound (which ends the link as a peer that
    // does not read) because of what was queued.
    const auto room = [this](qint64 bytes) {
        return session_->bytesHeld() == 0 || session_->bytesHeld() + bytes <= kMaxWaitingBytes / 2;
    };
    while (session_) {
        if (!messages_.empty()) {
            if (!room(messages_.front().bytes))
                return;
            Waiting w = std::move(messages_.front());
            messages_.pop_front();
            waitingBytes_ -= w.bytes;
            if (!session_->send(w.type, w.fields))
                return; // the link is ending: nothing more goes out on it
            session_->flush();
            continue;
        }
        if (!outgoing_.empty()) {
            if (session_->bytesHeld() >= kSocketChunkBytes)
                return; // the next bytes written to the system call again
            if (session_->bytesWaiting() >= kFileAheadBytes) {
                // The system holds enough for the peer; once this program holds nothing, no
                // write will call again: look again shortly.
                if (session_->bytesHeld() == 0)
                    paceTimer_.start(kPaceMs);
                return;
            }
            sendPart();
            continue;
        }
        if (!waiting_.empty()) {
            // Sent as the peer takes them, not all at once after the file's end.
            if (!room(waiting_.front().bytes))
                return;
            Waiting w = std::move(waiting_.front());
            waiting_.pop_front();
            waitingBytes_ -= w.bytes;
            // An offer sent from here is not waited for: the peer takes what
            // follows it only after the file it accepts.
            if (!session_->send(w.type, w.fields))
                return;
            if (!w.offered.isEmpty())
                noteOffer(w.offered, w.size);
            continue;
        }
        return;
    }
}

int SocketClient::SendCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent)
{
    if (!Connected())
        return NotConnected;
    return put(FrameType::Message, {QByteArray::number(CmdMode), QByteArray::number(CmdType),
                                    QByteArray::number(CmdState), CmdContent.toUtf8()});
}

int SocketClient::SendPicture(const QString& path, int)
{
    if (!Connected())
        return NotConnected;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NoFile;
    if (file.size() > qint64(kMaxFrameBytes) - 1024)
        return TooLarge;
    return put(FrameType::Picture, {path.toUtf8(), file.readAll()});
}

int SocketClient::SendFile(const QString& path, const QString& param, int)
{
    if (!Connected())
        return NotConnected;
    const QFileInfo info(path);
    if (!info.isFile())
        return NoFile;
    if (info.size() > kMaxSocketFileBytes)
        return TooLarge;
    const QDateTime modified = info.lastModified();
    return put(FrameType::FileOffer,
               {path.toUtf8(), QByteArray::number(info.size()), QByteArray::number(modified.toMSecsSinceEpoch()),
                modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8(), param.toUtf8()},
               path, info.size());
}

void SocketClient::onFrame(int type, const QList<QByteArray>& f)
{
    switch (FrameType(type)) {
    case FrameType::Message:
        if (const auto cmd = DecodeSocketCmd(f)) {
            emit ReceiveCmd(cmd->mode, cmd->type, cmd->state, cmd->content);
            return;
        }
        break;
    case FrameType::FileAccept:
        if (f.size() == 1) {
            sendAccepted(QString::fromUtf8(f[0]));
            return;
        }
        break;
    case FrameType::FileRefuse:
        if (f.size() == 2) {
            const QString path = QString::fromUtf8(f[0]);
            // Only the refusal of a file offered on this connection is news;
            // any other is counted, whatever it says.
            if (!takeRefusal(path)) {
                unasked_.note(QStringLiteral("已忽略对方 (%1) 对本机未提供的文件的拒绝").arg(host_));
                return;
            }
            const QString why = QString::fromUtf8(f[1]).left(200);
            if (logRefusals_)
                ShowErr(QStringLiteral("SocketClient"),
                        QStringLiteral("对方未接收文件 %1：%2").arg(path.left(260), why), false, true);
            emit FileRefused(path, why);
            return;
        }
        break;
    default:
        break;
    }
    if (session_)
        session_->fail(QStringLiteral("unexpected frame"));
}

bool SocketClient::takeRefusal(const QString& path)
{
    // The peer refuses in the order it handles what it got, and takes a second
    // offer of a path only after the file of the first: a refusal while that
    // file goes out or after it was sent whole is the file's, never an offer
    // that the peer has yet to handle (its accept would then find no offer).
    const auto going =
        std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) { return o.path == path; });
    if (going != outgoing_.end()) {
        // Refused while it goes out: withdrawn, its end marking that no more of
        // it follows; what follows it goes on.
        const bool begun = going->sent > 0;
        outgoing_.erase(going);
        if (begun && session_)
            session_->send(FrameType::FileEnd, {path.toUtf8()});
        pump();
        return true;
    }
    if (const auto ended = ended_.find(path); ended != ended_.end()) {
        // A file sent whole that the peer did not keep: nothing more to withdraw.
        if (--*ended <= 0)
            ended_.erase(ended);
        return true;
    }
    if (const auto offered = offers_.find(path); offered != offers_.end()) {
        if (--offered->count <= 0)
            offers_.erase(offered);
        return true;
    }
    return false;
}

void SocketClient::sendAccepted(const QString& path)
{
    // Only a file this end offered goes out, whatever the peer asks for.
    const auto offered = offers_.find(path);
    if (offered == offers_.end())
        return;
    Outgoing o;
    o.path = path;
    o.size = offered->size;
    if (--offered->count <= 0)
        offers_.erase(offered);
    o.file = std::make_shared<QFile>(path);
    if (!o.file->open(QIODevice::ReadOnly))
        o.file.reset();
    accepted_.insert(path);
    outgoing_.push_back(std::move(o));
    pump();
}

void SocketClient::sendPart()
{
    Outgoing& o = outgoing_.front();
    const QByteArray key = o.path.toUtf8();
    const QByteArray chunk =
        o.file && o.sent < o.size ? o.file->read(std::min(kSocketChunkBytes, o.size - o.sent)) : QByteArray();
    if (chunk.isEmpty()) {
        // Whole, or a short file that ends early: the receiver sees the size differ and drops it.
        int& ended = ended_[o.path];
        ended = std::min(ended + 1, 64);
        outgoing_.pop_front();
        session_->send(FrameType::FileEnd, {key});
        fileTail_ = true;
        return;
    }
    if (!session_->send(FrameType::FileData, {key, chunk})) {
        // The link is ending; nothing more goes out on it.
        outgoing_.clear();
        return;
    }
    o.sent += chunk.size();
    const int sent = int(o.sent / 1024), size = int(o.size / 1024);
    emit SendProgress(sent, size);
}

} // namespace vt
