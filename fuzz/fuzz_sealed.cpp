// The sealed session of the socket link as the socket server runs it, over a
// loopback connection: the handshake, the opening of sealed frames, and the
// server's messages, file offers (accepted as the backup machine does), file
// data and pictures.
//
// Input: one byte, then records (LinkPeer.h). An even first byte sends the
// rest as it is from the start (a peer that fails or forges the handshake);
// an odd one makes the handshake with the right secret first. Records:
//   op % 4 == 0  a sealed frame: type byte, then fields split at NUL bytes
//   op % 4 == 1  the bytes unsealed, as they are
//   op % 4 == 2  the bytes sealed as they are (no frame inside)
//   op % 4 == 3  as 0, with one byte of the sealed frame flipped
#include "FuzzSupport.h"
#include "LinkPeer.h"
#include "links/BackupMessages.h"
#include "links/net/SocketServer.h"

namespace
{

using namespace vt;

const QByteArray kSecret = QByteArrayLiteral("fuzz-link-secret-0123456789abcdef");

SocketServer* Server()
{
    static SocketServer* server = [] {
        auto* s = new SocketServer;
        s->SetLinkSecret(kSecret);
        s->SetAllowedPeer(QStringLiteral("127.0.0.1"));
        s->SetPort(QStringLiteral("0"));
        s->SetPictureFolder(fuzz::ScratchFile(QStringLiteral("pictures")));
        // Offers are taken as the backup machine takes them, into one landing file.
        QObject::connect(s, &SocketServer::ReceiveCmd, s,
                         [s](const QString& ip, int mode, int, int state, const QString& content) {
                             if (mode != CmdModeFile || state != FileStateOffer)
                                 return;
                             if (const auto offer = ParseFileOffer(content))
                                 s->AcceptFile(ip, offer->path, offer->size,
                                               fuzz::ScratchFile(QStringLiteral("landing.bin")), offer->firstTime,
                                               offer->modified);
                         });
        if (s->Listen() != SocketServer::Ok)
            abort();
        return s;
    }();
    return server;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv, vt::fuzz::App::Gui);
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::LinkPeer peer(Server()->ListenPort());
    const QByteArray in = fuzz::Bytes(data + 1, size - 1);
    if (!(data[0] & 1)) {
        peer.sendRaw(in);
        return 0;
    }
    if (!peer.handshake(kSecret))
        return 0;
    fuzz::ForEachRecord(in, [&](quint8 op, const QByteArray& payload) {
        switch (op % 4) {
        case 0:
            peer.sendSealed(fuzz::InnerFrame(payload));
            break;
        case 1:
            peer.sendRaw(payload);
            break;
        case 2:
            peer.sendSealed(payload);
            break;
        default:
            peer.sendSealed(fuzz::InnerFrame(payload), 1 + (payload.isEmpty() ? 0 : quint8(payload[0])));
            break;
        }
        return peer.connected();
    });
    return 0;
}
