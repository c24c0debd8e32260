#pragma once
// The frame format of the serial keypad line: F5, two start bytes, a length
// byte L, then L bytes of which the last two are a CRC-16/XMODEM (high byte
// first) over everything between the length byte and the checksum. Pure
// functions over byte strings; the driver and its tests share them.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vt::WxFrame {

constexpr quint8 kFirstStart = 0xF5;
constexpr quint8 kStart = 0xAA; // the second and third start bytes once the driver is set up
constexpr int kShortLen = 12;   // length byte of a short frame (16 bytes in all)
constexpr int kLongLen = 25;    // length byte of a long frame (29 bytes in all)
constexpr int kBufSize = 49;    // receive and build buffer: positions 0 to 48
constexpr int kMaxLenByte = 48; // a larger length byte cannot start a frame
constexpr int kPosMode = 7;     // mode byte: scan position in bits 7-5, mode in bits 4-0
constexpr int kPosData = 8;

// Reply codes carry the command code plus this.
constexpr quint8 kReplyBit = 0x80;

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR),
// four bits at a time.
quint16 Crc16(const char* data, int n);
inline quint16 Crc16(const QByteArray& data) { return Crc16(data.constData(), int(data.size())); }

// The checksum a frame should carry: positions 4 to L+1, with L = byte 3.
// Positions missing from a short byte string count as 0.
quint16 FrameCrc(const QByteArray& frame);

// Checksum written at L+2 (high) and L+3 (low); the frame is cut to L+4 bytes.
// `frame` must be a kBufSize buffer whose byte 3 holds L.
QByteArray Seal(QByteArray frame);

// Every byte as two upper-case hex digits and one blank ("F5 AA AA ").
QString HexDump(const QByteArray& bytes);

// Key states: eight characters per byte, least significant bit first.
QString BitText(const QByteArray& bytes);

// Keypad text from bytes: their upper-case hex digits with A "*", B "#",
// C "-", E "."; the first F ends the text.
QString KeyTextFromHex(const QString& hexDigits);
QString KeyText(const QByteArray& bytes);

// Finds frames in the received byte stream. Survives garbage: a byte that
// cannot continue the frame in progress starts the search again (at once when
// it is F5). A frame longer than the buffer drops the rest of its batch.
class Assembler {
public:
    // The second and third start bytes the stream must carry.
    void setStartBytes(quint8 second, quint8 third)
    {
        start2_ = second;
        start3_ = third;
    }
    // Feeds one batch; each complete frame goes to onFrame before the next
    // byte is taken.
    void feed(const QByteArray& batch, const std::function<void(const QByteArray&)>& onFrame);
    int position() const { return pos_; }

private:
    QByteArray buf_ = QByteArray(kBufSize, '\0');
    int pos_ = 0;
    quint8 start2_ = 0;
    quint8 start3_ = 0;
};

} // namespace vt::WxFrame
