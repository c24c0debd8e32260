#include "links/net/SocketServer.h"

#include "core/mdlFile.h"
#include "links/net/SocketSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

namespace vt
{

using namespace net;

namespace
{
constexpr int kMaxOffersPerClient = 64;
}

struct SocketServer::Offer {
    qint64 size = 0;
    qint64 modifiedMs = 0;
};

struct SocketServer::Transfer {
    std::unique_ptr<QSaveFile> file;
    qint64 size = 0;
    qint64 received = 0;
    qint64 modifiedMs = 0;
};

struct SocketServer::Client {
    QPointer<SocketSession> session;
    QString ip;
    bool ready = false;
    QHash<QString, Offer> offers;
    std::map<QString, Transfer> transfers;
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
            sock->abort();
            sock->deleteLater();
            continue;
        }
        auto c = std::make_unique<Client>();
        Client* cp = c.get();
        auto* s = new SocketSession(sock, SocketSession::Acceptor, secret_, kSocketLink, this);
        cp->session = s;
        cp->ip = s->peerIp();
        s->onReady = [this, cp] {
            cp->ready = true;
            emit ConnectState(cp->ip, 1);
        };
        s->onFrame = [this, cp](FrameType t, const QList<QByteArray>& f) { onFrame(cp, int(t), f); };
        s->onLost = [this, cp](SocketSession::Lost, const QString&) { lose(cp); };
        clients_.push_back(std::move(c));
        s->start();
    }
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
    // Unfinished files are dropped; what was there before stays.
    for (auto& [path, t] : gone->transfers) {
        t.file->cancelWriting();
        emit ReceiveFile(gone->ip, path, 0);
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
    t.file = std::make_unique<QSaveFile>(localPath);
    if (!t.file->open(QIODevice::WriteOnly))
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
    switch (FrameType(type)) {
    case FrameType::Message: {
        bool ok[3] = {};
        const int m = f.value(0).toInt(&ok[0]), t = f.value(1).toInt(&ok[1]), s = f.value(2).toInt(&ok[2]);
        if (f.size() == 4 && ok[0] && ok[1] && ok[2]) {
            emit ReceiveCmd(c->ip, m, t, s, QString::fromUtf8(f[3]));
            return;
        }
        break;
    }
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
        c->session->fail(QStringLiteral("unexpected frame"));
}

void SocketServer::onOffer(Client* c, const QList<QByteArray>& f)
{
    bool okSize = false, okTime = false;
    Offer o;
    o.size = f[1].toLongLong(&okSize);
    o.modifiedMs = f[2].toLongLong(&okTime);
    // A file past the limit is never asked for; the offer is not even shown.
    if (!okSize || !okTime || o.size < 0 || o.size > kMaxSocketFileBytes || c->offers.size() >= kMaxOffersPerClient)
        return;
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
        c->session->fail(QStringLiteral("data for a file not asked for"));
        return;
    }
    Transfer& t = it->second;
    if (t.received + f[1].size() > t.size || t.file->write(f[1]) != f[1].size()) {
        t.file->cancelWriting();
        c->transfers.erase(it);
        emit ReceiveFile(c->ip, path, 0);
        c->session->fail(QStringLiteral("file longer than offered"));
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
    bool stored = t.received == t.size && t.file->commit();
    if (!stored) {
        t.file->cancelWriting();
    } else {
        // The same-file test on the next offer compares modification times.
        QFile done(t.file->fileName());
        if (done.open(QIODevice::ReadWrite))
            done.setFileTime(QDateTime::fromMSecsSinceEpoch(t.modifiedMs), QFileDevice::FileModificationTime);
    }
    emit ReceiveFile(c->ip, path, stored ? 1 : 0);
}

void SocketServer::onPicture(Client* c, const QList<QByteArray>& f)
{
    const QString path = QString::fromUtf8(f[0]);
    const QString name = ConfinedFileName(path);
    bool stored = false;
    if (!pictureFolder_.isEmpty() && !name.isEmpty()) {
        QDir().mkpath(pictureFolder_);
        QSaveFile out(QDir(pictureFolder_).filePath(name));
        stored = out.open(QIODevice::WriteOnly) && out.write(f[1]) == f[1].size() && out.commit();
    }
    emit ReceiveFile(c->ip, path, stored ? 1 : 0);
}

} // namespace vt
