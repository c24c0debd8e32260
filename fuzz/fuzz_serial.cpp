// The serial keypad line: frames cut from the byte stream and decoded.
#include "FuzzSupport.h"
#include "links/serial/WxFrame.h"
#include "links/serial/WxReplyDecoder.h"

VT_FUZZ_INIT(false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    const QByteArray bytes = fuzz::Bytes(data, size);
    WxFrame::Assembler assembler;
    assembler.setStartBytes(WxFrame::kStart, WxFrame::kStart);
    // Fed in two batches, as a port delivers them.
    const qsizetype cut = size > 0 ? data[0] % (bytes.size() + 1) : 0;
    const auto onFrame = [](const QByteArray& frame) {
        const WxReply r = DecodeWxReply(frame, 12.5);
        WxPackText(r.id, int(r.args.value(0)), r.data);
    };
    assembler.feed(bytes.left(cut), onFrame);
    assembler.feed(bytes.mid(cut), onFrame);
    DecodeWxReply(bytes, 0);
    WxFrame::HexDump(bytes);
    WxFrame::KeyText(bytes);
    WxFrame::BitText(bytes);
    return 0;
}
