#pragma once
// One framed connection after the HMAC handshake of FrameCodec.h, for any
// link kind: the base link and the socket link (chairman screen, backup
// link) differ only in their tag, role names and frame types, so neither
// link's proof passes on the other. Both ends prove the shared secret before
// any other frame is taken.
//
// The handshake also carries each side's secretstream header (Auth's third
// field, Welcome's second); from then on every frame goes sealed inside a
// Sealed frame, one stream per direction (FrameSeal.h).
//
// Frames of the socket link after the handshake (UTF-8 text unless said otherwise):
//   Message   [ CmdMode, CmdType, CmdState, CmdContent ]
//   FileOffer [ path, size, modified ms since 1970 (UTC), modified "yyyy-MM-dd hh:mm:ss", parameter ]
//   FileAccept[ path ]                    the receiver wants the offered file
//   FileData  [ path, bytes ]             in order, at most kSocketChunkBytes each
//   FileEnd   [ path ]                    also after a file refused while it went out: no more of it follows
//   Picture   [ path, bytes ]             a whole picture in one frame
//   FileRefuse[ path, reason ]            the receiver will not take (or did not get whole, or could not
//                                         write) the offered file
#include "links/net/FrameCodec.h"
#include "links/net/FrameSeal.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QTcpSocket;

namespace vt::net
{

// What tells one link kind from another.
struct LinkProtocol {
    QByteArray tag;
    QByteArray dialRole;
    QByteArray acceptRole;
    FrameType lastType;
};
inline const LinkProtocol kBaseLink{kProtocolTag, QByteArrayLiteral("client"), QByteArrayLiteral("base"),
                                    FrameType::Event};
inline const QByteArray kSocketProtocolTag = QByteArrayLiteral("VTSOCK1");
inline const LinkProtocol kSocketLink{kSocketProtocolTag, QByteArrayLiteral("dial"), QByteArrayLiteral("accept"),
                                      FrameType::FileRefuse};
inline constexpr qint64 kMaxSocketFileBytes = 512LL * 1024 * 1024;
inline constexpr qint64 kSocketChunkBytes = 256 * 1024;
// The next part of a file goes out only while less than this waits for the
// peer, in this program and in the system: a message sent meanwhile has little
// of the file ahead of it, and reaches the system at once (where it outlives
// this program).
inline constexpr qint64 kFileAheadBytes = 512 * 1024;
// After the handshake, a frame begun must be complete within this time; a
// link with nothing to send waits as long as it likes.
inline constexpr int kFrameTimeoutMs = 10000;
// At most this many bytes wait in this program for a peer to take them (two of
// the largest frames); a send past it ends the link, as a peer that does not read.
inline constexpr qint64 kMaxWaitingBytes = 2 * (qint64(kMaxFrameBytes) + 4);
// Bytes waiting for the peer that it takes none of within this time end the link.
inline constexpr int kWriteStallMs = 30000;
// A connection that has stayed up this long makes its peer's failures news again.
inline constexpr int kLinkStayedMs = 60000;

// A Message frame's fields as the command it carries; nullopt when they are none.
struct SocketCmd {
    int mode = 0;
    int type = 0;
    int state = 0;
    QString content;
};
std::optional<SocketCmd> DecodeSocketCmd(const QList<QByteArray>& fields);
// The bytes a frame's fields hold, each with its length, as they wait to go out or to be taken.
qint64 FieldBytes(const QList<QByteArray>& fields);

// What a socket error means, in the words shown to the operator.
QString SocketErrorText(QAbstractSocket::SocketError error);

// The failures of a link to one peer go to the log once for each kind, so
// that a peer failing the same way at every try adds no line per try; they
// are news again once a connection to that peer has stayed up kLinkStayedMs.
// False when the kind was logged already.
bool LogLinkFailure(const QString& peer, const QString& kind, const QString& where, const QString& line);
// The peer's key for the failures above: the link kind's tag and the peer's address.
QString LinkFailureKey(const QByteArray& tag, const QString& peer);
// Whether any failure of the peer is remembered.
bool LinkFailuresLogged(const QString& peer);
void ForgetLinkFailures(const QString& peer);

class SocketSession : public QObject
{
public:
    enum Role { Dialer, Acceptor };
    // Why a connection ended: the socket's error, the peer closed, no
    // handshake in time, a broken frame, a failed proof, or the owner's fail().
    enum Lost { SocketError, Closed, TimedOut, BadFrame, BadProof, Refused };
    // Takes ownership of the socket.
    SocketSession(QTcpSocket* socket, Role role, const QByteArray& secret, const LinkProtocol& protocol = kSocketLink,
                  QObject* parent = nullptr);
    ~SocketSession() override;

    std::function<void()> onReady;
    // Each frame, in the order they came: a handler that holds a box open goes
    // on receiving, and the frames that come meanwhile are handed on then,
    // after those before them. The session may be closed or deleted inside it.
    std::function<void(FrameType, const QList<QByteArray>&)> onFrame;
    // Called once when the connection fails or is lost, never after close();
    // the frames that came before the loss are handed on first, except after
    // the owner's own fail().
    std::function<void(Lost, const QString& detail)> onLost;
    // Socket errors go to the log here; an owner that reports them itself turns this off.
    bool logSocketErrors = true;
    // The peer as its failures are remembered (LogLinkFailure), after the link's
    // tag; empty: the name or address the socket has for it.
    QString logPeer;

    // The acceptor greets at once; the dialer waits for the socket to connect.
    void start();
    bool isReady() const { return ready_; }
    // The dialer has answered the greeting with its proof of the secret.
    bool proofSent() const { return role_ == Dialer && !dialNonce_.isEmpty(); }
    // False when the handshake is not done or the frame is too large.
    bool send(FrameType type, const QList<QByteArray>& fields);
    QString peerIp() const;
    // Takes at once what the system has received and no notifier has announced
    // yet, and hands on every whole frame taken (as the event loop would).
    void takeReceived();
    struct Received {
        FrameType type;
        QList<QByteArray> fields;
    };
    // Takes, as takeReceived does, what has reached this machine, but hands
    // none of it on: every whole frame not yet handed on, oldest first, which
    // the session then forgets. For a program that ends, to say what it leaves.
    std::vector<Received> takeUndelivered();
    // Ends the connection without calling onLost.
    void close();
    // Ends the connection as a failure (onLost is called).
    void fail(const QString& why, Lost reason = Refused);
    // Ends the session (logged, TimedOut) when a frame begun has not been
    // completed within kFrameTimeoutMs by the Clock; the frame timer calls it.
    void checkFrameDeadline();
    // Bytes sent and not yet taken by the peer: those this program holds and
    // those the system has not handed over.
    qint64 bytesWaiting() const;
    // Bytes this program holds for the peer, not yet handed to the system.
    qint64 bytesHeld() const;
    // Hands what this program holds for the peer to the system now, as far as
    // it takes it, rather than when the event loop next runs.
    void flush();
    // Ends the session (logged once, TimedOut) when bytes wait and the peer
    // has taken none of them for kWriteStallMs by the Clock; its timer calls
    // it once a second while bytes wait.
    void checkWriteStall();
    // Called whenever bytes went out to the system: a sender pacing a long
    // file sends its next part.
    std::function<void()> onWritten;
    // The key of this link's peer for LogLinkFailure.
    QString failureKey() const;

private:
    // Stops everything; false when it had stopped already.
    bool shut(bool abort);
    void onReadyRead();
    // Hands on the frames taken and not yet handed on, oldest first; called
    // again from inside a handler (what came while its box stands), it goes
    // on with the next frame.
    void deliver();
    void handshake(FrameType type, const QList<QByteArray>& f);
    // Opens one sealed frame and queues what it holds; false ends the session.
    bool openSealed(FrameType type, const QList<QByteArray>& f);
    // Logs a failure of this link once per kind (LogLinkFailure).
    void logFailure(const QString& kind, const QString& line);
    // The connection has been up kLinkStayedMs: older failures are news again.
    bool stayed() const;
    // Bytes the peer has taken so far (handed to the system less those it still holds).
    qint64 takenByPeer() const;
    // Ends a session whose peer takes nothing (logged once).
    void endNotReading();

    QPointer<QTcpSocket> sock_;
    Role role_;
    QByteArray secret_;
    LinkProtocol protocol_;
    FrameReader reader_;
    FrameSeal seal_;
    QByteArray dialNonce_;
    QByteArray acceptNonce_;
    bool ready_ = false;
    bool dead_ = false;
    QTimer handshakeTimer_;
    QTimer frameTimer_;
    bool framePending_ = false;
    quint32 frameSince_ = 0; // Clock tick when the unfinished frame began
    quint32 readySince_ = 0; // Clock tick of the end of the handshake
    QTimer writeTimer_;
    qint64 handedOver_ = 0;  // bytes handed to the system so far
    qint64 lastTaken_ = 0;   // what the peer had taken at takenSince_
    quint32 takenSince_ = 0; // Clock tick when the peer last took bytes (or bytes began to wait)
    bool notReading_ = false;
    std::deque<Received> inbox_; // frames taken from the socket, not yet handed on
    bool holding_ = false;       // frames are taken and kept, not handed on
    bool closed_ = false; // the owner closed the session: nothing more is handed on
};

} // namespace vt::net
