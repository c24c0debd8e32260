#include "links/net/SocketServer.h"

#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "links/net/SocketSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSet>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <deque>
#include <map>

namespace vt
{

using namespace net;

namespace
{
constexpr int kMaxOffersPerClient = 64;

const QString kWhere = QStringLiteral("SocketServer");

// Every refusal leaves one line in the log; a flood of the same one is
// counted there rather than repeated. A lost connection is logged once for
// each kind of loss until a connection of that peer stays up.
void Log(const QString& text)
{
    ShowErr(kWhere, text, false, true);
}

// A name from the peer, cut to a length that fits a log line.
QString Shown(const QByteArray& name)
{
    return QString::fromUtf8(name.left(260));
}

// Why a file could not be written, in the operator's words: the disk is full
// (for the rest of it to come), or the system's reason.
QString WriteFailure(const QFileDevice& file, qint64 stillToCome)
{
    // A write that took part of the bytes without an error met a full disk.
    const QString said = file.error() == QFileDevice::NoError ? QStringLiteral("磁盘空间不足")
                                                              : WriteFailureWords(file.errorString());
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < stillToCome)
        return QStringLiteral("磁盘空间不足");
    return said;
}

QString LostText(SocketSession::Lost why, const QString& detail)
{
    switch (why) {
    case SocketSession::Closed:
        return QStringLiteral("对方已断开连接");
    case SocketSession::TimedOut:
        return QStringLiteral("超时");
    case SocketSession::BadFrame:
        return QStringLiteral("收到无效的数据");
    case SocketSession::BadProof:
        return QStringLiteral("对方未通过链路密钥验证");
    case SocketSession::SocketError:
    case SocketSession::Refused:
        break;
    }
    return detail.isEmpty() ? QStringLiteral("连接出错") : detail;
}
} // namespace

struct SocketServer::Offer {
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

struct SocketServer::Transfer {
    std::unique_ptr<WholeFile> file;
    qint64 size = 0;
    qint64 received = 0;
    qint64 modifiedMs = 0;
};

struct SocketServer::Client {
    QPointer<SocketSession> session;
    QString ip;
    bool ready = false;
    // Proved the secret while another client was linked: nothing it sends is taken.
    bool turnedAway = false;
    QHash<QString, Offer> offers;
    std::map<QString, Transfer> transfers;
    // Pictures and offers that came after an accepted file, held until it has come, and their bytes.
    std::deque<std::pair<int, QList<QByteArray>>> held;
    qint64 heldBytes = 0;
    // Files refused while they came: the parts of them still under way are dropped.
    QSet<QString> dropping;
};

SocketServer::SocketServer(QObject* parent) : QObject(parent) {}

SocketServer::~SocketServer()
{
    for (auto& c : clients_)
        if (c->session) {
            c->session->onLost = nullptr;
            delete c->session;
        }
}

void SocketServer::SetPort(const QString& port)
{
    port_ = port;
}

void SocketServer::SetAllowedPeer(const QString& address)
{
    allowed_ = QHostAddress();
    QHostAddress a;
    if (a.setAddress(address.trimmed()))
        allowed_ = a;
}

int SocketServer::Listen()
{
    bool ok = false;
    const int port = port_.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535 || secret_.isEmpty() || allowed_.isNull())
        return Failed;
    if (server_ && server_->isListening())
        return Ok;
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &SocketServer::onNewConnection);
    }
    const QHostAddress on = allowed_.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                  : QHostAddress(QHostAddress::AnyIPv4);
    return server_->listen(on, quint16(port)) ? Ok : Failed;
}

quint16 SocketServer::ListenPort() const
{
    return server_ ? server_->serverPort() : 0;
}

void SocketServer::Stop()
{
    if (server_)
        server_->close();
    flushOthers();
    // Every client goes, each reported as lost.
    while (!clients_.empty())
        lose(clients_.back().get());
}

QString SocketServer::LocalIP() const
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

void SocketServer::onNewConnection()
{
    while (QTcpSocket* sock = server_->nextPendingConnection()) {
        if (!sock->peerAddress().isEqual(allowed_, QHostAddress::ConvertV4MappedToIPv4)) {
            refuseOther(sock->peerAddress());
            sock->abort();
            sock->deleteLater();
            continue;
        }
        auto c = std::make_unique<Client>();
        Client* cp = c.get();
        auto* s = new SocketSession(sock, SocketSession::Acceptor, secret_, kSocketLink, this);
        cp->session = s;
        cp->ip = s->peerIp();
        s->onReady = [this, cp] { onReady(cp); };
        s->onFrame = [this, cp](FrameType t, const QList<QByteArray>& f) { onFrame(cp, int(t), f); };
        s->onLost = [this, cp](SocketSession::Lost why, const QString& detail) {
            // lose() drops this closure with the session's onLost: nothing of it is used after.
            SocketServer* self = this;
            const QString ip = cp->ip;
            const bool refused = why == SocketSession::BadProof && !cp->ready;
            // A peer that fails the same way at every try leaves one line; a
            // client turned away was said when it was, and its end is no loss
            // of the link (whose own end must still be logged).
            const QString lost = LostText(why, detail);
            if (cp->session && !cp->turnedAway)
                LogLinkFailure(cp->session->failureKey(), QStringLiteral("lost ") + lost, kWhere,
                               QStringLiteral("与 %1 的连接已断开：%2").arg(ip, lost));
            self->lose(cp);
            if (refused)
                emit self->SecretRefused(ip);
        };
        clients_.push_back(std::move(c));
        s->start();
    }
}

void SocketServer::onReady(Client* c)
{
    const auto linked = std::find_if(clients_.begin(), clients_.end(),
                                     [c](const auto& p) { return p.get() != c && p->ready; });
    if (!oneClient_ || linked == clients_.end()) {
        c->ready = true;
        flushOthers();
        emit ConnectState(c->ip, 1);
        return;
    }
    // The one linked keeps the link; this one hears why it is not taken, and
    // the one linked that it was tried (a connection of a peer that went
    // without a word, say a machine started again, ends on that).
    c->turnedAway = true;
    // Its end is no failure of the link to that address, which is logged once a kind.
    if (c->session)
        c->session->logSocketErrors = false;
    const QString linkedIp = (*linked)->ip;
    const auto say = [this](Client* to, int state, const QString& content) {
        if (to->session)
            to->session->send(FrameType::Message, {QByteArray::number(oneClient_->mode),
                                                   QByteArray::number(oneClient_->type),
                                                   QByteArray::number(state), content.toUtf8()});
    };
    say(c, oneClient_->turnedAway, linkedIp);
    say(linked->get(), oneClient_->toLinked, c->ip);
    // Closed once it has had time to read why (it closes itself on it).
    const QPointer<SocketSession> session = c->session;
    QTimer::singleShot(kTurnAwayMs, this, [this, c, session] {
        if (alive(c) && c->session == session)
            lose(c);
    });
    emit TurnedAway(c->ip);
}

QString SocketServer::failureKey() const
{
    return LinkFailureKey(kSocketProtocolTag, QStringLiteral("listening on ") + QString::number(ListenPort()));
}

void SocketServer::refuseOther(const QHostAddress& from)
{
    // One line however many addresses try: the others are counted, not each
    // remembered, so neither the log nor this program grows with them.
    if (!LogLinkFailure(failureKey(), QStringLiteral("other address"), kWhere,
                        QStringLiteral("拒绝来自 %1 的连接：不是设定的对方地址").arg(from.toString())))
        ++othersLeftOut_;
}

void SocketServer::flushOthers()
{
    if (othersLeftOut_ > 0)
        Log(QStringLiteral("另有 %1 个来自非设定地址的连接被拒绝").arg(othersLeftOut_));
    othersLeftOut_ = 0;
}

bool SocketServer::alive(const Client* c) const
{
    return std::any_of(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; });
}

void SocketServer::lose(Client* c)
{
    auto it = std::find_if(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == clients_.end())
        return;
    std::unique_ptr<Client> gone = std::move(*it);
    clients_.erase(it);
    if (gone->session) {
        gone->session->onLost = nullptr;
        gone->session->close();
        gone->session->deleteLater();
    }
    // Unfinished files are dropped; what was there before stays. What waited
    // behind them goes too: the client offers it again on its next connection.
    for (auto& [path, t] : gone->transfers) {
        Log(QStringLiteral("文件 %1 未收完（收到%2字节，应为%3字节），已丢弃")
                .arg(path.left(260))
                .arg(t.received)
                .arg(t.size));
        t.file->cancelWriting();
        fileFailed(gone->ip, path, QStringLiteral("连接已断开，文件未收完"));
    }
    if (gone->ready)
        emit ConnectState(gone->ip, 0);
}

SocketServer::Client* SocketServer::findClient(const QString& ip) const
{
    // The newest connection from that address answers.
    for (auto it = clients_.rbegin(); it != clients_.rend(); ++it)
        if ((*it)->ready && (*it)->ip == ip)
            return it->get();
    return nullptr;
}

int SocketServer::SendCmd(const QString& ClientIP, int CmdMode, int CmdType, int CmdState,
                          const QString& CmdContent)
{
    Client* c = findClient(ClientIP);
    if (!c || !c->session)
        return NoClient;
    const QList<QByteArray> f{QByteArray::number(CmdMode), QByteArray::number(CmdType),
                              QByteArray::number(CmdState), CmdContent.toUtf8()};
    return c->session->send(FrameType::Message, f) ? Ok : Failed;
}

void SocketServer::DropOffer(const QString& ClientIP, const QString& offered)
{
    if (Client* c = findClient(ClientIP))
        c->offers.remove(offered);
}

QString SocketServer::FileFailure(const QString& path) const
{
    return path == failedPath_ ? failedWhy_ : QString();
}

void SocketServer::fileFailed(const QString& ip, const QString& path, const QString& why)
{
    failedPath_ = path;
    failedWhy_ = why;
    emit ReceiveFile(ip, path, 0);
}

int SocketServer::AcceptFile(const QString& ClientIP, const QString& offered, qint64, const QString& localPath,
                             const QString&, const QString&)
{
    Client* c = findClient(ClientIP);
    if (!c || !c->session)
        return NoClient;
    if (!c->offers.contains(offered) || c->transfers.count(offered))
        return NoOffer;
    if (localPath.isEmpty())
        return CannotWrite;
    QDir().mkpath(QFileInfo(localPath).absolutePath());
    Transfer t;
    t.file = std::make_unique<WholeFile>(localPath);
    if (!OpenWhole(*t.file, nullptr))
        return CannotWrite;
    const Offer o = c->offers.take(offered);
    t.size = o.size;
    t.modifiedMs = o.modifiedMs;
    if (!c->session->send(FrameType::FileAccept, {offered.toUtf8()})) {
        t.file->cancelWriting();
        return Failed;
    }
    c->transfers.emplace(offered, std::move(t));
    return Ok;
}

void SocketServer::onFrame(Client* c, int type, const QList<QByteArray>& f)
{
    // Read and dropped: it is not the client linked.
    if (c->turnedAway)
        return;
    const FrameType t = FrameType(type);
    if (!c->dropping.isEmpty() && t != FrameType::Message) {
        const QString path = f.isEmpty() ? QString() : QString::fromUtf8(f[0]);
        if ((t == FrameType::FileData || t == FrameType::FileEnd) && c->dropping.contains(path)) {
            // The rest of a file refused while it came; its end says no more of it follows.
            if (t == FrameType::FileEnd) {
                c->dropping.remove(path);
                takeHeld(c);
            }
            return;
        }
        // A client that marks no end sends anything else only after the rest of it.
        c->dropping.clear();
        if (!takeHeld(c))
            return;
    }
    // Messages and the parts of a file are taken at once; a picture or an offer
    // that came after an accepted file waits for that file's end, so that the
    // owner sees them in the order the client sent them (an owner that accepts
    // an offer while it is handed on has the pictures and offers sent after the
    // offer follow the file).
    if ((t == FrameType::FileOffer || t == FrameType::Picture) &&
        (!c->transfers.empty() || !c->dropping.isEmpty() || !c->held.empty())) {
        const qint64 bytes = FieldBytes(f);
        if (c->heldBytes + bytes > kMaxWaitingBytes) {
            if (c->session)
                c->session->fail(QStringLiteral("等待文件期间收到的消息太多"));
            return;
        }
        c->heldBytes += bytes;
        c->held.emplace_back(type, f);
        return;
    }
    take(c, type, f);
}

bool SocketServer::takeHeld(Client* c)
{
    while (alive(c) && c->transfers.empty() && c->dropping.isEmpty() && !c->held.empty()) {
        const auto [type, f] = std::move(c->held.front());
        c->held.pop_front();
        c->heldBytes -= FieldBytes(f);
        take(c, type, f);
    }
    return alive(c);
}

void SocketServer::take(Client* c, int type, const QList<QByteArray>& f)
{
    switch (FrameType(type)) {
    case FrameType::Message:
        if (const auto cmd = DecodeSocketCmd(f)) {
            emit ReceiveCmd(c->ip, cmd->mode, cmd->type, cmd->state, cmd->content);
            return;
        }
        break;
    case FrameType::FileOffer:
        if (f.size() == 5)
            return onOffer(c, f);
        break;
    case FrameType::FileData:
        if (f.size() == 2)
            return onFileData(c, f);
        break;
    case FrameType::FileEnd:
        if (f.size() == 1)
            return onFileEnd(c, f);
        break;
    case FrameType::Picture:
        if (f.size() == 2)
            return onPicture(c, f);
        break;
    default:
        break;
    }
    if (c->session)
        c->session->fail(QStringLiteral("收到不应有的数据帧（类型%1，%2个字段）").arg(type).arg(f.size()));
}

void SocketServer::refuseFile(Client* c, const QByteArray& path, const QString& why)
{
    Log(QStringLiteral("拒绝接收 %1 的文件 %2：%3").arg(c->ip, Shown(path), why));
    if (c->session)
        c->session->send(FrameType::FileRefuse, {path, why.toUtf8()});
}

void SocketServer::onOffer(Client* c, const QList<QByteArray>& f)
{
    bool okSize = false, okTime = false;
    Offer o;
    o.size = f[1].toLongLong(&okSize);
    o.modifiedMs = f[2].toLongLong(&okTime);
    // A file past the limit is never asked for; the offer is not even shown.
    QString why;
    if (!okSize || o.size < 0)
        why = QStringLiteral("文件大小无效");
    else if (o.size > kMaxSocketFileBytes)
        why = QStringLiteral("文件超过%1MB").arg(kMaxSocketFileBytes / (1024 * 1024));
    else if (!okTime)
        why = QStringLiteral("修改时间无效");
    else if (std::any_of(f.begin(), f.end(), [](const QByteArray& x) { return x.contains('*'); }))
        // The offer is handed on as one text split at "*".
        why = QStringLiteral("文件名或参数含有“*”");
    else if (c->offers.size() >= kMaxOffersPerClient)
        why = QStringLiteral("未处理的文件太多");
    if (!why.isEmpty())
        return refuseFile(c, f[0], why);
    const QString path = QString::fromUtf8(f[0]);
    c->offers.insert(path, o);
    QStringList parts;
    for (const QByteArray& x : f)
        parts << QString::fromUtf8(x);
    emit ReceiveCmd(c->ip, 2, 0, 2, parts.join(QLatin1Char('*')));
}

void SocketServer::onFileData(Client* c, const QList<QByteArray>& f)
{
    const QString path = QString::fromUtf8(f[0]);
    auto it = c->transfers.find(path);
    if (it == c->transfers.end()) {
        c->session->fail(QStringLiteral("收到未请求的文件数据"));
        return;
    }
    Transfer& t = it->second;
    if (t.received + f[1].size() > t.size) {
        Log(QStringLiteral("文件 %1 比对方所说的长，已丢弃").arg(path.left(260)));
        t.file->cancelWriting();
        c->transfers.erase(it);
        fileFailed(c->ip, path, QStringLiteral("文件比所说的长"));
        if (alive(c) && c->session)
            c->session->fail(QStringLiteral("文件比所说的长"));
        return;
    }
    if (t.file->write(f[1]) != f[1].size()) {
        // This file is not stored, and the link stays: the client hears why, and
        // the parts of it still under way are dropped.
        const QString why = WriteFailure(*t.file, t.size - t.received);
        t.file->cancelWriting();
        c->transfers.erase(it);
        c->dropping.insert(path);
        refuseFile(c, f[0], why);
        fileFailed(c->ip, path, why);
        return;
    }
    t.received += f[1].size();
}

void SocketServer::onFileEnd(Client* c, const QList<QByteArray>& f)
{
    const QString path = QString::fromUtf8(f[0]);
    auto it = c->transfers.find(path);
    if (it == c->transfers.end())
        return;
    Transfer t = std::move(it->second);
    c->transfers.erase(it);
    const bool whole = t.received == t.size;
    QString why;
    bool stored = whole && CommitWhole(*t.file, &why);
    if (!stored) {
        if (!whole)
            why = QStringLiteral("文件未收完（收到%1字节，应为%2字节）").arg(t.received).arg(t.size);
        t.file->cancelWriting();
        refuseFile(c, f[0], why);
    } else {
        // The same-file test on the next offer compares modification times.
        QFile done(t.file->fileName());
        if (done.open(QIODevice::ReadWrite))
            done.setFileTime(QDateTime::fromMSecsSinceEpoch(t.modifiedMs), QFileDevice::FileModificationTime);
    }
    if (stored) {
        if (failedPath_ == path)
            failedPath_.clear();
        emit ReceiveFile(c->ip, path, 1);
    } else {
        fileFailed(c->ip, path, why);
    }
    // What the client sent after the file comes now.
    takeHeld(c);
}

void SocketServer::onPicture(Client* c, const QList<QByteArray>& f)
{
    const QString path = QString::fromUtf8(f[0]);
    const QString name = ConfinedFileName(path);
    bool stored = false;
    QString why;
    if (!pictureFolder_.isEmpty() && !name.isEmpty()) {
        QDir().mkpath(pictureFolder_);
        stored = SaveFileWhole(QDir(pictureFolder_).filePath(name), f[1], &why);
    }
    if (!stored)
        Log(QStringLiteral("未保存 %1 发来的图片 %2").arg(c->ip, Shown(f[0])) +
            (why.isEmpty() ? QString() : QStringLiteral("：") + why));
    // A picture the disk did not take is not received, and why is told as for a file.
    if (!why.isEmpty())
        fileFailed(c->ip, path, why);
    else
        emit ReceiveFile(c->ip, path, stored ? 1 : 0);
}

} // namespace vt
