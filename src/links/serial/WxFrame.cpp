/*
 * Implements the line's frame format: a table-driven CRC-16 with polynomial 0x1021, the checksum
 * range that a frame's length byte selects, sealing of built frames, text renderings of received
 * bytes, and the Assembler that cuts frames out of the incoming stream. The Assembler's position
 * persists between feed calls, so a frame may arrive split over several batches.
 */
#include "links/serial/WxFrame.h"

#include <array>

namespace vt::WxFrame {

namespace {

constexpr std::array<quint16, 16> MakeNibbleTable()
{
    std::array<quint16, 16> t{};
    for (int i = 0; i < 16; ++i) {
        // Each entry is the 4-bit value i pushed through four steps of polynomial division, so one
        // lookup later replaces four bit steps.
        quint16 crc = quint16(i << 12);
        for (int b = 0; b < 4; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        t[i] = crc;
    }
    return t;
}

constexpr std::array<quint16, 16> kNibble = MakeNibbleTable();

quint8 At(const QByteArray& b, int i) { return i < b.size() ? quint8(b[i]) : 0; }

} // namespace

quint16 Crc16(const char* data, int n)
{
    quint16 crc = 0;
    for (int i = 0; i < n; ++i) {
        const quint8 byte = quint8(data[i]);
        // Takes the high nibble first, then the low one: the CRC's top four bits combined with the
        // input nibble pick the entry, and the CRC shifts four places. Empty input returns 0.
        crc = quint16((crc << 4) ^ kNibble[(crc >> 12) ^ (byte >> 4)]);
        crc = quint16((crc << 4) ^ kNibble[(crc >> 12) ^ (byte & 0x0F)]);
    }
    return crc;
}

quint16 FrameCrc(const QByteArray& frame)
{
    // last is the final covered position, L+1. A length byte below 3 leaves nothing to cover and
    // yields 0, while L = 12 covers positions 4 to 13, ten bytes.
    const int last = At(frame, 3) + 1;
    if (last < 4)
        return 0;
    QByteArray covered = frame.mid(4, last - 3);
    covered.resize(last - 3, '\0');
    return Crc16(covered);
}

QByteArray Seal(QByteArray frame)
{
    const int len = quint8(frame[3]);
    const quint16 crc = FrameCrc(frame);
    frame[len + 2] = char(crc >> 8);
    frame[len + 3] = char(crc & 0xFF);
    frame.truncate(len + 4);
    return frame;
}

QString HexDump(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes)
        out += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString BitText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 8);
    for (char c : bytes)
        for (int bit = 0; bit < 8; ++bit)
            out += (quint8(c) >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QString KeyTextFromHex(const QString& hexDigits)
{
    QString out;
    for (QChar c : hexDigits) {
        // D and any other character pass through unchanged, so the bytes 0x1A 0xBF read as 1*#.
        switch (c.unicode()) {
        case 'A':
            out += QLatin1Char('*');
            break;
        case 'B':
            out += QLatin1Char('#');
            break;
        case 'C':
            out += QLatin1Char('-');
            break;
        case 'E':
            out += QLatin1Char('.');
            break;
        case 'F':
            return out;
        default:
            out += c;
        }
    }
    return out;
}

QString KeyText(const QByteArray& bytes)
{
    return KeyTextFromHex(QString::fromLatin1(bytes.toHex().toUpper()));
}

void Assembler::feed(const QByteArray& batch, const std::function<void(const QByteArray&)>& onFrame)
{
    for (char c : batch) {
        if (pos_ >= kBufSize) {
            // The frame cannot fit the buffer: give up on it and on the rest of this batch.
            pos_ = 0;
            return;
        }
        const quint8 byte = quint8(c);
        // The byte is stored before its position is judged. On a restart, buf_[0] already holds
        // F5, either from the frame being abandoned or from this byte at position 0.
        buf_[pos_] = c;
        // A byte that breaks the start sequence may itself begin a new frame.
        const int restart = byte == kFirstStart ? 1 : 0;
        switch (pos_) {
        case 0:
            pos_ = restart;
            break;
        case 1:
            pos_ = byte == start2_ ? 2 : restart;
            break;
        case 2:
            pos_ = byte == start3_ ? 3 : restart;
            break;
        case 3:
            // A length byte of up to 48 allows frames of up to 52 bytes, more than the 49-byte
            // buffer; such frames run into the check at the top of the loop.
            pos_ = byte <= kMaxLenByte ? 4 : restart;
            break;
        default:
            ++pos_;
            // The frame is complete after L+4 bytes; pos_ is reset before onFrame, so the next
            // byte starts a new search.
            if (pos_ == quint8(buf_[3]) + 4) {
                pos_ = 0;
                onFrame(buf_.left(quint8(buf_[3]) + 4));
            }
        }
    }
}

} // namespace vt::WxFrame
