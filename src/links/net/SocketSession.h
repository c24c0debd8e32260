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
//   FileEnd   [ path ]
//   Picture   [ path, bytes ]             a whole picture in one frame
//   FileRefuse[ path, reason ]            the receiver will not take (or did not get whole) the offered file
#include "links/net/FrameCodec.h"
#include "links/net/FrameSeal.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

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
inline constexpr qint64 kSocketChunkBytes = 1024 * 1024;
// After the handshake, a frame begun must be complete within this time; a
// link with nothing to send waits as long as it likes.
inline constexpr int kFrameTimeoutMs = 10000;

// What a socket error means, in the words shown to the operator.
QString SocketErrorText(QAbstractSocket::SocketError error);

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
    std::function<void(FrameType, const QList<QByteArray>&)> onFrame;
    // Called once when the connection fails or is lost, never after close().
    std::function<void(Lost, const QString& detail)> onLost;
    // Socket errors go to the log here; an owner that reports them itself turns this off.
    bool logSocketErrors = true;

    // The acceptor greets at once; the dialer waits for the socket to connect.
    void start();
    bool isReady() const { return ready_; }
    // The dialer has answered the greeting with its proof of the secret.
    bool proofSent() const { return role_ == Dialer && !dialNonce_.isEmpty(); }
    // False when the handshake is not done or the frame is too large.
    bool send(FrameType type, const QList<QByteArray>& fields);
    QString peerIp() const;
    // Ends the connection without calling onLost.
    void close();
    // Ends the connection as a failure (onLost is called).
    void fail(const QString& why, Lost reason = Refused);
    // Ends the session (logged, TimedOut) when a frame begun has not been
    // completed within kFrameTimeoutMs by the Clock; the frame timer calls it.
    void checkFrameDeadline();

private:
    // Stops everything; false when it had stopped already.
    bool shut(bool abort);
    void onReadyRead();
    void handshake(FrameType type, const QList<QByteArray>& f);
    // Opens one sealed frame and hands on what it holds; false ends the session.
    bool openSealed(FrameType type, const QList<QByteArray>& f);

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
};

} // namespace vt::net
