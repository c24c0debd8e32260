#pragma once
// The socket client object of the SDK's socket library: connects to one
// configured literal address (never a name to look up), proves the shared
// secret, then sends messages, pictures and offered files and hands back
// the messages it receives. Results are 0 on success, negative on failure.
#include "links/net/FrameCodec.h"
#include "links/net/LeftOutMessages.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>

class QFile;

namespace vt
{

namespace net
{
class SocketSession;
}

class SocketClient : public QObject
{
    Q_OBJECT
public:
    enum Result { Ok = 0, NotConnected = -1, NoFile = -2, TooLarge = -3 };

    explicit SocketClient(QObject* parent = nullptr);
    ~SocketClient() override;

    void SetPort(const QString& port);
    void SetHost(const QString& host);
    void SetLinkSecret(const QByteArray& secret) { secret_ = secret; }
    // The outcome arrives as ConnectState: 1 once the peer proved the secret,
    // 0 when the address, port or secret is unusable or the peer refuses.
    void Connect();
    // Raises ConnectState 0 when a connection was made.
    void Close();
    bool Connected() const;
    // The last connection failed because the peer would not take this end's
    // proof of the secret: the two ends hold different secrets. Cleared by Connect.
    bool SecretRefused() const { return secretRefused_; }
    // Why the last connection failed or was lost, in the operator's words; cleared by Connect.
    QString LastError() const { return lastError_; }
    // Off: socket errors are not logged here, the owner reports LastError() as it sees fit.
    void SetLogSocketErrors(bool on) { logSocketErrors_ = on; }
    // The peer as the link's failures are logged once per kind (net::LogLinkFailure).
    QString FailureKey() const;
    // The last connection had stayed up net::kLinkStayedMs when it was lost.
    bool LinkStayed() const { return linkStayed_; }

    // A message goes out at once, between the parts of a file going out;
    // pictures and offers sent while an accepted file goes out follow its end,
    // in the order they were sent.
    int SendPicture(const QString& path, int flags);
    // Offers the file; it goes out when the peer accepts it, as fast as the peer takes it.
    int SendFile(const QString& path, const QString& param, int flags);
    int SendCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    // A file is going out, or sends wait for the peer to take what is ahead of
    // them, or a file's last parts wait for the peer: an answer to what was sent
    // cannot be due yet.
    bool Sending() const;
    // The peer accepted a file offered under this path on this connection.
    bool FileAccepted(const QString& path) const { return accepted_.contains(path); }
    // Off: the peer's refusals of files are not logged here; the owner hears them as FileRefused.
    void SetLogRefusals(bool on) { logRefusals_ = on; }

signals:
    void ConnectState(int ConnState);
    void ReceiveCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    void SendProgress(int Position, int Max);
    // The peer will not take (or did not store) a file offered or sent under this path, and why.
    void FileRefused(const QString& path, const QString& why);

private:
    void refuse();
    // Sends the frame now, or queues it: a message until the peer lets it go,
    // a picture or an offer behind the files going out.
    int put(net::FrameType type, QList<QByteArray> fields, const QString& offered = QString(),
            qint64 size = 0);
    void noteOffer(const QString& path, qint64 size);
    void onFrame(int type, const QList<QByteArray>& f);
    // Matches the peer's refusal of path to what it refuses: the file going
    // out, else a file sent whole, else an offer; false for none of them.
    bool takeRefusal(const QString& path);
    void sendAccepted(const QString& path);
    // Sends what waits as far as the peer takes it: queued messages first, then
    // the next parts of the files going out, then what waited behind them.
    void pump();
    // The next part of the file going out, or its end.
    void sendPart();
    // The peer's address and port, as its failures are remembered.
    QString peerName() const;
    // Forgets what was offered and sent on the connection that ends.
    void forgetLink();
    void drop();

    QString host_;
    QString port_;
    QByteArray secret_;
    QPointer<net::SocketSession> session_;
    bool connected_ = false;
    bool secretRefused_ = false;
    bool logSocketErrors_ = true;
    bool logRefusals_ = true;
    QString lastError_;
    // Offered files by the path sent, waiting for the peer's accept: the size
    // offered last (as the peer holds it) and how many offers wait, for the
    // same file may be offered again before the peer took it.
    struct Offered {
        qint64 size = 0;
        int count = 0;
    };
    QHash<QString, Offered> offers_;
    // Frames not yet handed to the session, in order, and their bytes: pictures
    // and offers sent while a file was going out, and messages that wait for
    // the peer to take what is ahead of them.
    struct Waiting {
        net::FrameType type;
        QList<QByteArray> fields;
        QString offered; // a file offer: its path
        qint64 size = 0;
        qint64 bytes = 0;
    };
    std::deque<Waiting> waiting_;
    std::deque<Waiting> messages_;
    qint64 waitingBytes_ = 0;
    // Parts held back while the system still holds enough for the peer: tried
    // again shortly. No child of this object: its children are its session's.
    QTimer paceTimer_;
    // A file's end was sent and bytes may still wait for the peer behind it.
    mutable bool fileTail_ = false;
    // Accepted files, in order, still going out.
    struct Outgoing {
        QString path;
        qint64 size = 0;
        std::shared_ptr<QFile> file; // null: it could not be read and ends short
        qint64 sent = 0;
    };
    std::deque<Outgoing> outgoing_;
    // Accepted files, going out or sent.
    QSet<QString> accepted_;
    // Files sent whole, by path, whose refusal the peer may still send.
    QHash<QString, int> ended_;
    // Refusals of files never offered on the connection.
    LeftOutMessages unasked_{QStringLiteral("SocketClient"),
                             QStringLiteral("本次连接共忽略对方对本机未提供的文件的拒绝 %1 条")};
    quint32 upSince_ = 0;
    bool linkStayed_ = false;
};

} // namespace vt
