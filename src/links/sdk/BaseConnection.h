#pragma once
// The link to one base station. Connection type 1 (USB) uses the in-process
// simulated base; type 2 (TCP/IP) reaches a base station at the configured IP
// address over our own framed, authenticated TCP link. Every SDK object is
// bound to a connection and gets its events from it, on the thread the
// connection lives on (the user-interface thread).
#include "links/sdk/SdkProtocol.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vt
{

class SdkObject;
class SimBaseStation;
class TcpBaseClient;

// The pause before the n-th attempt (from 0) to reopen a lost TCP link: 1, 2, 4 ... 30 s.
int ReconnectDelayMs(int attempt);

class BaseConnection : public QObject, private BaseEventSink
{
    Q_OBJECT
public:
    enum Type { Usb = 1, Tcp = 2 };
    static constexpr quint16 kDefaultPort = 7036;

    explicit BaseConnection(QObject* parent = nullptr);
    ~BaseConnection() override;

    void SetIP(const QString& ip) { ip_ = ip.trimmed(); }
    QString GetIP() const { return ip_; }
    void SetPort(quint16 port) { port_ = port; }
    quint16 Port() const { return port_; }
    // The base as the link's failures are logged once per kind; empty for the in-process base.
    QString FailureKey() const;
    // The shared secret of the TCP handshake; never logged or shown.
    void SetLinkSecret(const QByteArray& secret) { secret_ = secret; }
    // Set only when running inside a development environment; has no effect on the link.
    void SetDevelopMode(bool on) { develop_ = on; }
    bool DevelopMode() const { return develop_; }

    // Opens the link and asks for the base; the base answers later with BaseOnLine.
    // Returns "" when the open was started, else a description of the failure.
    QString Open(int connectType, const QString& baseId);
    void Close();
    bool IsOpen() const { return open_; }
    int ConnectType() const { return type_; }
    // TCP: the link has proved itself since the last Open.
    bool LinkUp() const { return linkUp_; }
    // TCP: attempts to reopen the lost link since it was last up (0 while up).
    int ReconnectAttempts() const { return attempt_; }
    // TCP: a reopen is waiting for its pause to end.
    bool ReconnectPending() const;
    // The link is up but the base's own last report says it is off line: it
    // takes no command and hears no keypad until it reports itself on line.
    bool BaseOffline() const { return open_ && baseOffline_; }
    // A scan the base was sent and not told to stop; it is started again on the
    // base when the base comes back (a reopened link, or back on line).
    bool ScanRunning() const { return scan_.has_value(); }

    // The in-process base of connection type 1. Without one set, the first
    // USB open creates a base with default keypads owned by the connection.
    void SetSimulator(SimBaseStation* sim);
    SimBaseStation* Simulator();

    // Hands on at once every event the base raised before now that is still on
    // its way here: what has reached this machine over TCP, what the in-process
    // base has queued. A stop takes it first, so that it counts every answer
    // the base took before it.
    void TakeReceived();
    // Every event the base raised that has reached this program and was not
    // handed on, oldest first; none of them is handed on afterwards. For a
    // program that ends, to say what it leaves unhandled.
    std::vector<SdkEvent> TakeUndelivered();

    // Used by the SDK objects.
    QString send(const SdkCommand& cmd);
    void attach(SdkObject* obj);
    void detach(SdkObject* obj);

signals:
    void BaseOnLine(int BaseID, int BaseState);
    // A failure of the link itself (refused, lost, peer not accepted), in words for the operator.
    // The TCP link then reopens itself after a growing pause until it is closed.
    void LinkError(const QString& message);

private:
    void deliver(const SdkEvent& ev) override;
    void flush();
    void dispatch(const SdkEvent& ev);
    void onTcpEvent(const SdkEvent& ev);
    void onTcpReady();
    void onTcpFailed(const QString& message);
    void dropTcp();
    // The current TCP client, unhooked from this connection and no longer current.
    TcpBaseClient* takeTcp();
    // Starts a TCP client to the set address, once the previous one has closed.
    void startTcp();
    // Remembers the scan the base runs, so that a reopened link runs it again.
    void noteScan(const SdkCommand& cmd);
    // The remembered scan, to go on without clearing the answers given.
    SdkCommand resumeCommand() const;

    QString ip_;
    quint16 port_ = kDefaultPort;
    QByteArray secret_;
    bool develop_ = false;
    bool open_ = false;
    int type_ = 0;
    int baseId_ = 0;
    std::array<SdkObject*, size_t(SdkTarget::Count)> objects_{};
    std::vector<SdkEvent> queue_;
    size_t head_ = 0;
    bool flushPosted_ = false;
    std::unique_ptr<SimBaseStation> ownSim_;
    QPointer<SimBaseStation> sim_;
    TcpBaseClient* tcp_ = nullptr;
    // Clients still closing; a new one waits for them.
    QList<TcpBaseClient*> closing_;
    bool startWaiting_ = false;
    QHostAddress host_;
    QTimer* retry_ = nullptr;
    int attempt_ = 0;
    bool linkUp_ = false;
    bool offlineSent_ = false;
    bool baseOffline_ = false; // the base's last report on this link was off line
    std::optional<SdkCommand> scan_;
};

} // namespace vt
