/*
 * DecodeWxReply checks a reply frame's checksum, reads the keypad id, and picks a decoder by the
 * command byte at position 4; the decoders branch on the low five bits of the mode byte and on
 * byte 8 or 9 to fill a WxReply with a kind, text, numeric args and a byte buffer. Every read goes
 * through Fields, so positions beyond a short frame give 0 instead of leaving the array.
 * WxPackText formats the entries of packed data for 0xAB replies.
 */
#include "links/serial/WxReplyDecoder.h"

#include "core/GeneralHelpers.h"
#include "links/serial/WxFrame.h"

namespace vt {

namespace {

// One unit of the keypad's age counter in seconds; see PressTime.
constexpr double kAgeUnitSeconds = 0.02;

// The frame's bytes by position; positions past its end read as 0.
class Fields {
public:
    // Holds a reference, so a Fields must not outlive the frame it reads.
    explicit Fields(const QByteArray& f) : f_(f) {}
    int operator[](int k) const { return k >= 0 && k < f_.size() ? quint8(f_[k]) : 0; }
    QByteArray range(int from, int count) const
    {
        // Bytes past the frame are 0, so the result always has count bytes.
        QByteArray out(count, '\0');
        for (int i = 0; i < count; ++i)
            out[i] = char((*this)[from + i]);
        return out;
    }
    // A 16-bit signed number, high byte first; nothing when it does not fit.
    std::optional<int> int16(int k) const
    {
        // A first byte of 128 or more would be negative; bytes 0x01 0x2C give 300.
        if ((*this)[k] >= 128)
            return std::nullopt;
        return (*this)[k] * 256 + (*this)[k + 1];
    }
    // Low five bits of the mode byte; the upper three are not used by these decoders.
    int mode() const { return (*this)[WxFrame::kPosMode] & 0x1F; }

private:
    const QByteArray& f_;
};

QString Dec(int v) { return QString::number(v); }

// Two upper-case hex digits, e.g. 10 gives "0A".
QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

// When the key was pressed, in seconds after the scan started.
QString PressTime(const Fields& p, double sinceStart)
{
    // Bytes 12 and 13 count 0.02 s steps: 0x00 0x32 is 50, so 1.0 s. With 12.345 s since start,
    // 11.345 times 100 rounds half to even to 1134, giving 11.34; adding 0.0 avoids a printed -0.
    const double age = (p[12] * 256 + p[13]) * kAgeUnitSeconds;
    return NumToStr0(RoundHalfEven((sinceStart - age) * 100) / 100 + 0.0);
}

WxReply Reply(WxReply::Kind kind, int id, const QString& text = {}, QList<int> args = {},
              QByteArray data = {})
{
    WxReply r;
    r.kind = kind;
    r.id = id;
    r.text = text;
    r.args = std::move(args);
    r.data = std::move(data);
    return r;
}

QByteArray EventBuf(const QByteArray& content)
{
    // Always kWxEventBufSize bytes: the content first, zeros after.
    QByteArray buf(kWxEventBufSize, '\0');
    buf.replace(0, content.size(), content);
    return buf;
}

WxReply KeyScanReply(const Fields& p, int id, double sinceStart)
{
    switch (p.mode()) {
    case 1:
        // Byte 8 in decimal, a comma, then bytes 12 and 13 as four hex digits: 2 with 0x01, 0xAB
        // gives "2,01AB".
        return Reply(WxReply::KeyAnswer, id, Dec(p[8]) + QLatin1Char(',') + Hex2(p[12]) + Hex2(p[13]));
    case 2:
    case 3:
        return Reply(WxReply::KeyAnswer, id, QStringLiteral("0,") + Dec(p[8]));
    case 4:
        return Reply(WxReply::KeyAnswer, id, WxFrame::BitText(p.range(8, 4)));
    case 5:
        return Reply(WxReply::KeyAnswer, id,
                     WxFrame::BitText(p.range(8, 4)) + QLatin1Char(',') + PressTime(p, sinceStart));
    case 6:
        // Byte 8 picks the form; any value not listed becomes a KeyState carrying byte 9.
        switch (p[8]) {
        case 1:
        case 2:
            return Reply(WxReply::KeyAnswer, id, WxFrame::KeyText(p.range(9, 5)));
        case 3:
            return Reply(WxReply::KeyAnswer, id,
                         WxFrame::KeyText(p.range(9, 3)) + QLatin1Char(',') + PressTime(p, sinceStart));
        case 6:
            return Reply(WxReply::KeyAnswer, id, Dec(p[9]) + QLatin1Char(',') + PressTime(p, sinceStart));
        default:
            return Reply(WxReply::KeyState, id, {}, {p[9]});
        }
    case 15:
        switch (p[8]) {
        case 3:
        case 4:
            // Reported under id 0 with the id bytes in the args; the last arg is always 0.
            return Reply(WxReply::KeyIniReply, 0, {}, {p[5], p[6], p[9], p[10], p[11], p[12], p[13], 0});
        case 8:
            return Reply(WxReply::KeyAnswer, id, Dec(p[9]));
        case 14:
        case 15:
            return Reply(WxReply::SysDataReply, 0, {}, {p[5], p[9], p[10], p[11], p[12], p[13], 0});
        default:
            // A default WxReply for sub-kinds this decoder does not handle.
            return {};
        }
    default:
        return {};
    }
}

WxReply BaseReply(const Fields& p)
{
    // Base replies carry id 0; the base address is byte 5.
    const int addh = p[5];
    switch (p.mode()) {
    case 0:
        switch (p[8]) {
        case 1:
        case 2:
            return Reply(WxReply::SysNoReply, 0, {}, {1, 0, 0});
        case 3:
        case 4:
            return Reply(WxReply::SysNoReply, 0, {}, {2, p[9], p[10]});
        case 5:
        case 6: {
            // Both zone ends must fit 16 signed bits or the whole reply is dropped.
            const auto zoneMin = p.int16(9);
            const auto zoneMax = p.int16(11);
            if (!zoneMin || !zoneMax)
                return {};
            return Reply(WxReply::BaseZoneReply, 0, {}, {addh, *zoneMin, *zoneMax});
        }
        default:
            return {};
        }
    case 1:
    case 2:
    case 3:
        return Reply(WxReply::BaseScanReply, 0, {}, {addh, p.mode()});
    case 4:
        return Reply(WxReply::BaseMsg, 0, {}, {addh, p[8], p[9]}, EventBuf(p.range(10, 24)));
    default:
        return {};
    }
}

WxReply CtrlReplyOf(const Fields& p, int id)
{
    switch (p.mode()) {
    case 0:
        return Reply(WxReply::CtrlReply, id, Dec(p[9]));
    case 1: {
        QString text = Dec(p[9]);
        // Sub-kinds 3, 6, 7 and 10 append byte 10; 4 and 5 append bytes 10 and 11 as a signed
        // number, left off when it does not fit.
        switch (p[9]) {
        case 3:
        case 6:
        case 7:
        case 10:
            text += QLatin1Char(',') + Dec(p[10]);
            break;
        case 4:
        case 5:
            if (const auto v = p.int16(10))
                text += QLatin1Char(',') + Dec(*v);
            break;
        default:
            break;
        }
        return Reply(WxReply::CtrlMsgReply, id, text);
    }
    case 2:
        return Reply(WxReply::KeyState, id, {}, {p[9]});
    default:
        return {};
    }
}

} // namespace

// Starts with n and appends one "index_value" per slot whose index byte is non-zero, so empty
// slots are skipped: type 1 with n 2 and bytes 3, 7, 0, ... gives "2,3_7". Types outside 1 to 5
// give n alone.
QString WxPackText(int type, int n, const QByteArray& buf)
{
    const Fields a(buf);
    QString text = Dec(n);
    const auto entry = [&](int index, const QString& value) {
        if (index != 0)
            text += QLatin1Char(',') + Dec(index) + QLatin1Char('_') + value;
    };
    switch (type) {
    case 1:
    case 2:
        for (int i = 0; i < 8; ++i)
            entry(a[2 * i], Dec(a[2 * i + 1]));
        break;
    case 3:
        for (int i = 0; i < 2; ++i)
            entry(a[8 * i], WxFrame::KeyText(a.range(8 * i + 1, 7)));
        break;
    case 4:
        for (int i = 0; i < 4; ++i)
            entry(a[2 * i], Dec(a[2 * i + 1]));
        entry(a[8], WxFrame::KeyText(a.range(9, 7)));
        break;
    case 5:
        for (int i = 0; i < 4; ++i)
            entry(a[4 * i], WxFrame::KeyText(a.range(4 * i + 1, 3)));
        break;
    default:
        break;
    }
    return text;
}

WxReply DecodeWxReply(const QByteArray& frame, double secondsSinceScanStart)
{
    const Fields p(frame);
    const int len = p[3];
    // The checksum is at positions len+2 and len+3, high byte first: len 10 puts it at 12 and 13
    // and needs a 14-byte frame. Reading it before the size check cannot leave the frame, since
    // Fields returns 0 past the end.
    const int received = p[len + 2] * 256 + p[len + 3];
    // A frame too short to hold its own checksum cannot pass.
    if (frame.size() < len + 4 || received != WxFrame::FrameCrc(frame))
        return Reply(WxReply::CrcError, 0, QStringLiteral("CRC ERR:") + WxFrame::HexDump(frame));

    // A keypad number that does not fit 16 signed bits is reported as keypad 0.
    const int id = p.int16(5).value_or(0);
    // Byte 4 selects the decoder; unknown values give a default WxReply.
    switch (p[4]) {
    case 0x91:
    case 0x92:
        return KeyScanReply(p, id, secondsSinceScanStart);
    case 0x94:
        return CtrlReplyOf(p, id);
    case 0x95:
        return BaseReply(p);
    case 0xA1:
    case 0xA3:
        // Packet numbers come from bytes 9 and 10; 0xA1 and 0xA3 carry 16 data bytes, 0xA2 a
        // zeroed buffer.
        return Reply(WxReply::PackData, id, {}, {p[9], p[10]}, EventBuf(p.range(11, 16)));
    case 0xA2:
        return Reply(WxReply::PackData, id, {}, {p[9], p[10]}, EventBuf({}));
    case 0xA5:
        // The second number is always 0.
        return Reply(WxReply::PackState, id, WxFrame::BitText(p.range(10, 2)), {p[9], 0});
    case 0xAA:
        return Reply(WxReply::KeyAnswer, id, QStringLiteral("1"));
    case 0xAB:
        return Reply(WxReply::KeyAnswer, id, WxPackText(p[8], p[9], p.range(11, 16)));
    case 0xAC:
        return Reply(WxReply::FlashPackReply, id, {}, {p[8], p[9], p[10]}, EventBuf({}));
    default:
        return {};
    }
}

} // namespace vt
