#pragma once
// Builders of the command frames the serial keypad driver sends. Each takes
// the driver's scan settings and delays and returns the sealed frame with its
// wait time, or nothing when an argument does not fit its field (nothing is
// sent then). Keypad numbers and other 16-bit values are 0 to 32767, bytes
// 0 to 255; `Buf` and `MsgBuf` must hold at least 16 bytes.
#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vt {

// What of the driver's state goes into a frame or a wait time.
struct WxFrameContext {
    quint8 start2 = 0; // the second and third start bytes (0xAA once the driver is set up)
    quint8 start3 = 0;
    int scanPos = 0; // scan position times 32
    int scanMode = 0;
    std::array<int, 4> scanParams{}; // iMode1 to iMode4
    int delay1 = 0;                  // communication delays in ms
    int delay2 = 0;
};

struct WxCommand {
    QByteArray frame;
    int waitMs = 0;                // may exceed what the wait timer takes; the driver checks
    std::optional<int> thenWaitMs; // a second interval set right after the send
    std::optional<int> lastId;     // the keypad a time-out is reported for, when the command sets it
};

using WxBuilt = std::optional<WxCommand>;

namespace WxBuild {

// Key scans: the scan parameters go to positions 8 to 11.
WxBuilt KeyScan(const WxFrameContext& c, int ID);
WxBuilt KeyScanRnd(const WxFrameContext& c, int RndH, int RndL);
WxBuilt KeyScanZone(const WxFrameContext& c, int Zone, bool bLongPack);
WxBuilt MoreScan(const WxFrameContext& c, int ID, int PackNoH, int PackNoL);
WxBuilt MoreScanRnd(const WxFrameContext& c, int RndH, int RndL, bool bReLong);

// Long packets of 16 data bytes.
WxBuilt MoreSend(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
WxBuilt MoreSendAll(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL,
                    const QByteArray& Buf);
WxBuilt KeyScanRndL(const WxFrameContext& c, int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
WxBuilt MoreScanRndL(const WxFrameContext& c, int iType, int PackNoH, int PackNoL, const QByteArray& Buf);

// Packet state and random-scan acknowledgement (at most 10 numbers).
WxBuilt MoreSendStatus(const WxFrameContext& c, int ID, int iType, int PackNoH);
WxBuilt MoreGet(const WxFrameContext& c, int ID, int iType, int PackNoH, int PackNoL);
WxBuilt KeyScanRndAck(const WxFrameContext& c, int n, const QList<int>& AckNo);

// System commands (sub-command at position 8).
WxBuilt SysCmd(const WxFrameContext& c, int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4);
WxBuilt ShowID(const WxFrameContext& c);
WxBuilt KeyIniRd(const WxFrameContext& c, int ID);
WxBuilt KeyIniWr(const WxFrameContext& c, int ID, int ID1, int ID2, int ID3, int ID4, int ID5);
WxBuilt PwrOff(const WxFrameContext& c, int iTime);
WxBuilt BaseIniRd(const WxFrameContext& c, int ID0);
WxBuilt BaseIniWr(const WxFrameContext& c, int ID0, int ID1, int ID2, int ID3, int ID4, int ID5);
WxBuilt ClsDataPos(const WxFrameContext& c, int ID);
WxBuilt KeySysNoWr(const WxFrameContext& c, int SysNo1, int SysNo2);

// Single short commands.
WxBuilt SysNoCmd(const WxFrameContext& c, int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4);
WxBuilt ICCrcCmd(const WxFrameContext& c, int ID, int Judge, int Code);
WxBuilt LampCmd(const WxFrameContext& c, int ID, int Data0, int Data1, int Data2, int Data3, int Data4);

// Control commands and messages to keypads.
WxBuilt ReqOk(const WxFrameContext& c, int ID, bool Ok);
WxBuilt MicOnOff(const WxFrameContext& c, int ID, bool OnOff, int Min, int Sec);
WxBuilt MicMute(const WxFrameContext& c, int Mode);
WxBuilt CtrlMsg(const WxFrameContext& c, int ID, int PackPos, int MsgType, int MsgData, int ID1,
                const QString& sMsg);
WxBuilt CtrlShortMsg(const WxFrameContext& c, int ID, int MsgType, int PackPos, int MsgEnd,
                     const QByteArray& MsgBuf);
WxBuilt CtrlResultMsg(const WxFrameContext& c, int ID, int iType, int iNo1, int iNo2, int iNo3, int iNo4,
                      int iNo5);

// Base-station commands (base address at position 5).
WxBuilt BaseScanSet(const WxFrameContext& c, int Addh, int Mode);
WxBuilt BaseScanStart(const WxFrameContext& c, int Addh);
WxBuilt BaseScanStop(const WxFrameContext& c, int Addh);
WxBuilt BaseScanRd(const WxFrameContext& c, int Addh);
WxBuilt BaseZoneWr(const WxFrameContext& c, int Addh, int ZoneMin, int ZoneMax);
WxBuilt BaseZoneRd(const WxFrameContext& c, int Addh);
WxBuilt BaseScanAck(const WxFrameContext& c, int Addh, int n, const QByteArray& MsgNo);

// A raw frame: F5, the start bytes, then `bytes` from the length byte on; the
// checksum follows them, computed by the length byte given. Empty `bytes` or
// more than 44 of them build nothing. The checksum is returned as well.
WxBuilt DebugFrame(const WxFrameContext& c, const QByteArray& bytes, quint8& crcH, quint8& crcL);

} // namespace WxBuild

} // namespace vt
