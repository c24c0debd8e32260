#pragma once
// The dialing end of a socket link for the fuzz targets that drive a socket
// server over loopback: a blocking client that makes the handshake with the
// shared secret and seals what it sends, pumping the event loop so the server
// in the same thread takes each write at once.
#include "links/net/FrameCodec.h"
#include "links/net/FrameSeal.h"
#include "links/net/SocketSession.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <sys/socket.h>

namespace vt::fuzz
{

inline void Pump()
{
    for (int i = 0; i < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class LinkPeer
{
public:
    explicit LinkPeer(quint16 port)
    {
        sock_.connectToHost(QHostAddress::LocalHost, port);
        if (!sock_.waitForConnected(1000))
            return;
        // Reset on close, so no connection is left waiting in TIME_WAIT.
        const struct linger reset{1, 0};
        ::setsockopt(int(sock_.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        Pump();
    }
    ~LinkPeer()
    {
        sock_.abort();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool connected() const { return sock_.state() == QAbstractSocket::ConnectedState; }

    void sendRaw(const QByteArray& bytes)
    {
        sock_.write(bytes);
        sock_.flush();
        Pump();
    }
    // With flip, the byte at flip - 1 (modulo the frame's size) is changed on the way.
    void sendSealed(const QByteArray& plain, int flip = 0)
    {
        QByteArray frame = net::EncodeFrame(net::FrameType::Sealed, {seal_.seal(plain)});
        if (flip > 0)
            frame[(flip - 1) % frame.size()] ^= 0x5a;
        sendRaw(frame);
    }
    void send(net::FrameType type, const QList<QByteArray>& fields) { sendSealed(net::EncodeFrame(type, fields)); }

    // The dialer's side of the handshake; false when the server did not go along.
    bool handshake(const QByteArray& secret)
    {
        using namespace net;
        reader_.setTypes(FrameType::Hello, FrameType::Picture);
        reader_.setLimit(kMaxHandshakeFrameBytes);
        QList<QByteArray> f;
        if (!frame(FrameType::Hello, f) || f.size() != 2)
            return false;
        const QByteArray acceptNonce = f[1];
        const QByteArray dialNonce = MakeNonce();
        const QByteArray& tag = kSocketLink.tag;
        const QByteArray header = seal_.startSending(SealKey(secret, tag, dialNonce, acceptNonce, true));
        sendRaw(EncodeFrame(FrameType::Auth,
                            {dialNonce, Proof(secret, kSocketLink.dialRole, acceptNonce, dialNonce, tag), header}));
        return frame(FrameType::Welcome, f);
    }

private:
    bool frame(net::FrameType want, QList<QByteArray>& f)
    {
        net::FrameType type{};
        for (int i = 0; i < 20; ++i) {
            const auto r = reader_.next(type, f);
            if (r == net::FrameReader::Frame)
                return type == want;
            if (r == net::FrameReader::Error)
                return false;
            Pump();
            if (sock_.bytesAvailable() == 0 && !sock_.waitForReadyRead(50))
                continue;
            reader_.append(sock_.readAll());
        }
        return false;
    }

    QTcpSocket sock_;
    net::FrameSeal seal_;
    net::FrameReader reader_;
};

// A frame of the link from fuzz bytes: the type byte, then fields split at NUL bytes.
inline QByteArray InnerFrame(const QByteArray& payload)
{
    if (payload.isEmpty())
        return net::EncodeFrame(net::FrameType::Message, {});
    return net::EncodeFrame(net::FrameType(quint8(payload[0])), payload.mid(1).split('\0'));
}

// Calls each(op, payload) for the records of bytes: an operation byte, a
// two-byte big-endian length, then that many bytes (fewer at the end).
template <typename Fn>
void ForEachRecord(const QByteArray& bytes, Fn each)
{
    qsizetype pos = 0;
    while (pos + 3 <= bytes.size()) {
        const quint8 op = quint8(bytes[pos]);
        const qsizetype len = (quint8(bytes[pos + 1]) << 8) | quint8(bytes[pos + 2]);
        if (!each(op, bytes.mid(pos + 3, len)))
            return;
        pos += 3 + len;
    }
}

} // namespace vt::fuzz
