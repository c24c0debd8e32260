#pragma once
// Wire format of the base-station link over TCP.
//
// A frame is a 4-byte big-endian length L followed by L bytes:
//   1 byte  frame type (FrameType)
//   2 bytes big-endian field count F
//   F times: 4 bytes big-endian field length N, then N bytes
// L never exceeds kMaxFrameBytes (kMaxHandshakeFrameBytes before the peer
// has proved the shared secret); a larger length ends the connection.
//
// Handshake (HMAC-SHA256 over the shared secret, both sides prove it):
//   base   -> Hello   [ "VTBASE1", base nonce (32 bytes) ]
//   client -> Auth    [ client nonce (32 bytes), HMAC("client" + base nonce + client nonce) ]
//   base   -> Welcome [ HMAC("base" + client nonce + base nonce) ]
// Only then do Command and Event frames flow. All further fields are UTF-8 text:
//   Command [ op, target, blob, args... ]          (numbers in decimal)
//   Event   [ kind, target, keyId, n0, n1, n2, n3, value, baseTag, keySN, text, keyTime ]
#include "links/sdk/SdkProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vt::net
{

inline constexpr quint32 kMaxFrameBytes = 2 * 1024 * 1024;
inline constexpr quint32 kMaxHandshakeFrameBytes = 1024;
inline constexpr int kHandshakeTimeoutMs = 5000;
inline const QByteArray kProtocolTag = QByteArrayLiteral("VTBASE1");

// Hello to Event serve the base link; Message to Picture the socket link (SocketLink.h).
enum class FrameType : quint8 {
    Hello = 1,
    Auth = 2,
    Welcome = 3,
    Command = 4,
    Event = 5,
    Message = 6,
    FileOffer = 7,
    FileAccept = 8,
    FileData = 9,
    FileEnd = 10,
    Picture = 11,
    // After the handshake every frame travels inside one of these (FrameSeal.h).
    Sealed = 12,
    FileRefuse = 13,
};

QByteArray EncodeFrame(FrameType type, const QList<QByteArray>& fields);

// Cuts frames out of a byte stream.
class FrameReader
{
public:
    enum Result { NeedMore, Frame, Error };
    void setLimit(quint32 maxBytes) { limit_ = maxBytes; }
    // The frame types this link knows; any other is an error.
    void setTypes(FrameType first, FrameType last)
    {
        first_ = quint8(first);
        last_ = quint8(last);
    }
    void append(const QByteArray& bytes) { buf_.append(bytes); }
    // True while part of a frame has come and the rest has not.
    bool partial() const { return pos_ < buf_.size(); }
    // On Error the stream cannot be trusted any more and error says why.
    Result next(FrameType& type, QList<QByteArray>& fields, QString* error = nullptr);

private:
    QByteArray buf_;
    qsizetype pos_ = 0;
    quint32 limit_ = kMaxFrameBytes;
    quint8 first_ = quint8(FrameType::Hello);
    quint8 last_ = quint8(FrameType::Event);
};

QList<QByteArray> EncodeCommand(const SdkCommand& cmd);
bool DecodeCommand(const QList<QByteArray>& fields, SdkCommand& cmd);
QList<QByteArray> EncodeEvent(const SdkEvent& ev);
bool DecodeEvent(const QList<QByteArray>& fields, SdkEvent& ev);

// Handshake helpers.
QByteArray MakeNonce();
// tag names the link kind, so a proof for one kind never passes on another.
QByteArray Proof(const QByteArray& secret, const QByteArray& role, const QByteArray& first,
                 const QByteArray& second, const QByteArray& tag = kProtocolTag);
// Compares in time that does not depend on where the bytes differ.
bool SameBytes(const QByteArray& a, const QByteArray& b);

} // namespace vt::net
