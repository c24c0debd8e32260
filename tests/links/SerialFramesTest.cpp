// Frame checksum, the text encodings inside frames, and finding frames in a
// noisy byte stream.
#include "SerialTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::Hex;
using vt::test::MakeFrame;

// Tests WxFrame's static helpers and its Assembler: the checksum against the bit-by-bit reference
// RefCrc, where Seal puts the checksum, the hex, bit and key text encodings, and how Assembler
// picks whole frames out of batches with noise, wrong start bytes or bad lengths. MakeFrame writes
// F5, two start bytes and a length byte L, then L-2 covered bytes and the checksum high byte
// first, so a frame is L+4 bytes long. An Assembler finds AA AA frames only after setStartBytes.
TEST(SerialFrames, ChecksumIsCrc16Xmodem)
{
    // 0x31C3 is the published CRC-16/XMODEM check value for "123456789"; empty input leaves the
    // initial value 0.
    EXPECT_EQ(WxFrame::Crc16(QByteArray("123456789")), 0x31C3);
    EXPECT_EQ(WxFrame::Crc16(QByteArray()), 0);
    // A fixed seed keeps failures repeatable; lengths run 0 to 59, so the empty case is hit too.
    QRandomGenerator rng(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray data(int(rng.bounded(60)), '\0');
        for (char& c : data)
            c = char(rng.bounded(256));
        ASSERT_EQ(WxFrame::Crc16(data), vt::test::RefCrc(data)) << data.toHex().constData();
    }
}

TEST(SerialFrames, SealCoversCodeToDataAndCutsFrame)
{
    // The start bytes and the length byte are outside the checksum.
    QByteArray buf(WxFrame::kBufSize, '\0');
    // Length byte 0C = 12 gives a 16-byte frame: 4 header bytes, 10 covered bytes from offset 4,
    // then 2 checksum bytes at 14 and 15, where Seal cuts the buffer.
    buf.replace(0, 14, Hex("F5 AA AA 0C 11 01 02 22 0A 14 1E 28 00 00"));
    const QByteArray sealed = WxFrame::Seal(buf);
    const quint16 crc = vt::test::RefCrc(Hex("11 01 02 22 0A 14 1E 28 00 00"));
    ASSERT_EQ(sealed.size(), 16);
    EXPECT_EQ(quint8(sealed[14]), crc >> 8);
    EXPECT_EQ(quint8(sealed[15]), crc & 0xFF);
    // MakeFrame pads the 8 given bytes with two zeros to L-2 = 10, the same bytes as offsets 4 to
    // 13 of buf.
    EXPECT_EQ(sealed, MakeFrame(Hex("11 01 02 22 0A 14 1E 28")));

    // Changing the first two bytes leaves the checksum as it was, so they are outside it.
    buf[0] = char(0x00);
    buf[1] = char(0x55);
    EXPECT_EQ(WxFrame::Seal(buf).right(2), sealed.right(2));
}

TEST(SerialFrames, TextEncodings)
{
    EXPECT_EQ(WxFrame::HexDump(Hex("F5 0a AA")), "F5 0A AA ");
    EXPECT_EQ(WxFrame::HexDump({}), "");

    const QString bits = WxFrame::BitText(Hex("01 00 00 80"));
    // Each byte gives its bits lowest first: 06 is 0110 0000 and F0 is 0000 1111.
    EXPECT_EQ(bits, "1" + QString(30, '0') + "1");
    EXPECT_EQ(WxFrame::BitText(Hex("06 F0")), "0110000000001111");

    // KeyText reads nibbles high first; A is "*", B "#", C "-", E the point, and F ends the text.
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"12 AB 3F 45", "12*#3"}, // the first F ends the text
        {"12 3A BC FF 00", "123*#-"},
        {"DE 09 87", "D.0987"}, // D stays, E is the decimal point
        {"F1 23", ""},
        {"01 23 45 67 89", "0123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WxFrame::KeyText(Hex(c.bytes)), c.text) << c.bytes;
}

namespace {

struct StreamCase {
    const char* name;
    QList<QByteArray> batches;
    QList<QByteArray> frames;
};

// All batches go through one Assembler in order, so a frame split across batches must still come
// out whole.
QList<QByteArray> Assemble(const QList<QByteArray>& batches)
{
    WxFrame::Assembler a;
    a.setStartBytes(0xAA, 0xAA);
    QList<QByteArray> found;
    for (const QByteArray& b : batches)
        a.feed(b, [&](const QByteArray& f) { found.append(f); });
    return found;
}

} // namespace

TEST(SerialFrames, AssemblerFindsFramesInNoise)
{
    const QByteArray a = MakeFrame(Hex("91 00 05 01 03 00 00 00 01 2C"));
    const QByteArray b = MakeFrame(Hex("94 01 02 00 00 07"));
    const QByteArray longFrame = MakeFrame(Hex("A1 00 09 00 00 01 02 03 04 05"), WxFrame::kLongLen);
    // A frame as long as the buffer allows: length byte 45, 49 bytes.
    const QByteArray biggest = MakeFrame(Hex("95 02 00 04 07 01 AA BB"), 45);
    QByteArray overLong = Hex("F5 AA AA 2E");
    overLong.append(QByteArray(50, '\x11'));

    const QList<StreamCase> cases = {
        {"plain", {a}, {a}},
        {"noise before", {Hex("00 13 AA F5 00") + a}, {a}},
        {"doubled first start byte", {Hex("F5") + a}, {a}},
        {"first start byte in place of the third", {Hex("F5 AA") + a}, {a}},
        {"first start byte in place of the length", {Hex("F5 AA AA") + a}, {a}},
        {"two frames in one batch", {a + longFrame + b}, {a, longFrame, b}},
        {"byte by byte",
         [&] {
             QList<QByteArray> one;
             for (char c : a)
                 one.append(QByteArray(1, c));
             return one;
         }(),
         {a}},
        {"split across batches", {a.left(3), a.mid(3, 9), a.mid(12) + b.left(5), b.mid(5)}, {a, b}},
        {"length of the whole buffer", {biggest}, {biggest}},
        {"length byte 49 resets", {Hex("F5 AA AA 31 F5 AA AA 31") + a}, {a}},
        {"wrong start bytes", {Hex("F5 AB AA 0C") + a}, {a}},
        // 46 to 48 pass the length test but overrun the buffer: the batch is lost, the next one is read.
        {"overlong frame drops its batch", {overLong + a, b}, {b}},
    };
    for (const StreamCase& c : cases)
        EXPECT_EQ(Assemble(c.batches), c.frames) << c.name;
}

TEST(SerialFrames, AssemblerExpectsTheConfiguredStartBytes)
{
    // Until the driver is set up, the expected start bytes are 0.
    const QByteArray a = MakeFrame(Hex("91 00 05 01 03"));
    // With the expected start bytes still 0, the AA AA frame is ignored. Zeroing its bytes 1 and 2
    // leaves the checksum valid, since it does not cover them.
    WxFrame::Assembler fresh;
    QList<QByteArray> found;
    fresh.feed(a, [&](const QByteArray& f) { found.append(f); });
    EXPECT_TRUE(found.isEmpty());
    QByteArray zeroStart = a;
    zeroStart[1] = zeroStart[2] = '\0';
    fresh.feed(zeroStart, [&](const QByteArray& f) { found.append(f); });
    EXPECT_EQ(found, QList<QByteArray>{zeroStart});
}
