// Replies decoded into events: every reply code, modes and sub-commands,
// numbers that do not fit, bad checksums and frames too short for a field.
#include "SerialTestSupport.h"

#include "links/serial/WxReplyDecoder.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::Hex;
using vt::test::MakeFrame;

namespace {

// The expected result of decoding one frame: kind, keypad id, text, argument list and, when given,
// the 33-byte data field.
struct Row {
    const char* name;
    QByteArray frame;
    WxReply::Kind kind;
    int id;
    QString text;
    QList<int> args;
    QByteArray data = {}; // checked when not empty
    // Time passed to the decoder; press times are subtracted from it in units of 0.02 s. 0x32 = 50
    // units = 1.0 s, so 3.0 gives 2 and 0.5 gives -0.5. 0x0001 gives 2.98, and 0xC350 = 50000
    // units = 1000 s taken from 1.0 gives -999.
    double since = 3.0;
};

// The decoder's data field is 33 bytes, so expected payloads are zero-padded to match.
QByteArray Buf33(const QByteArray& head)
{
    QByteArray b = head;
    b.resize(33, '\0');
    return b;
}

// Bit text of a byte run, least significant bit of each byte first: 01 80 gives 1, fourteen zeros,
// then 1.
QString Bits(const char* hex) { return WxFrame::BitText(Hex(hex)); }

} // namespace

TEST(SerialDecoder, RepliesBecomeEvents)
{
    using K = WxReply::Kind;
    // Bit text of 01 00 00 80: the low bit of the first byte and the high bit of the last are set.
    const QString bits0180 = "1" + QString(30, '0') + "1";
    const QByteArray seq = Hex("B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF");
    // Code 95 for base 2, with 04 in the mode position, then 7 and 9 and 24 message bytes counting
    // up from 0x40.
    QByteArray baseMsgBody = Hex("95 02 00 04 07 09");
    for (int i = 0; i < 24; ++i)
        baseMsgBody.append(char(0x40 + i));
    // 4 header bytes + 30 body bytes + 2 checksum bytes = 36.
    const QByteArray baseMsgLong = MakeFrame(baseMsgBody, 36);
    // The same message in a 16-byte frame; its data runs from position 10 through the checksum
    // bytes.
    const QByteArray baseMsgShort = MakeFrame(Hex("95 02 00 04 07 09 41 42 43 44"));

    // Keypad ids are two bytes from position 5; in a key answer a high byte with bit 7 set gives
    // id 0. The top three bits of the mode byte are ignored, so E1 decodes like 01. Typed digits
    // are nibbles: A, B and C print as *, # and -, and F ends the text. A zone minimum or maximum
    // with bit 7 set, sub-commands without a reply, code 93 and base code 05 all decode to None.
    const Row rows[] = {
        {"key and press age shown in hex",
         MakeFrame(Hex("91 00 05 01 03 00 00 00 01 2C")),
         K::KeyAnswer,
         5,
         "3,012C",
         {}},
        {"random-scan reply decoded alike",
         MakeFrame(Hex("92 00 05 01 03 00 00 00 01 2C")),
         K::KeyAnswer,
         5,
         "3,012C",
         {}},
        {"scan position bits ignored",
         MakeFrame(Hex("91 00 05 E1 03 00 00 00 01 2C")),
         K::KeyAnswer,
         5,
         "3,012C",
         {}},
        {"keypad number that does not fit", MakeFrame(Hex("91 80 05 01 03")), K::KeyAnswer, 0, "3,0000", {}},
        {"choice", MakeFrame(Hex("91 01 00 02 04")), K::KeyAnswer, 256, "0,4", {}},
        {"bit text", MakeFrame(Hex("91 00 05 04 01 00 00 80")), K::KeyAnswer, 5, bits0180, {}},
        {"bit text and press time",
         MakeFrame(Hex("91 00 05 05 01 00 00 80 00 32")),
         K::KeyAnswer,
         5,
         bits0180 + ",2",
         {}},
        {"press time in hundredths",
         MakeFrame(Hex("91 00 05 05 01 00 00 80 00 01")),
         K::KeyAnswer,
         5,
         bits0180 + ",2.98",
         {}},
        {"press time before the start",
         MakeFrame(Hex("91 00 05 05 00 00 00 00 00 32")),
         K::KeyAnswer,
         5,
         QString(32, '0') + ",-0.5",
         {},
         {},
         0.5},
        {"long press age",
         MakeFrame(Hex("91 00 05 05 00 00 00 00 C3 50")),
         K::KeyAnswer,
         5,
         QString(32, '0') + ",-999",
         {},
         {},
         1.0},
        {"typed text", MakeFrame(Hex("91 00 05 06 01 12 3A BC FF 00")), K::KeyAnswer, 5, "123*#-", {}},
        {"typed text, second kind",
         MakeFrame(Hex("91 00 05 06 02 98 76 54 32 10")),
         K::KeyAnswer,
         5,
         "9876543210",
         {}},
        {"short text and press time",
         MakeFrame(Hex("91 00 05 06 03 12 3A BC 00 32")),
         K::KeyAnswer,
         5,
         "123*#-,2",
         {}},
        {"number and press time",
         MakeFrame(Hex("91 00 05 06 06 07 00 00 00 32")),
         K::KeyAnswer,
         5,
         "7,2",
         {}},
        {"lamp reply is a state", MakeFrame(Hex("91 00 05 06 08 02")), K::KeyState, 5, "", {2}},
        {"keypad setup",
         MakeFrame(Hex("91 01 02 0F 04 0A 0B 0C 0D 0E")),
         K::KeyIniReply,
         0,
         "",
         {1, 2, 10, 11, 12, 13, 14, 0}},
        {"keypad setup with a high number",
         MakeFrame(Hex("91 81 02 2F 03 0A")),
         K::KeyIniReply,
         0,
         "",
         {0x81, 2, 10, 0, 0, 0, 0, 0}},
        {"system value", MakeFrame(Hex("91 00 05 0F 08 2A")), K::KeyAnswer, 5, "42", {}},
        {"system data",
         MakeFrame(Hex("91 03 04 0F 0E 01 02 03 04 05")),
         K::SysDataReply,
         0,
         "",
         {3, 1, 2, 3, 4, 5, 0}},
        {"system sub-command without reply", MakeFrame(Hex("91 00 05 0F 01 01")), K::None, 0, "", {}},
        {"scan mode without reply", MakeFrame(Hex("91 00 05 07 01")), K::None, 0, "", {}},
        {"control reply", MakeFrame(Hex("94 00 05 00 00 07")), K::CtrlReply, 5, "7", {}},
        {"message reply with a number",
         MakeFrame(Hex("94 00 05 01 00 04 01 02")),
         K::CtrlMsgReply,
         5,
         "4,258",
         {}},
        {"message reply number that does not fit",
         MakeFrame(Hex("94 00 05 01 00 04 81 02")),
         K::CtrlMsgReply,
         5,
         "4",
         {}},
        {"message reply with a byte",
         MakeFrame(Hex("94 00 05 21 00 0A 09 02")),
         K::CtrlMsgReply,
         5,
         "10,9",
         {}},
        {"message reply alone", MakeFrame(Hex("94 00 05 01 00 02 09 02")), K::CtrlMsgReply, 5, "2", {}},
        {"keypad state", MakeFrame(Hex("94 00 05 02 00 03")), K::KeyState, 5, "", {3}},
        {"control mode without reply", MakeFrame(Hex("94 00 05 03 00 03")), K::None, 0, "", {}},
        {"zone", MakeFrame(Hex("95 02 00 00 05 00 0A 01 F4")), K::BaseZoneReply, 0, "", {2, 10, 500}},
        {"zone read", MakeFrame(Hex("95 02 00 00 06 00 0A 01 F4")), K::BaseZoneReply, 0, "", {2, 10, 500}},
        {"zone minimum that does not fit", MakeFrame(Hex("95 02 00 00 05 80 0A 01 F4")), K::None, 0, "", {}},
        {"zone maximum that does not fit", MakeFrame(Hex("95 02 00 00 05 00 0A 81 F4")), K::None, 0, "", {}},
        {"system number written", MakeFrame(Hex("95 02 00 00 02 12 34")), K::SysNoReply, 0, "", {1, 0, 0}},
        {"system number read", MakeFrame(Hex("95 02 00 00 03 12 34")), K::SysNoReply, 0, "", {2, 0x12, 0x34}},
        {"base scan started", MakeFrame(Hex("95 02 00 22")), K::BaseScanReply, 0, "", {2, 2}},
        {"base acknowledgement not decoded", MakeFrame(Hex("95 02 00 05")), K::None, 0, "", {}},
        {"base message", baseMsgLong, K::BaseMsg, 0, "", {2, 7, 9}, Buf33(baseMsgBody.mid(6))},
        // Fields past the end of a short frame read as 0, its checksum bytes are inside it.
        {"base message in a short frame",
         baseMsgShort,
         K::BaseMsg,
         0,
         "",
         {2, 7, 9},
         Buf33(baseMsgShort.mid(10, 6))},
        {"data packet",
         MakeFrame(Hex("A1 00 05 00 00 03 04") + seq, 25),
         K::PackData,
         5,
         "",
         {3, 4},
         Buf33(seq)},
        {"data packet, other code",
         MakeFrame(Hex("A3 00 05 00 00 03 04") + seq, 25),
         K::PackData,
         5,
         "",
         {3, 4},
         Buf33(seq)},
        {"data packet in a short frame",
         MakeFrame(Hex("A1 00 05 00 00 03 04 01 02 03")),
         K::PackData,
         5,
         "",
         {3, 4},
         Buf33(MakeFrame(Hex("A1 00 05 00 00 03 04 01 02 03")).mid(11))},
        {"packet sent",
         MakeFrame(Hex("A2 00 05 00 00 03 04") + seq, 25),
         K::PackData,
         5,
         "",
         {3, 4},
         Buf33({})},
        {"packet state", MakeFrame(Hex("A5 00 05 00 00 03 01 80")), K::PackState, 5, Bits("01 80"), {3, 0}},
        {"random packet", MakeFrame(Hex("AA 00 05")), K::KeyAnswer, 5, "1", {}},
        {"long random packet",
         MakeFrame(Hex("AB 00 05 00 01 02 00 05 01 00 00 07 03"), 25),
         K::KeyAnswer,
         5,
         "2,5_1,7_3",
         {}},
        {"flash packet",
         MakeFrame(Hex("AC 00 05 00 02 03 04") + seq, 25),
         K::FlashPackReply,
         5,
         "",
         {2, 3, 4},
         Buf33({})},
        {"code not decoded", MakeFrame(Hex("93 00 05 01 03")), K::None, 0, "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WxReply got = DecodeWxReply(r.frame, r.since);
        EXPECT_EQ(got.kind, r.kind);
        // Every frame with a good checksum counts as answered, even one decoded to None; only a
        // checksum failure does not.
        EXPECT_TRUE(got.answered());
        // None rows check only the kind; their other fields are not compared.
        if (r.kind == K::None)
            continue;
        EXPECT_EQ(got.id, r.id);
        EXPECT_EQ(got.text, r.text);
        EXPECT_EQ(got.args, r.args);
        if (!r.data.isEmpty()) {
            EXPECT_EQ(got.data.toHex(' '), r.data.toHex(' '));
        }
    }
}

TEST(SerialDecoder, BadChecksumReportsTheWholeFrame)
{
    QByteArray f = MakeFrame(Hex("91 00 05 01 03"));
    // Flipping the low bit of the last checksum byte breaks the match.
    f[15] = char(quint8(f[15]) ^ 1);
    const WxReply r = DecodeWxReply(f, 0);
    EXPECT_EQ(r.kind, WxReply::CrcError);
    EXPECT_FALSE(r.answered());
    // The text carries the whole frame as a hex dump, header included, each byte followed by a
    // space.
    EXPECT_EQ(r.text, "CRC ERR:" + WxFrame::HexDump(f));
    EXPECT_TRUE(r.text.startsWith("CRC ERR:F5 AA AA 0C 91 00 05 01 03 "));
    EXPECT_TRUE(r.text.endsWith(' '));

    // A changed data byte fails as well; so does a frame cut short of its checksum.
    QByteArray g = MakeFrame(Hex("91 00 05 01 03"));
    // Position 8 holds the body's 03; changing it to 04 leaves the stored checksum stale.
    g[8] = 4;
    EXPECT_EQ(DecodeWxReply(g, 0).kind, WxReply::CrcError);
    // Twelve bytes stop short of the checksum at 14 and 15, which also reads as a checksum error.
    EXPECT_EQ(DecodeWxReply(MakeFrame(Hex("91 00 05 01 03")).left(12), 0).kind, WxReply::CrcError);
}

TEST(SerialDecoder, LongRandomPacketTexts)
{
    // Packet type, entry count, buffer bytes and the text WxPackText should give for them.
    const struct {
        int type;
        int n;
        const char* buf;
        const char* text;
    } rows[] = {
        {1, 2, "05 01 00 00 07 03", "2,5_1,7_3"},
        {2, 8, "01 01 02 02 03 03 04 04 05 05 06 06 07 07 08 FF", "8,1_1,2_2,3_3,4_4,5_5,6_6,7_7,8_255"},
        {3, 2, "04 12 3A BF 00 00 00 00 09 01 23 45 67 89 01 23", "2,4_123*#,9_01234567890123"},
        {4, 5, "01 02 03 04 00 09 06 07 0A 98 76 FF 00 00 00 00", "5,1_2,3_4,6_7,10_9876"},
        {5, 4, "01 12 34 56 00 11 11 11 03 A0 00 00 04 CE FF FF", "4,1_123456,3_*00000,4_-."},
        {9, 3, "01 02 03 04", "3"},
        {1, 0, "", "0"},
    };
    // The text always starts with n. Type 9 yields n alone, and n = 0 with an empty buffer gives
    // just 0.
    for (const auto& r : rows) {
        QByteArray buf = Hex(r.buf);
        // WxPackText is always given 16 bytes; shorter rows are zero-padded.
        buf.resize(16, '\0');
        EXPECT_EQ(WxPackText(r.type, r.n, buf), r.text) << r.type << " " << r.buf;
    }
}
