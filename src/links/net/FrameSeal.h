#pragma once
// Sealing of the frames that follow a link's handshake: each direction is one
// libsodium secretstream (XChaCha20-Poly1305), its key derived from the shared
// secret and both handshake nonces. A frame that does not open, is replayed or
// comes out of order fails, and the session ends on it.
#include <QByteArray>
#include <memory>
#include <optional>

namespace vt::net
{

// The key of one direction: fromDialer picks the dialer-to-acceptor stream.
QByteArray SealKey(const QByteArray& secret, const QByteArray& tag, const QByteArray& dialNonce,
                   const QByteArray& acceptNonce, bool fromDialer);

class FrameSeal
{
public:
    static constexpr int kHeaderBytes = 24;
    FrameSeal();
    ~FrameSeal();
    FrameSeal(const FrameSeal&) = delete;
    FrameSeal& operator=(const FrameSeal&) = delete;

    // Starts the outgoing stream; the header goes to the peer in the handshake.
    QByteArray startSending(const QByteArray& key);
    // Starts the incoming stream from the peer's header; false when it is unusable.
    bool startReceiving(const QByteArray& key, const QByteArray& header);
    bool canSend() const;
    bool canReceive() const;
    QByteArray seal(const QByteArray& plain);
    std::optional<QByteArray> open(const QByteArray& sealed);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace vt::net
