#pragma once
// Drives keypads and base stations over a serial line (19200 baud, 8N1).
// Every command sends one frame and starts a wait on timerScan; replies are
// raised as they arrive, and each wait's end raises CommDone, after a
// CommError "超时" when no valid reply came. A demo mode makes up answers
// without a port. Commands return false when an argument does not fit its
// field (nothing is sent) or when the wait time does not fit the timer (the
// frame went out, the earlier wait keeps running); the error is left for
// ShowErr through SetLastError.
#include "links/serial/WxCommands.h"
#include "links/serial/WxFrame.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>

class QSerialPort;

namespace vt {

class PropertyBag;

struct WxReply;

class WxKeyScan : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool DebugSend READ DebugSend WRITE setDebugSend)
public:
    explicit WxKeyScan(QObject* parent = nullptr);
    ~WxKeyScan() override;

    // 1 switches demo mode on (an open port is no longer written to); any
    // other value switches it off.
    void SetDemo(int Yes);
    // Opens port number iPort of GetComPorts(); the second form takes a
    // device name or path. A port that cannot be opened says why in a box.
    bool Init(int iPort);
    bool Init(const QString& portName);
    void GetCommTotal(double& iTotal, double& iErr, double& iTime) const;
    bool SetCommDelay(int iDelay1, int iDelay2);
    // iScanPos 0 to 7; the others 0 to 255. Out of range changes nothing.
    bool SetScanMode(int iScanPos, int iMode, int iMode1, int iMode2, int iMode3, int iMode4);
    void StartScan();
    void StopScan();
    // A raw frame from the length byte on; the checksum is appended and returned.
    bool SendDebugByte(const QByteArray& bytAry, quint8& bytCrcH, quint8& bytCrcL);

    bool DebugSend() const { return debugSend_; }
    // Marks the persisted property changed (PropertyChanged), so the host's design is saved.
    void setDebugSend(bool on);
    // The persisted properties: "DebugSend", default False.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    bool KeyScan(int ID);
    bool KeyScanRnd(int RndH, int RndL);
    bool KeyScanZone(int Zone, bool bLongPack);
    bool MoreScan(int ID, int PackNoH, int PackNoL);
    bool MoreScanRnd(int RndH, int RndL, bool bReLong);
    bool MoreSend(int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
    bool MoreSendAll(int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
    bool KeyScanRndL(int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
    bool MoreScanRndL(int iType, int PackNoH, int PackNoL, const QByteArray& Buf);
    bool MoreSendStatus(int ID, int iType, int PackNoH);
    bool MoreGet(int ID, int iType, int PackNoH, int PackNoL);
    bool KeyScanRndAck(int n, const QList<int>& AckNo);
    bool SysCmd(int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4);
    bool ShowID();
    bool KeyIniRd(int ID);
    bool KeyIniWr(int ID, int ID1, int ID2, int ID3, int ID4, int ID5);
    bool PwrOff(int iTime);
    bool BaseIniRd(int ID0);
    bool BaseIniWr(int ID0, int ID1, int ID2, int ID3, int ID4, int ID5);
    bool ClsDataPos(int ID);
    bool KeySysNoWr(int SysNo1, int SysNo2);
    bool SysNoCmd(int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4);
    bool ICCrcCmd(int ID, int Judge, int Code);
    bool LampCmd(int ID, int Data0, int Data1, int Data2, int Data3, int Data4);
    bool ReqOk(int ID, bool Ok);
    bool MicOnOff(int ID, bool OnOff, int Min, int Sec);
    bool MicMute(int Mode);
    bool CtrlMsg(int ID, int PackPos, int MsgType, int MsgData, int ID1, const QString& sMsg);
    bool CtrlShortMsg(int ID, int MsgType, int PackPos, int MsgEnd, const QByteArray& MsgBuf);
    bool CtrlResultMsg(int ID, int iType, int iNo1, int iNo2, int iNo3, int iNo4, int iNo5);
    bool BaseScanSet(int Addh, int Mode);
    bool BaseScanStart(int Addh);
    bool BaseScanStop(int Addh);
    bool BaseScanRd(int Addh);
    bool BaseZoneWr(int Addh, int ZoneMin, int ZoneMax);
    bool BaseZoneRd(int Addh);
    bool BaseScanAck(int Addh, int n, const QByteArray& MsgNo);

    // The text of one display digit: 0 to 9 as the digit, with "." when bit 7
    // is set; a low nibble of 10 to 14 as the character of the byte value plus
    // 55 unless blank is non-zero (then empty); 15 always empty.
    static QString DigitText(quint8 value, int blank);

    // The end of a wait; timerScan calls it.
    void timerScanTick();
    // Bytes as they arrive from the port: frames are found and decoded one by
    // one, in order. A handler that holds a box open goes on receiving: the
    // frames that come meanwhile are decoded then, after those before them.
    void ReceiveBytes(const QByteArray& bytes);

    // For tests: the wait in progress (0 ms never ends) and the frame state.
    bool waitRunning() const { return waitEnabled_; }
    int waitInterval() const { return waitMs_; }
    int waitState() const { return waitState_; }
    bool portReady() const { return portReady_; }

signals:
    void KeyAnswer(int ID, const QString& sKey);
    void PackData(int ID, int PackNoH, int PackNoL, const QByteArray& Buf);
    void CtrlReply(int ID, const QString& sKey);
    void CtrlMsgReply(int ID, const QString& sKey);
    void BaseKeyAnswer(int iBase, int iGroup, const QString& sKey); // reserved: no reply carries it
    void CommError(int ID, const QString& sInfo);
    void CommDone();
    void PackState(int ID, int PackNoH, int PackNoL, const QString& sLstState);
    void FlashPackReply(int ID, int FlashType, int PackNoH, int PackNoL, const QByteArray& Buf);
    void CodeReply(int ID, int Cmd, int Code); // reserved
    void KeyIniReply(int ID00, int ID11, int ID0, int ID1, int ID2, int ID3, int ID4, int ID5);
    void SysDataReply(int ID, int ID0, int ID1, int ID2, int ID3, int ID4, int ID5);
    void KeySnReply(int ID00, int ID11, int SN0, int SN1, int SN2, int SN3, int VER); // reserved
    void SysNoReply(int Mode, int SysNo1, int SysNo2);
    void KeyState(int ID, int Mode);
    void BaseScanReply(int Addh, int Mode);
    void BaseMsg(int Addh, int MsgNo, int MsgType, const QByteArray& MsgData);
    void BaseZoneReply(int Addh, int ZoneMin, int ZoneMax);
    void DebugSent(const QByteArray& aryByte);
    // A persisted property was written.
    void PropertyChanged(const QString& name);
    void DebugReceived(const QByteArray& aryByte);

private:
    WxFrameContext context() const;
    // The send path: writes the frame, starts its wait.
    bool send(const char* op, const WxBuilt& cmd);
    void setWait(int ms);
    void raise(const WxReply& r);
    void DecodeFrame(const QByteArray& frame);
    // Finds the frames in the bytes and queues them.
    void TakeBytes(const QByteArray& bytes);
    // Decodes the queued frames, oldest first.
    void DecodeQueued();
    void DemoReply();
    void onPortError();
    static double TimeOfDay();

    QSerialPort* port_ = nullptr;
    QTimer timerScan_{this};
    WxFrame::Assembler assembler_;
    std::deque<QByteArray> frames_; // found, not yet decoded
    bool decodePosted_ = false;
    QByteArray sendBuf_;
    quint8 start2_ = 0;
    quint8 start3_ = 0;
    int waitState_ = 0;
    bool portReady_ = false;
    bool portLostLogged_ = false;
    bool demoOn_ = false;
    int demoCount_ = 0;
    int mode_ = 0;
    int scanPos_ = 0;
    std::array<int, 4> modeParams_{};
    int delay1_ = 0;
    int delay2_ = 0;
    int lastId_ = 0;
    double commTotal_ = 0;
    double commErr_ = 0;
    double commTime_ = 0;
    double scanStart_ = 0;
    bool debugSend_ = false;
    bool waitEnabled_ = false;
    int waitMs_ = 0;
};

} // namespace vt
