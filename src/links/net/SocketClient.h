#pragma once
// The socket client object of the SDK's socket library: connects to one
// configured literal address (never a name to look up), proves the shared
// secret, then sends messages, pictures and offered files and hands back
// the messages it receives. Results are 0 on success, negative on failure.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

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

    int SendPicture(const QString& path, int flags);
    // Offers the file; it goes out when the peer accepts it.
    int SendFile(const QString& path, const QString& param, int flags);
    int SendCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);

signals:
    void ConnectState(int ConnState);
    void ReceiveCmd(int CmdMode, int CmdType, int CmdState, const QString& CmdContent);
    void SendProgress(int Position, int Max);

private:
    void refuse();
    void onFrame(int type, const QList<QByteArray>& f);
    void sendAccepted(const QString& path);
    void drop();

    QString host_;
    QString port_;
    QByteArray secret_;
    QPointer<net::SocketSession> session_;
    bool connected_ = false;
    bool secretRefused_ = false;
    bool logSocketErrors_ = true;
    QString lastError_;
    // Offered files by the path sent, waiting for the peer's accept.
    QHash<QString, qint64> offers_;
};

} // namespace vt
