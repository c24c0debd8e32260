#pragma once
// The socket server object of the SDK's socket library: listens on a port
// and takes connections only from the one configured peer address, and only
// once the peer proved the shared secret. It hands on messages and file
// offers, stores accepted files at the place the caller names (keeping the
// sender's modification time), and stores pictures, by base name only, in
// its picture folder. Results are 0 on success, negative on failure.
// Messages are handed on as they come, also while a file comes. Pictures and
// offers that a client sends after a file it offered and the owner accepted
// while the offer was handed on are handed on after that file has come, as the
// client sent them; they are dropped with the connection should it end first.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace vt
{

namespace net
{
class SocketSession;
}

class SocketServer : public QObject
{
    Q_OBJECT
public:
    enum Result { Ok = 0, Failed = -1, NoClient = -2, NoOffer = -3, CannotWrite = -4 };

    explicit SocketServer(QObject* parent = nullptr);
    ~SocketServer() override;

    void SetPort(const QString& port);
    // The one address a client may connect from; empty refuses every client.
    void SetAllowedPeer(const QString& address);
    void SetLinkSecret(const QByteArray& secret) { secret_ = secret; }
    // Where received pictures go; empty drops them.
    void SetPictureFolder(const QString& folder) { pictureFolder_ = folder; }
    // One client at a time: a client that proves the secret while another is
    // linked is handed on nothing of what it sends and raises no ConnectState;
    // it is sent the message (mode, type, turnedAway, the linked one's
    // address) and closed once it has had kTurnAwayMs to read it, the one
    // linked is sent (mode, type, toLinked, the turned-away one's address),
    // and TurnedAway is raised. Without it every client is taken.
    struct OneClient {
        int mode = 0;
        int type = 0;
        int turnedAway = 0;
        int toLinked = 0;
    };
    void SetOneClient(const OneClient& messages) { oneClient_ = messages; }
    static constexpr int kTurnAwayMs = 3000;
    // Listens on loopback when the allowed peer is loopback, else on every IPv4 address.
    int Listen();
    void Stop();
    // The port actually listened on (the set one, or the one picked for port 0).
    quint16 ListenPort() const;
    int SendCmd(const QString& ClientIP, int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    QString LocalIP() const;
    // Asks the client for an offered file and stores it at localPath when it has come whole.
    int AcceptFile(const QString& ClientIP, const QString& offered, qint64 size, const QString& localPath,
                   const QString& firstTime, const QString& secondTime);
    // The owner answered an offer without accepting it (present, not stored): it is forgotten.
    void DropOffer(const QString& ClientIP, const QString& offered);
    // Why the file last handed on as not received (ReceiveFile state 0) failed, in
    // the operator's words; empty when path is not that file.
    QString FileFailure(const QString& path) const;

signals:
    void ConnectState(const QString& ClientIP, int ConnState);
    void ReceiveCmd(const QString& ClientIP, int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    void ReceiveFile(const QString& ClientIP, const QString& FileName, int FileState);
    // The peer at the allowed address did not prove the secret: it holds another one.
    void SecretRefused(const QString& ClientIP);
    // A client proved the secret while another was linked, and was turned away (SetOneClient).
    void TurnedAway(const QString& ClientIP);

private:
    struct Offer;
    struct Transfer;
    struct Client;

    void onNewConnection();
    // The client proved the secret: linked, or turned away while another is.
    void onReady(Client* c);
    // Logs a connection from an address other than the allowed peer once, and counts the others.
    void refuseOther(const QHostAddress& from);
    // Logs how many such connections were refused without a line of their own.
    void flushOthers();
    // The key of this server's own failures (LogLinkFailure).
    QString failureKey() const;
    void onFrame(Client* c, int type, const QList<QByteArray>& f);
    // Takes the frame, or holds it while a file the client sent before it is still coming.
    void take(Client* c, int type, const QList<QByteArray>& f);
    // Takes what was held once no file is coming; false when the client went meanwhile.
    bool takeHeld(Client* c);
    bool alive(const Client* c) const;
    void onOffer(Client* c, const QList<QByteArray>& f);
    void onFileData(Client* c, const QList<QByteArray>& f);
    void onFileEnd(Client* c, const QList<QByteArray>& f);
    void onPicture(Client* c, const QList<QByteArray>& f);
    // Logs the refusal of an offered file and tells the peer.
    void refuseFile(Client* c, const QByteArray& path, const QString& why);
    // Hands on an accepted file as not received, keeping why for FileFailure.
    void fileFailed(const QString& ip, const QString& path, const QString& why);
    void lose(Client* c);
    Client* findClient(const QString& ip) const;

    QString port_;
    QHostAddress allowed_;
    QByteArray secret_;
    QString pictureFolder_;
    QTcpServer* server_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
    // Connections from other addresses refused without a line of their own.
    int othersLeftOut_ = 0;
    QString failedPath_, failedWhy_;
    std::optional<OneClient> oneClient_;
};

} // namespace vt
