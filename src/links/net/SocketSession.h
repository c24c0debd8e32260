#pragma once
// One framed connection of the socket link (chairman screen, backup link):
// the same frames and HMAC handshake as the base link, under the tag
// "VTSOCK1", so neither link's proof passes on the other. Both ends prove
// the shared secret before any other frame is taken.
//
// Frames after the handshake (fields are UTF-8 text unless said otherwise):
//   Message   [ CmdMode, CmdType, CmdState, CmdContent ]
//   FileOffer [ path, size, modified ms since 1970 (UTC), modified "yyyy-MM-dd hh:mm:ss", parameter ]
//   FileAccept[ path ]                    the receiver wants the offered file
//   FileData  [ path, bytes ]             in order, at most kSocketChunkBytes each
//   FileEnd   [ path ]
//   Picture   [ path, bytes ]             a whole picture in one frame
#include "links/net/FrameCodec.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace vt::net
{

inline const QByteArray kSocketProtocolTag = QByteArrayLiteral("VTSOCK1");
inline constexpr qint64 kMaxSocketFileBytes = 512LL * 1024 * 1024;
inline constexpr qint64 kSocketChunkBytes = 1024 * 1024;

// The base name of a received file name (after its last "/" or "\"); empty
// when nothing usable is left (empty, "." or ".."), so a sender can never
// place a file outside the folder it is received into.
QString ConfinedFileName(const QString& offered);

class SocketSession : public QObject
{
public:
    enum Role { Dialer, Acceptor };
    // Takes ownership of the socket.
    SocketSession(QTcpSocket* socket, Role role, const QByteArray& secret, QObject* parent = nullptr);
    ~SocketSession() override;

    std::function<void()> onReady;
    std::function<void(FrameType, const QList<QByteArray>&)> onFrame;
    // Called once when the connection fails or is lost, never after close().
    std::function<void(const QString&)> onLost;

    // The acceptor greets at once; the dialer waits for the socket to connect.
    void start();
    bool isReady() const { return ready_; }
    // False when the handshake is not done or the frame is too large.
    bool send(FrameType type, const QList<QByteArray>& fields);
    QString peerIp() const;
    // Ends the connection without calling onLost.
    void close();
    // Ends the connection as a failure (onLost is called).
    void fail(const QString& why);

private:
    void onReadyRead();
    void handshake(FrameType type, const QList<QByteArray>& f);

    QPointer<QTcpSocket> sock_;
    Role role_;
    QByteArray secret_;
    FrameReader reader_;
    QByteArray dialNonce_;
    QByteArray acceptNonce_;
    bool ready_ = false;
    bool dead_ = false;
    QTimer handshakeTimer_;
};

} // namespace vt::net
