#pragma once
// Byte helpers shared by the serial keypad tests: frames written as hex text
// and a bit-by-bit checksum independent of the driver's table.
#include "links/serial/WxFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vt::test {

// "F5 AA AA 0C" -> bytes; blanks are ignored.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

inline QString HexText(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

// CRC-16/XMODEM one bit at a time.
inline quint16 RefCrc(const QByteArray& data)
{
    quint16 crc = 0;
    for (char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// A whole frame with start bytes AA AA: `body` is positions 4 on (code, keypad
// number, mode, data), padded with zeros to L-2 bytes, then its checksum.
inline QByteArray MakeFrame(const QByteArray& body, int len = WxFrame::kShortLen)
{
    QByteArray covered = body.left(len - 2);
    covered.resize(len - 2, '\0');
    const quint16 crc = RefCrc(covered);
    QByteArray f = Hex("F5 AA AA");
    f.append(char(len));
    f.append(covered);
    f.append(char(crc >> 8));
    f.append(char(crc & 0xFF));
    return f;
}

} // namespace vt::test
