/*
 * Derives a per-direction key and seals or opens the frames of a link with libsodium secretstream.
 * SealKey hashes the secret, of any length, into an intermediate key, then hashes a label made of
 * the tag, the direction and both nonces under it. FrameSeal keeps one push state for sending and
 * one pull state for receiving. startSending yields the header the peer needs, and startReceiving
 * consumes the peer's header; only then do seal and open work. After one frame fails to open, the
 * receiving side refuses every later frame.
 */
#include "links/net/FrameSeal.h"

#include <sodium.h>

namespace vt::net
{

namespace
{
bool SodiumReady()
{
    // The function-local static runs sodium_init once per process; later calls return the cached
    // result.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
const unsigned char* U(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}
} // namespace

QByteArray SealKey(const QByteArray& secret, const QByteArray& tag, const QByteArray& dialNonce,
                   const QByteArray& acceptNonce, bool fromDialer)
{
    SodiumReady();
    // The secret may be of any length: hash it to a key first.
    unsigned char base[crypto_generichash_KEYBYTES];
    crypto_generichash(base, sizeof base, U(secret), size_t(secret.size()), nullptr, 0);
    // The direction marker gives the two directions different keys from the same secret and
    // nonces, so each end must pass the same fromDialer for a given stream: true for the dialer's
    // sending and the acceptor's receiving.
    const QByteArray info = QByteArrayLiteral("vt-seal|") + tag + (fromDialer ? "|d2a|" : "|a2d|") + dialNonce +
                            acceptNonce;
    QByteArray key(crypto_secretstream_xchacha20poly1305_KEYBYTES, Qt::Uninitialized);
    // A keyed hash of the label under the intermediate key, cut to exactly the secretstream key
    // size.
    crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()), U(info),
                       size_t(info.size()), base, sizeof base);
    // Wipes the intermediate key so it does not linger on the stack.
    sodium_memzero(base, sizeof base);
    return key;
}

struct FrameSeal::State {
    crypto_secretstream_xchacha20poly1305_state out{};
    crypto_secretstream_xchacha20poly1305_state in{};
    bool sending = false;
    bool receiving = false;
    bool broken = false;
};

static_assert(FrameSeal::kHeaderBytes == crypto_secretstream_xchacha20poly1305_HEADERBYTES);

FrameSeal::FrameSeal() : s_(std::make_unique<State>()) {}

FrameSeal::~FrameSeal()
{
    // Wipes both stream states and the flags before the unique_ptr frees them.
    sodium_memzero(s_.get(), sizeof(State));
}

QByteArray FrameSeal::startSending(const QByteArray& key)
{
    // A key of the wrong size yields an empty header and leaves sending false, so seal returns
    // empty.
    if (!SodiumReady() || key.size() != crypto_secretstream_xchacha20poly1305_KEYBYTES)
        return {};
    QByteArray header(kHeaderBytes, Qt::Uninitialized);
    crypto_secretstream_xchacha20poly1305_init_push(&s_->out, reinterpret_cast<unsigned char*>(header.data()),
                                                    U(key));
    s_->sending = true;
    return header;
}

bool FrameSeal::startReceiving(const QByteArray& key, const QByteArray& header)
{
    if (!SodiumReady() || key.size() != crypto_secretstream_xchacha20poly1305_KEYBYTES ||
        header.size() != kHeaderBytes)
        return false;
    // A header that fails to initialise leaves receiving false.
    s_->receiving = crypto_secretstream_xchacha20poly1305_init_pull(&s_->in, U(header), U(key)) == 0;
    return s_->receiving;
}

bool FrameSeal::canSend() const
{
    return s_->sending;
}

bool FrameSeal::canReceive() const
{
    return s_->receiving && !s_->broken;
}

QByteArray FrameSeal::seal(const QByteArray& plain)
{
    if (!s_->sending)
        return {};
    // Each frame grows by the authentication bytes: a 100-byte frame seals to 117.
    QByteArray out(plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES, Qt::Uninitialized);
    crypto_secretstream_xchacha20poly1305_push(&s_->out, reinterpret_cast<unsigned char*>(out.data()), nullptr,
                                               U(plain), size_t(plain.size()), nullptr, 0,
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    return out;
}

std::optional<QByteArray> FrameSeal::open(const QByteArray& sealed)
{
    // A frame shorter than the authentication bytes cannot hold a tag.
    if (!canReceive() || sealed.size() < qsizetype(crypto_secretstream_xchacha20poly1305_ABYTES))
        return std::nullopt;
    QByteArray plain(sealed.size() - crypto_secretstream_xchacha20poly1305_ABYTES, Qt::Uninitialized);
    unsigned char tag = 0;
    // seal only ever pushes TAG_MESSAGE, so any other tag counts as a failure too.
    if (crypto_secretstream_xchacha20poly1305_pull(&s_->in, reinterpret_cast<unsigned char*>(plain.data()), nullptr,
                                                   &tag, U(sealed), size_t(sealed.size()), nullptr, 0) != 0 ||
        tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
        // Once a frame fails the stream is out of step for good.
        s_->broken = true;
        return std::nullopt;
    }
    return plain;
}

} // namespace vt::net
