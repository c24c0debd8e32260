// Command frames byte by byte, their wait times and the keypad a time-out
// names, and arguments that do not fit.
#include "SerialTestSupport.h"

#include "core/CodePage.h"
#include "links/serial/WxCommands.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::Hex;
using vt::test::HexText;
using vt::test::MakeFrame;

namespace {

// Sentinel for rows whose command names no keypad; the loop below turns an empty lastId into this
// value, so such rows pass only when lastId is empty or literally -1.
constexpr int kKeep = -1; // the command leaves the last keypad as it was

// Scan position 1, scan mode 2, parameters 10, 20, 30, 40; delays 60 and 100 ms.
WxFrameContext Ctx()
{
    // The start bytes land right after the leading F5, so every expected frame here opens F5 AA
    // AA.
    WxFrameContext c;
    c.start2 = c.start3 = 0xAA;
    // The scan position sits in the top three bits of the mode byte. So 1 * 32 with scan mode 2
    // gives the 0x22 in KeyScan's body. Commands with a fixed mode add the position to it: 0x20 +
    // 0x0F = 0x2F for the system commands, 0x20 alone for MoreScan.
    c.scanPos = 1 * 32;
    c.scanMode = 2;
    // The four parameters follow the mode byte as 0A 14 1E 28 in the scan commands and in
    // BaseScanSet.
    c.scanParams = {10, 20, 30, 40};
    // The expected waits in the table hold only for these delays: KeyScan expects 120 ms and
    // MoreSendAll 100 ms.
    c.delay1 = 60;
    c.delay2 = 100;
    return c;
}

// Sixteen distinct bytes B0..BF, so a dropped or shifted payload byte shows in the hex diff. The
// packet commands refuse a buffer one byte shorter.
QByteArray Seq16()
{
    QByteArray b;
    for (int i = 0; i < 16; ++i)
        b.append(char(0xB0 + i));
    return b;
}

// One command under test: the optional it built, the expected body, the frame length to pad to,
// the wait in ms, and the keypad a time-out would name.
struct Row {
    const char* name;
    WxBuilt cmd;
    const char* body; // positions 4 on, the rest zero up to the checksum
    // kShortLen or kLongLen. MakeFrame pads the body with zeros up to the checksum, which takes
    // the last two bytes.
    int len;
    int wait;
    int lastId;
};

} // namespace

TEST(SerialCommands, FramesWaitsAndLastKeypad)
{
    const WxFrameContext c = Ctx();
    const QByteArray buf = Seq16();
    const char* seqHex = "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF";
    // Appends the 16-byte payload after a command head, so the long rows expect the buffer copied
    // whole right after their seven header bytes.
    const auto withSeq = [&](const char* head) { return QByteArray(head) + ' ' + seqHex; };
    // MoreSend(c, 7, 1, 2, 3, buf) gives keypad 7 as the big-endian pair 00 07, a mode byte
    // holding only the scan position (0x20), then 1 2 3 and the payload. MoreSendAll differs only
    // in its code 24.
    const QByteArray moreSend = withSeq("22 00 07 20 01 02 03");
    const QByteArray moreSendAll = withSeq("24 00 07 20 01 02 03");
    const QByteArray keyScanRndL = withSeq("2C 00 00 20 01 02 03");
    const QByteArray moreScanRndL = withSeq("2B 00 00 20 01 02 03");
    // CtrlShortMsg has code 14 and mode 23 but the same 16-byte payload. A three-byte buffer is
    // refused in the next test.
    const QByteArray shortMsg = withSeq("14 00 05 23 02 01 09");
    // S is the 16-byte frame and L the 29-byte one; the message test checks size 29 on a long
    // command.
    const int S = WxFrame::kShortLen, L = WxFrame::kLongLen;

    // Numbers above a byte go out big-endian in two bytes: 258 as 01 02, 600 as 02 58, 500 as 01
    // F4. Some arguments are range-checked but not sent: KeyIniRd(77) builds the same bytes as
    // ShowID, ClsDataPos drops its 5, and MoreSendStatus writes 00 where MoreGet writes its third
    // value. KeyScanRndAck writes n two-byte numbers, so n = 0 leaves only code 13. BaseScanAck
    // copies n = 3 of its four bytes.
    const Row rows[] = {
        {"KeyScan", WxBuild::KeyScan(c, 258), "11 01 02 22 0A 14 1E 28 00 00", S, 120, 258},
        {"KeyScanRnd", WxBuild::KeyScanRnd(c, 10, 4), "12 00 00 22 0A 14 1E 28 0A 04", S, 300, 0},
        {"KeyScanZone", WxBuild::KeyScanZone(c, 0x0102, false), "16 00 00 22 0A 14 1E 28 01 02", S, 540, 0},
        {"KeyScanZone long", WxBuild::KeyScanZone(c, 7, true), "26 00 00 22 0A 14 1E 28 00 07", S, 900, 0},
        {"MoreScan", WxBuild::MoreScan(c, 300, 3, 4), "21 01 2C 20 0A 14 1E 28 03 04", S, 160, 300},
        {"MoreScanRnd", WxBuild::MoreScanRnd(c, 5, 2, false), "2A 00 00 20 0A 14 1E 28 05 02", S, 180, 0},
        {"MoreScanRnd long", WxBuild::MoreScanRnd(c, 5, 2, true), "2B 00 00 20 0A 14 1E 28 05 02", S, 300, 0},
        {"MoreSend", WxBuild::MoreSend(c, 7, 1, 2, 3, buf), moreSend.constData(), L, 160, 7},
        {"MoreSendAll", WxBuild::MoreSendAll(c, 7, 1, 2, 3, buf), moreSendAll.constData(), L, 100, 0},
        {"KeyScanRndL", WxBuild::KeyScanRndL(c, 1, 2, 3, buf), keyScanRndL.constData(), L, 200, 0},
        {"MoreScanRndL", WxBuild::MoreScanRndL(c, 1, 2, 3, buf), moreScanRndL.constData(), L, 200, 0},
        {"MoreSendStatus", WxBuild::MoreSendStatus(c, 9, 1, 2), "25 00 09 20 01 02 00", S, 160, 9},
        {"MoreGet", WxBuild::MoreGet(c, 9, 1, 2, 3), "25 00 09 20 01 02 03", S, 160, 9},
        {"KeyScanRndAck", WxBuild::KeyScanRndAck(c, 2, {0x0102, 0x7F04, 9}), "13 00 00 01 02 7F 04", L, 100,
         0},
        {"KeyScanRndAck ten", WxBuild::KeyScanRndAck(c, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         "13 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A", L, 100, 0},
        {"KeyScanRndAck none", WxBuild::KeyScanRndAck(c, 0, {}), "13", L, 100, 0},
        {"SysCmd", WxBuild::SysCmd(c, 9, 1, 2, 3, 4, 5), "11 00 00 2F 09 01 02 03 04 05", S, 120, kKeep},
        {"ShowID", WxBuild::ShowID(c), "11 00 00 2F 04", S, 120, kKeep},
        {"KeyIniRd", WxBuild::KeyIniRd(c, 77), "11 00 00 2F 04", S, 120, kKeep},
        {"KeyIniWr", WxBuild::KeyIniWr(c, 0x0102, 3, 4, 5, 6, 7), "11 00 00 2F 03 01 02 03 04 05", S, 120,
         kKeep},
        {"PwrOff", WxBuild::PwrOff(c, 600), "11 00 00 2F 06 02 58", S, 120, kKeep},
        {"BaseIniRd", WxBuild::BaseIniRd(c, 9), "11 00 00 2F 0C 09", S, 120, kKeep},
        {"BaseIniWr", WxBuild::BaseIniWr(c, 1, 2, 3, 4, 5, 6), "11 00 00 2F 0B 01 02 03 04 05", S, 120,
         kKeep},
        {"ClsDataPos", WxBuild::ClsDataPos(c, 5), "11 00 00 2F 0E", S, 120, kKeep},
        {"KeySysNoWr", WxBuild::KeySysNoWr(c, 0x12, 0x34), "11 00 00 2F 02 12 34", S, 120, kKeep},
        {"SysNoCmd", WxBuild::SysNoCmd(c, 3, 1, 2, 3, 4, 5), "15 00 00 20 03 01 02 03 04 05", S, 120, kKeep},
        {"ICCrcCmd", WxBuild::ICCrcCmd(c, 0x0102, 1, 0xABCD), "1C 01 02 01 01 AB CD", S, 120, kKeep},
        {"LampCmd", WxBuild::LampCmd(c, 5, 1, 2, 3, 4, 5), "11 00 05 26 08 01 02 03 04 05", S, 120, 5},
        {"ReqOk yes", WxBuild::ReqOk(c, 5, true), "14 00 05 20 00 01", S, 120, kKeep},
        {"ReqOk no", WxBuild::ReqOk(c, 5, false), "14 00 05 20 00 02", S, 120, kKeep},
        {"MicOnOff on", WxBuild::MicOnOff(c, 5, true, 3, 30), "14 00 05 22 00 01 00 03 1E", S, 120, kKeep},
        {"MicOnOff off", WxBuild::MicOnOff(c, 5, false, 3, 30), "14 00 05 22 00 02", S, 120, kKeep},
        {"MicMute", WxBuild::MicMute(c, 1), "14 00 00 22 00 03 01", S, 120, kKeep},
        {"CtrlMsg", WxBuild::CtrlMsg(c, 5, 1, 2, 3, 0x0102, "AB"), "14 00 05 21 01 02 03 01 02 41 42", L, 200,
         kKeep},
        {"CtrlShortMsg", WxBuild::CtrlShortMsg(c, 5, 2, 1, 9, buf), shortMsg.constData(), L, 200, kKeep},
        {"CtrlResultMsg", WxBuild::CtrlResultMsg(c, 5, 3, 1, 2, 3, 4, 0x7FFF),
         "14 00 05 21 00 02 03 00 01 00 02 00 03 00 04 7F FF", L, 200, kKeep},
        {"BaseScanSet", WxBuild::BaseScanSet(c, 2, 7), "15 02 00 21 07 02 0A 14 1E 28", S, 120, kKeep},
        {"BaseScanStart", WxBuild::BaseScanStart(c, 2), "15 02 00 22", S, 120, kKeep},
        {"BaseScanStop", WxBuild::BaseScanStop(c, 2), "15 02 00 23", S, 120, kKeep},
        {"BaseScanRd", WxBuild::BaseScanRd(c, 2), "15 02 00 24", S, 120, kKeep},
        {"BaseZoneWr", WxBuild::BaseZoneWr(c, 2, 10, 500), "15 02 00 20 05 00 0A 01 F4", S, 120, kKeep},
        {"BaseZoneRd", WxBuild::BaseZoneRd(c, 2), "15 02 00 20 06", S, 120, kKeep},
        {"BaseScanAck", WxBuild::BaseScanAck(c, 2, 3, Hex("09 08 07 06")), "15 02 00 25 09 08 07", L, 100,
         kKeep},
    };
    // The ASSERT inside the loop ends the whole test at the first row that built nothing;
    // SCOPED_TRACE names that row.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.cmd.has_value());
        // Frames are compared as hex text so a mismatch prints readable bytes, including the
        // checksum MakeFrame computes for the expected body.
        EXPECT_EQ(HexText(r.cmd->frame), HexText(MakeFrame(Hex(r.body), r.len)));
        EXPECT_EQ(r.cmd->waitMs, r.wait);
        // An absent lastId reads as kKeep here.
        EXPECT_EQ(r.cmd->lastId.value_or(kKeep), r.lastId);
    }
    // BaseScanRd alone carries a second wait of 1000 ms after its 120 ms one.
    EXPECT_EQ(WxBuild::BaseScanRd(c, 2)->thenWaitMs, 1000);
}

TEST(SerialCommands, StopFrameAndScanPositionInEveryModeByte)
{
    WxFrameContext c = Ctx();
    // Keypad 0 in scan mode 0 at position 0 is the stop frame: its mode byte is 00, while the four
    // parameters still follow.
    c.scanMode = 0;
    c.scanPos = 0;
    EXPECT_EQ(HexText(WxBuild::KeyScan(c, 0)->frame), HexText(MakeFrame(Hex("11 00 00 00 0A 14 1E 28"))));

    // Scan position 7 is carried in the top bits; the card check keeps its fixed 1.
    c.scanPos = 7 * 32;
    // Byte 7 is the mode byte: 7 * 32 = 0xE0 plus ShowID's fixed 0x0F gives 0xEF, and plus
    // BaseScanRd's 0x04 gives 0xE4.
    EXPECT_EQ(quint8(WxBuild::ShowID(c)->frame[7]), 0xEF);
    EXPECT_EQ(quint8(WxBuild::BaseScanRd(c, 1)->frame[7]), 0xE4);
    EXPECT_EQ(quint8(WxBuild::ICCrcCmd(c, 1, 0, 0)->frame[7]), 0x01);
    // Position 7 of the random-scan acknowledgement is the first number's high byte.
    EXPECT_EQ(quint8(WxBuild::KeyScanRndAck(c, 1, {0x0203})->frame[7]), 0x02);

    // Before set-up the start bytes are 0.
    WxFrameContext fresh;
    // A default context writes zero start bytes, while F5 and the length byte 0C stay fixed.
    EXPECT_TRUE(WxBuild::ShowID(fresh)->frame.startsWith(Hex("F5 00 00 0C")));
}

TEST(SerialCommands, ArgumentsThatDoNotFitBuildNothing)
{
    const WxFrameContext c = Ctx();
    WxFrameContext highMode = c;
    highMode.scanPos = 7 * 32;
    highMode.scanMode = 40; // 224 + 40 does not fit the mode byte
    const QByteArray buf = Seq16();
    const struct {
        const char* name;
        WxBuilt cmd;
    } rows[] = {
        {"negative keypad", WxBuild::KeyScan(c, -1)},
        {"keypad above 32767", WxBuild::KeyScan(c, 32768)},
        {"byte above 255", WxBuild::KeyScanRnd(c, 256, 0)},
        {"short packet buffer", WxBuild::MoreSend(c, 1, 0, 0, 0, buf.left(15))},
        {"short message buffer", WxBuild::CtrlShortMsg(c, 1, 0, 0, 0, buf.left(3))},
        {"eleven acknowledgements", WxBuild::KeyScanRndAck(c, 11, QList<int>(11, 1))},
        {"fewer numbers than n", WxBuild::KeyScanRndAck(c, 2, {1})},
        {"acknowledgement number too large", WxBuild::KeyScanRndAck(c, 1, {40000})},
        {"card code above 65535", WxBuild::ICCrcCmd(c, 1, 0, 65536)},
        {"negative card code", WxBuild::ICCrcCmd(c, 1, 0, -1)},
        {"unsent keypad number", WxBuild::KeyIniRd(c, 40000)},
        {"unsent sixth value", WxBuild::KeyIniWr(c, 1, 2, 3, 4, 5, 300)},
        {"unsent base value", WxBuild::BaseIniWr(c, 1, 2, 3, 4, 5, 256)},
        {"power-off time", WxBuild::PwrOff(c, -5)},
        {"minutes of a switched-off microphone", WxBuild::MicOnOff(c, 1, false, 256, 0)},
        {"message keypad", WxBuild::CtrlMsg(c, 1, 0, 0, 0, 40000, "x")},
        {"result number", WxBuild::CtrlResultMsg(c, 1, 0, 0, 0, 0, 0, 32768)},
        {"zone limit", WxBuild::BaseZoneWr(c, 1, 0, 32768)},
        {"twenty base messages", WxBuild::BaseScanAck(c, 1, 20, QByteArray(20, '\1'))},
        {"fewer message numbers than n", WxBuild::BaseScanAck(c, 1, 4, Hex("01 02"))},
        {"mode byte overflow", WxBuild::KeyScan(highMode, 1)},
        {"zone scan with the same overflow", WxBuild::KeyScanZone(highMode, 1, false)},
    };
    // Every row must come back empty; the streamed name identifies the one that did not.
    for (const auto& r : rows)
        EXPECT_FALSE(r.cmd.has_value()) << r.name;
    // The scan position plus a fixed mode still fits.
    EXPECT_TRUE(WxBuild::SysCmd(highMode, 0, 0, 0, 0, 0, 0).has_value());
    // Nineteen messages is the most BaseScanAck takes: 19 builds, 20 does not.
    EXPECT_TRUE(WxBuild::BaseScanAck(c, 1, 19, QByteArray(19, '\1')).has_value());
}

TEST(SerialCommands, MessageTextStopsAtWholeCharacters)
{
    const WxFrameContext c = Ctx();
    // Each character here is two bytes in the code page, as the next line asserts for the first
    // seven, so seven fill the 14-byte text field exactly.
    const QString seven = QStringLiteral("中文测试会议表决");
    ASSERT_EQ(CodePage::ByteLen(seven.left(7)), 14);
    const struct {
        const char* name;
        QString text;
        QByteArray expected; // positions 13 to 26
    } rows[] = {
        {"twenty single-byte characters", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMN"},
        {"seven double-byte characters", seven.left(7), CodePage::ToGbk(seven.left(7))},
        {"one single then seven double", "A" + seven.left(7),
         "A" + CodePage::ToGbk(seven.left(6)) + QByteArray(1, '\0')},
        {"short text", "Hi", QByteArray("Hi") + QByteArray(12, '\0')},
        {"empty", "", QByteArray(14, '\0')},
    };
    for (const auto& r : rows) {
        // Only the text varies. It is cut at 14 bytes without splitting a character: "A" plus
        // seven two-byte characters needs 15 bytes, so the seventh is dropped and the last byte
        // stays zero. Shorter text is zero-padded.
        const WxBuilt cmd = WxBuild::CtrlMsg(c, 1, 0, 0, 0, 0, r.text);
        ASSERT_TRUE(cmd.has_value()) << r.name;
        EXPECT_EQ(HexText(cmd->frame.mid(13, 14)), HexText(r.expected)) << r.name;
        // A long frame: the text field ends at 26 and the checksum takes 27 and 28.
        EXPECT_EQ(cmd->frame.size(), 29) << r.name;
        // The checksum is stored high byte first, straight after the text field.
        EXPECT_EQ(WxFrame::FrameCrc(cmd->frame), quint8(cmd->frame[27]) * 256 + quint8(cmd->frame[28]));
    }
}

TEST(SerialCommands, DebugFrameTakesTheCallersLength)
{
    const WxFrameContext c = Ctx();
    // Output parameters: DebugFrame hands back the checksum it computed.
    quint8 hi = 0, lo = 0;
    // A well-formed frame: length 12 and the ten bytes it covers.
    const QByteArray bytes = Hex("0C 11 00 05 22 0A 14 1E 28 00 00");
    const WxBuilt cmd = WxBuild::DebugFrame(c, bytes, hi, lo);
    ASSERT_TRUE(cmd.has_value());
    // The caller's ten bytes become a short frame under the context's start bytes, with the short
    // command's 120 ms wait.
    EXPECT_EQ(HexText(cmd->frame), HexText(MakeFrame(Hex("11 00 05 22 0A 14 1E 28"))));
    // The checksum covers the bytes after the length byte, here all ten.
    EXPECT_EQ(hi * 256 + lo, vt::test::RefCrc(bytes.mid(1)));
    EXPECT_EQ(cmd->waitMs, 120);

    // A length byte shorter than the bytes: the checksum covers only what it says, placed after all of them.
    const WxBuilt odd = WxBuild::DebugFrame(c, Hex("05 01 02 03 04 05 06"), hi, lo);
    ASSERT_TRUE(odd.has_value());
    // Seven bytes in gives 4 header bytes, the six bytes after the length byte and 2 checksum
    // bytes: 12 in all. The checksum covers 5 - 2 = 3 bytes (01 02 03) and sits at 10 and 11.
    EXPECT_EQ(odd->frame.size(), 12);
    EXPECT_EQ(hi * 256 + lo, vt::test::RefCrc(Hex("01 02 03")));
    EXPECT_EQ(quint8(odd->frame[10]), hi);

    // An empty buffer builds nothing; 44 bytes is the longest accepted and 45 is refused.
    EXPECT_FALSE(WxBuild::DebugFrame(c, {}, hi, lo).has_value());
    EXPECT_TRUE(WxBuild::DebugFrame(c, QByteArray(44, '\x01'), hi, lo).has_value());
    EXPECT_FALSE(WxBuild::DebugFrame(c, QByteArray(45, '\x01'), hi, lo).has_value());
}
