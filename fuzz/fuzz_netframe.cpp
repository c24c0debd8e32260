// Network frames of the base link and the socket link, and the messages they
// carry (SDK commands and events, the backup machine's messages).
#include "FuzzSupport.h"
#include "links/BackupMessages.h"
#include "links/net/FrameCodec.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    const QByteArray bytes = fuzz::Bytes(data, size);
    net::FrameReader reader;
    reader.setTypes(net::FrameType::Hello, net::FrameType::Picture);
    // An odd input size is read under the handshake frame limit and an even one under the normal
    // frame limit.
    reader.setLimit(size % 2 ? net::kMaxHandshakeFrameBytes : net::kMaxFrameBytes);
    // The input is appended in two halves, so a frame that spans the cut must be resumed from the
    // reader's buffered bytes. A 9-byte input, for example, arrives as 4 bytes, then 5.
    const qsizetype cut = bytes.size() / 2;
    reader.append(bytes.left(cut));
    bool second = false;
    for (;;) {
        net::FrameType type{};
        QList<QByteArray> fields;
        const auto r = reader.next(type, fields);
        if (r == net::FrameReader::Error)
            break;
        if (r == net::FrameReader::NeedMore) {
            // NeedMore after the second half means the remaining bytes form an incomplete frame
            // with no more input to come.
            if (second)
                break;
            reader.append(bytes.mid(cut));
            second = true;
            continue;
        }
        SdkCommand cmd;
        SdkEvent ev;
        // Each complete frame goes to both the command decoder and the event decoder.
        net::DecodeCommand(fields, cmd);
        net::DecodeEvent(fields, ev);
        for (const QByteArray& f : fields) {
            const QString text = QString::fromUtf8(f);
            ParseBackupSysSet(text);
            ParseFileOffer(text);
            ParseBackupFileParam(text);
        }
    }
    return 0;
}
