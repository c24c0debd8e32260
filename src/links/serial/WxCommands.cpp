/*
 * Builds each serial keypad command as a sealed frame plus the wait the driver should allow for
 * the reply. Every builder starts a Frame from the driver's context, which lays down the start
 * bytes, the length and the command code, and then chains field setters that range-check each
 * value. The first value out of range spoils the frame: later setters write nothing, and done()
 * returns nullopt instead of a frame. Short frames end their data at position 13 and long ones at
 * 26, and Seal appends the checksum after that. Wait times are multiples of the context's two
 * delays, and lastId names the keypad a time-out is charged to.
 */
#include "links/serial/WxCommands.h"

#include "core/CodePage.h"
#include "links/serial/WxFrame.h"

#include <algorithm>
#include <climits>

namespace vt::WxBuild {

namespace {

constexpr int kCodeKeyScan = 0x11;
constexpr int kCodeKeyScanRnd = 0x12;
constexpr int kCodeRndAck = 0x13;
constexpr int kCodeCtrl = 0x14;
constexpr int kCodeBase = 0x15;
constexpr int kCodeZone = 0x16;
constexpr int kCodeICCrc = 0x1C;
constexpr int kCodeMoreScan = 0x21;
constexpr int kCodeMoreSend = 0x22;
constexpr int kCodeMoreSendAll = 0x24;
constexpr int kCodeMoreState = 0x25;
constexpr int kCodeZoneLong = 0x26;
constexpr int kCodeMoreScanRnd = 0x2A;
constexpr int kCodeMoreScanRndLong = 0x2B;
constexpr int kCodeKeyScanRndL = 0x2C;

constexpr int kModeSys = 15;
constexpr int kModeLamp = 6;
constexpr int kLampSubKind = 8;

constexpr int kPackBytes = 16;
constexpr int kMsgFirst = 13; // first text byte of a message frame
constexpr int kMsgLast = 26;  // last data byte of a long frame

bool IsByte(qint64 v) { return v >= 0 && v <= 255; }
bool IsInt16(qint64 v) { return v >= 0 && v <= 32767; }

// One frame being filled. Any value that does not fit its field spoils the
// whole command, so that nothing half-built is ever sent.
class Frame {
public:
    // Starts from a zeroed kBufSize buffer, so every position a command leaves unset goes out as
    // 0. Position 3 holds the length byte that Seal later reads to place the checksum and cut the
    // frame: 12 gives a 16-byte frame and 25 a 29-byte one.
    Frame(const WxFrameContext& c, int len, int code) : c_(c), b_(WxFrame::kBufSize, '\0')
    {
        b_[0] = char(WxFrame::kFirstStart);
        b_[1] = char(c.start2);
        b_[2] = char(c.start3);
        b_[3] = char(len);
        b_[4] = char(code);
    }
    // Once ok_ is false the write is skipped, so one bad value makes the rest of the chain
    // harmless, and done() refuses the frame.
    Frame& byte(int pos, qint64 v)
    {
        ok_ = ok_ && IsByte(v);
        if (ok_)
            b_[pos] = char(v);
        return *this;
    }
    // High byte first.
    Frame& word(int pos, qint64 v, qint64 max = 32767)
    {
        ok_ = ok_ && v >= 0 && v <= max;
        if (ok_) {
            b_[pos] = char(v >> 8);
            b_[pos + 1] = char(v & 0xFF);
        }
        return *this;
    }
    Frame& keypad(qint64 id) { return word(5, id); }
    // The scan position plus a mode of the command.
    Frame& mode(int m) { return byte(WxFrame::kPosMode, qint64(c_.scanPos) + m); }
    Frame& scanParams()
    {
        // Positions 8 to 11 take the four scan parameters; any of them outside 0 to 255 refuses
        // the whole command.
        for (int i = 0; i < 4; ++i)
            byte(WxFrame::kPosData + i, c_.scanParams[i]);
        return *this;
    }
    Frame& bytes(int pos, const QByteArray& data, int count)
    {
        // A buffer shorter than count refuses the frame. Only its first count bytes are copied,
        // over the same number of positions, so the frame keeps its size.
        ok_ = ok_ && data.size() >= count;
        if (ok_)
            b_.replace(pos, count, data.left(count));
        return *this;
    }
    // Arguments that take no place in the frame are checked all the same.
    Frame& check(bool fits)
    {
        ok_ = ok_ && fits;
        return *this;
    }
    // Writes through this reference skip the range checks; CtrlMsg puts its text in this way.
    QByteArray& raw() { return b_; }
    WxBuilt done(qint64 waitMs, std::optional<int> lastId = std::nullopt)
    {
        if (!ok_)
            return std::nullopt;
        WxCommand cmd;
        cmd.frame = WxFrame::Seal(b_);
        // The wait is computed in 64 bits from delay products, so clamping keeps a very large
        // delay from wrapping when it is narrowed to int.
        cmd.waitMs = int(std::clamp<qint64>(waitMs, INT_MIN, INT_MAX));
        cmd.lastId = lastId;
        return cmd;
    }

private:
    // Held by reference, so a Frame must not outlive the context it was built from.
    const WxFrameContext& c_;
    QByteArray b_;
    bool ok_ = true;
};

Frame Short(const WxFrameContext& c, int code) { return Frame(c, WxFrame::kShortLen, code); }
Frame Long(const WxFrameContext& c, int code) { return Frame(c, WxFrame::kLongLen, code); }

qint64 D1(const WxFrameContext& c) { return c.delay1; }
qint64 D2(const WxFrameContext& c) { return c.delay2; }

// System commands share the key-scan code, with mode 15, the sub-command at 8 and five data bytes
// at 9 to 13. They address no keypad, so positions 5 and 6 stay 0.
WxBuilt SysFamily(const WxFrameContext& c, int cmd, qint64 d0, qint64 d1, qint64 d2, qint64 d3, qint64 d4)
{
    return Short(c, kCodeKeyScan)
        .mode(kModeSys)
        .byte(8, cmd)
        .byte(9, d0)
        .byte(10, d1)
        .byte(11, d2)
        .byte(12, d3)
        .byte(13, d4)
        .done(2 * D1(c));
}

// Short control command to one keypad.
WxBuilt CtrlCmd(const WxFrameContext& c, int id, int mode, std::array<qint64, 6> data)
{
    Frame f = Short(c, kCodeCtrl);
    f.keypad(id).mode(mode);
    // The six values fill positions 8 to 13; a caller passing {} sends all zeros.
    for (int i = 0; i < 6; ++i)
        f.byte(8 + i, data[i]);
    return f.done(2 * D1(c));
}

// Short base-station command.
WxBuilt BaseCmd(const WxFrameContext& c, int addh, int mode, std::array<qint64, 6> data)
{
    Frame f = Short(c, kCodeBase);
    // Position 5 is the base address byte, and position 6 stays 0.
    f.byte(5, addh).mode(mode);
    for (int i = 0; i < 6; ++i)
        f.byte(8 + i, data[i]);
    return f.done(2 * D1(c));
}

// Long packet: the keypad at 5 and 6, mode 0, the type and the two packet-number bytes at 8 to 10,
// then the first 16 bytes of buf at 11 to 26, which fills the long frame's data exactly.
WxBuilt PacketCmd(const WxFrameContext& c, int code, int id, int iType, int packNoH, int packNoL,
                  const QByteArray& buf, qint64 wait, std::optional<int> lastId)
{
    return Long(c, code)
        .keypad(id)
        .mode(0)
        .byte(8, iType)
        .byte(9, packNoH)
        .byte(10, packNoL)
        .bytes(11, buf, kPackBytes)
        .done(wait, lastId);
}

} // namespace

WxBuilt KeyScan(const WxFrameContext& c, int ID)
{
    // The keypad asked is also the lastId, so a missing reply is reported for it.
    return Short(c, kCodeKeyScan).keypad(ID).mode(c.scanMode).scanParams().done(2 * D1(c), ID);
}

WxBuilt KeyScanRnd(const WxFrameContext& c, int RndH, int RndL)
{
    // No keypad number, so positions 5 and 6 stay 0. The wait is one D1 per step plus one: RndL 3
    // with delay1 20 gives 80 ms. An RndL over 255 refuses the frame, so the wait never comes into
    // play then.
    return Short(c, kCodeKeyScanRnd)
        .mode(c.scanMode)
        .scanParams()
        .byte(12, RndH)
        .byte(13, RndL)
        .done((qint64(RndL) + 1) * D1(c), 0);
}

WxBuilt KeyScanZone(const WxFrameContext& c, int Zone, bool bLongPack)
{
    // The zone is a 16-bit word at 12 and 13; the long-packet variant waits nine D2 instead of
    // nine D1.
    return Short(c, bLongPack ? kCodeZoneLong : kCodeZone)
        .mode(c.scanMode)
        .scanParams()
        .word(12, Zone)
        .done(9 * (bLongPack ? D2(c) : D1(c)), 0);
}

WxBuilt MoreScan(const WxFrameContext& c, int ID, int PackNoH, int PackNoL)
{
    // Mode 0 leaves only the scan position in byte 7.
    return Short(c, kCodeMoreScan)
        .keypad(ID)
        .mode(0)
        .scanParams()
        .byte(12, PackNoH)
        .byte(13, PackNoL)
        .done(D1(c) + D2(c), ID);
}

WxBuilt MoreScanRnd(const WxFrameContext& c, int RndH, int RndL, bool bReLong)
{
    // Works like KeyScanRnd with mode 0, and the long-reply code waits a D2 per step in place of a
    // D1.
    return Short(c, bReLong ? kCodeMoreScanRndLong : kCodeMoreScanRnd)
        .mode(0)
        .scanParams()
        .byte(12, RndH)
        .byte(13, RndL)
        .done((qint64(RndL) + 1) * (bReLong ? D2(c) : D1(c)), 0);
}

WxBuilt MoreSend(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return PacketCmd(c, kCodeMoreSend, ID, iType, PackNoH, PackNoL, Buf, D1(c) + D2(c), ID);
}

WxBuilt MoreSendAll(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL,
                    const QByteArray& Buf)
{
    // The keypad number travels in the frame, but a time-out names no single keypad.
    return PacketCmd(c, kCodeMoreSendAll, ID, iType, PackNoH, PackNoL, Buf, D2(c), 0);
}

WxBuilt KeyScanRndL(const WxFrameContext& c, int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return PacketCmd(c, kCodeKeyScanRndL, 0, iType, PackNoH, PackNoL, Buf, 2 * D2(c), 0);
}

WxBuilt MoreScanRndL(const WxFrameContext& c, int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return PacketCmd(c, kCodeMoreScanRndLong, 0, iType, PackNoH, PackNoL, Buf, 2 * D2(c), 0);
}

WxBuilt MoreSendStatus(const WxFrameContext& c, int ID, int iType, int PackNoH)
{
    // Position 10 stays 0 here, where MoreGet puts the low packet byte.
    return Short(c, kCodeMoreState)
        .keypad(ID)
        .mode(0)
        .byte(8, iType)
        .byte(9, PackNoH)
        .done(D1(c) + D2(c), ID);
}

WxBuilt MoreGet(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL)
{
    return Short(c, kCodeMoreState)
        .keypad(ID)
        .mode(0)
        .byte(8, iType)
        .byte(9, PackNoH)
        .byte(10, PackNoL)
        .done(D1(c) + D2(c), ID);
}

WxBuilt KeyScanRndAck(const WxFrameContext& c, int n, const QList<int>& AckNo)
{
    // Position 7 is data here: ten numbers fill positions 7 to 26.
    Frame f = Long(c, kCodeRndAck);
    // n must lie in 0 to 10 and must not exceed the list. The loop is bounded by both, so it never
    // indexes past AckNo, even when the check has already refused the frame. Example: n 3 writes
    // words at 7, 9 and 11.
    f.check(n >= 0 && n <= 10 && AckNo.size() >= n);
    for (int i = 0; i < n && i < AckNo.size(); ++i)
        f.word(7 + 2 * i, AckNo[i]);
    return f.done(D2(c), 0);
}

WxBuilt SysCmd(const WxFrameContext& c, int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    return SysFamily(c, Cmd, Data0, Data1, Data2, Data3, Data4);
}

WxBuilt ShowID(const WxFrameContext& c) { return SysFamily(c, 4, 0, 0, 0, 0, 0); }

WxBuilt KeyIniRd(const WxFrameContext& c, int ID)
{
    // Keypads in setup mode answer whatever number is asked for.
    if (!IsInt16(ID))
        return std::nullopt;
    return SysFamily(c, 4, 0, 0, 0, 0, 0);
}

WxBuilt KeyIniWr(const WxFrameContext& c, int ID, int ID1, int ID2, int ID3, int ID4, int ID5)
{
    if (!IsInt16(ID) || !IsByte(ID4) || !IsByte(ID5))
        return std::nullopt;
    // The 16-bit ID is split into the bytes at 9 and 10, so 300 becomes 1 and 44, and ID1 to ID3
    // follow at 11 to 13. ID4 and ID5 have no place left, but they still decide whether a frame is
    // built.
    return SysFamily(c, 3, ID >> 8, ID & 0xFF, ID1, ID2, ID3);
}

WxBuilt PwrOff(const WxFrameContext& c, int iTime)
{
    if (!IsInt16(iTime))
        return std::nullopt;
    // The time is split high byte first: 600 becomes 2 and 88.
    return SysFamily(c, 6, iTime >> 8, iTime & 0xFF, 0, 0, 0);
}

WxBuilt BaseIniRd(const WxFrameContext& c, int ID0) { return SysFamily(c, 12, ID0, 0, 0, 0, 0); }

WxBuilt BaseIniWr(const WxFrameContext& c, int ID0, int ID1, int ID2, int ID3, int ID4, int ID5)
{
    // ID0 to ID4 fill positions 9 to 13, and ID5 only decides whether the frame is built.
    if (!IsByte(ID5))
        return std::nullopt;
    return SysFamily(c, 11, ID0, ID1, ID2, ID3, ID4);
}

WxBuilt ClsDataPos(const WxFrameContext& c, int ID)
{
    if (!IsInt16(ID))
        return std::nullopt;
    return SysFamily(c, 14, 0, 0, 0, 0, 0);
}

WxBuilt KeySysNoWr(const WxFrameContext& c, int SysNo1, int SysNo2)
{
    return SysFamily(c, 2, SysNo1, SysNo2, 0, 0, 0);
}

WxBuilt SysNoCmd(const WxFrameContext& c, int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    // Laid out like a system command, but with the base code, a bare mode of 0 plus the scan
    // position, and no keypad.
    return Short(c, kCodeBase)
        .mode(0)
        .byte(8, Cmd)
        .byte(9, Data0)
        .byte(10, Data1)
        .byte(11, Data2)
        .byte(12, Data3)
        .byte(13, Data4)
        .done(2 * D1(c));
}

WxBuilt ICCrcCmd(const WxFrameContext& c, int ID, int Judge, int Code)
{
    // The card check carries a fixed 1 as its mode byte, without the scan position.
    return Short(c, kCodeICCrc)
        .keypad(ID)
        .byte(WxFrame::kPosMode, 1)
        .byte(8, Judge)
        .word(9, Code, 65535)
        .done(2 * D1(c));
}

WxBuilt LampCmd(const WxFrameContext& c, int ID, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    // Lamp commands use the key-scan code with mode 6 and the sub-kind at position 8, which leaves
    // five data bytes at 9 to 13.
    return Short(c, kCodeKeyScan)
        .keypad(ID)
        .mode(kModeLamp)
        .byte(8, kLampSubKind)
        .byte(9, Data0)
        .byte(10, Data1)
        .byte(11, Data2)
        .byte(12, Data3)
        .byte(13, Data4)
        .done(2 * D1(c), ID);
}

WxBuilt ReqOk(const WxFrameContext& c, int ID, bool Ok)
{
    // Ok goes to position 9 as 1, and a refusal as 2.
    return CtrlCmd(c, ID, 0, {0, Ok ? 1 : 2, 0, 0, 0, 0});
}

WxBuilt MicOnOff(const WxFrameContext& c, int ID, bool OnOff, int Min, int Sec)
{
    // Min and Sec are range-checked even when switching off, though zeros are then sent in their
    // place at 11 and 12.
    if (!IsByte(Min) || !IsByte(Sec))
        return std::nullopt;
    return CtrlCmd(c, ID, 2, {0, OnOff ? 1 : 2, 0, OnOff ? Min : 0, OnOff ? Sec : 0, 0});
}

WxBuilt MicMute(const WxFrameContext& c, int Mode) { return CtrlCmd(c, 0, 2, {0, 3, Mode, 0, 0, 0}); }

WxBuilt CtrlMsg(const WxFrameContext& c, int ID, int PackPos, int MsgType, int MsgData, int ID1,
                const QString& sMsg)
{
    Frame f = Long(c, kCodeCtrl);
    // ID1 takes positions 11 and 12, so the text may use 13 to 26, fourteen bytes.
    f.keypad(ID).mode(1).byte(8, PackPos).byte(9, MsgType).byte(10, MsgData).word(11, ID1);
    // Whole characters only: one whose bytes would run past the last data byte is left out.
    int pos = kMsgFirst;
    for (char32_t ch : sMsg.toUcs4()) {
        const QByteArray bytes = CodePage::ToGbk(QString::fromUcs4(&ch, 1));
        // For example, thirteen one-byte characters end at 25; a two-byte character would then
        // need 26 and 27, so it and all later text are dropped, and position 26 stays 0.
        if (pos + bytes.size() - 1 > kMsgLast)
            break;
        f.raw().replace(pos, bytes.size(), bytes);
        pos += int(bytes.size());
    }
    return f.done(2 * D2(c));
}

WxBuilt CtrlShortMsg(const WxFrameContext& c, int ID, int MsgType, int PackPos, int MsgEnd,
                     const QByteArray& MsgBuf)
{
    return Long(c, kCodeCtrl)
        .keypad(ID)
        .mode(3)
        .byte(8, MsgType)
        .byte(9, PackPos)
        .byte(10, MsgEnd)
        .bytes(11, MsgBuf, kPackBytes)
        .done(2 * D2(c));
}

WxBuilt CtrlResultMsg(const WxFrameContext& c, int ID, int iType, int iNo1, int iNo2, int iNo3, int iNo4,
                      int iNo5)
{
    // Bytes 8 and 9 are fixed at 0 and 2, and the five 16-bit numbers fill 11 to 20.
    return Long(c, kCodeCtrl)
        .keypad(ID)
        .mode(1)
        .byte(8, 0)
        .byte(9, 2)
        .byte(10, iType)
        .word(11, iNo1)
        .word(13, iNo2)
        .word(15, iNo3)
        .word(17, iNo4)
        .word(19, iNo5)
        .done(2 * D2(c));
}

WxBuilt BaseScanSet(const WxFrameContext& c, int Addh, int Mode)
{
    const auto& p = c.scanParams;
    // Unlike in key scans, scanMode travels here as a data byte at position 9, after Mode, with
    // the four scan parameters at 10 to 13; the mode byte holds 1 plus the scan position.
    return BaseCmd(c, Addh, 1, {Mode, c.scanMode, p[0], p[1], p[2], p[3]});
}

WxBuilt BaseScanStart(const WxFrameContext& c, int Addh) { return BaseCmd(c, Addh, 2, {}); }

WxBuilt BaseScanStop(const WxFrameContext& c, int Addh) { return BaseCmd(c, Addh, 3, {}); }

WxBuilt BaseScanRd(const WxFrameContext& c, int Addh)
{
    WxBuilt cmd = BaseCmd(c, Addh, 4, {});
    // The second interval is attached only when the frame was built.
    if (cmd)
        cmd->thenWaitMs = int(10 * D2(c));
    return cmd;
}

WxBuilt BaseZoneWr(const WxFrameContext& c, int Addh, int ZoneMin, int ZoneMax)
{
    if (!IsInt16(ZoneMin) || !IsInt16(ZoneMax))
        return std::nullopt;
    // Sub-command 5 goes to 8, then ZoneMin and ZoneMax high byte first at 9 to 12, so a zone of 1
    // to 300 sends 0, 1, 1, 44.
    return BaseCmd(c, Addh, 0, {5, ZoneMin >> 8, ZoneMin & 0xFF, ZoneMax >> 8, ZoneMax & 0xFF, 0});
}

WxBuilt BaseZoneRd(const WxFrameContext& c, int Addh) { return BaseCmd(c, Addh, 0, {6, 0, 0, 0, 0, 0}); }

WxBuilt BaseScanAck(const WxFrameContext& c, int Addh, int n, const QByteArray& MsgNo)
{
    constexpr int kMaxAck = kMsgLast - WxFrame::kPosData + 1;
    // Positions 8 to 26 allow 19 numbers. qBound keeps the copied count in range, so bytes() never
    // gets a negative or oversized count, although check has already refused such an n. MsgNo must
    // hold at least n bytes.
    return Long(c, kCodeBase)
        .byte(5, Addh)
        .mode(5)
        .check(n >= 0 && n <= kMaxAck)
        .bytes(WxFrame::kPosData, MsgNo, qBound(0, n, kMaxAck))
        .done(D2(c));
}

WxBuilt DebugFrame(const WxFrameContext& c, const QByteArray& bytes, quint8& crcH, quint8& crcL)
{
    // u is the index of the caller's last byte. Placed from position 3, the bytes end at u+3 and
    // the checksum takes u+4 and u+5, so u+5 must stay below kBufSize, which allows at most 44
    // bytes.
    const int u = int(bytes.size()) - 1;
    if (u < 0 || u + 5 >= WxFrame::kBufSize)
        return std::nullopt;
    // A Frame with length and code 0 serves only to supply F5 and the context's start bytes; the
    // caller's first byte then overwrites the length.
    QByteArray b = Frame(c, 0, 0).raw();
    b.replace(3, u + 1, bytes);
    // The checksum follows the caller's bytes but covers what the caller's length byte says.
    const quint16 crc = WxFrame::FrameCrc(b);
    crcH = quint8(crc >> 8);
    crcL = quint8(crc & 0xFF);
    b[u + 4] = char(crcH);
    b[u + 5] = char(crcL);
    WxCommand cmd;
    // The frame is cut right after the checksum, at u+6 bytes in all.
    cmd.frame = b.left(u + 6);
    cmd.waitMs = int(2 * D1(c));
    return cmd;
}

} // namespace vt::WxBuild
