#pragma once
// Our end of a base-station link over TCP: connects to the one configured
// address, proves and checks the shared secret, then sends SDK commands and
// hands back the base's events. Lives on the thread that created it.
#include "links/net/FrameCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace vt
{

namespace net
{
class SocketSession;
}

class TcpBaseClient : public QObject
{
    Q_OBJECT
public:
    TcpBaseClient(const QHostAddress& host, quint16 port, const QByteArray& secret,
                  QObject* parent = nullptr);
    ~TcpBaseClient() override;

    std::function<void(const SdkEvent&)> onEvent;
    std::function<void()> onReady;
    // Called once when the link fails or is lost; the client is dead afterwards.
    std::function<void(const QString&)> onFailed;

    void start();
    // Calls done once the connection is fully closed (at once when it is), or
    // after a bounded wait for a peer that does not answer the close.
    void whenClosed(std::function<void()> done);
    // Commands given before the handshake is done wait for it.
    QString send(const SdkCommand& cmd);
    void close();
    // Hands on at once every event the base has sent that has reached this machine.
    void takeReceived();
    // Every event the base has sent that has reached this machine and was not
    // handed on, oldest first; none of them is handed on afterwards.
    std::vector<SdkEvent> takeUndelivered();
    bool isReady() const;
    // The base as its failures are logged once per kind (net::LogLinkFailure).
    static QString FailureKey(const QHostAddress& host, quint16 port);

private:
    void onLost(int reason, const QString& detail);
    void handle(net::FrameType type, const QList<QByteArray>& fields);

    QHostAddress host_;
    quint16 port_;
    QByteArray secret_;
    QPointer<net::SocketSession> session_;
    QPointer<QObject> socket_;
    bool dead_ = false;
    bool wasReady_ = false;
    int badEvents_ = 0;
    QList<QList<QByteArray>> waiting_;
};

} // namespace vt
