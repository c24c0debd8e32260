/*
 * Command methods take a snapshot of the scan settings through context(), let WxBuild turn their
 * arguments into a frame, and hand it to send(), which writes it when a real port is open and arms
 * timerScan_ for the reply wait. Incoming bytes go through the assembler into frames_, are decoded
 * one at a time by DecodeWxReply and turned into signals by raise(). Each tick of timerScan_ ends
 * the wait, reporting a time-out when waitState_ still shows no valid reply, and raises CommDone.
 * Init must run first: it sets the start bytes and scan defaults the frames carry, and opens the
 * port.
 */
#include "links/serial/WxKeyScan.h"

#include "controls/PropertyBag.h"
#include "core/Clock.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "links/ComPorts.h"
#include "links/serial/WxReplyDecoder.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSerialPort>

namespace vt {

namespace {

// Init restores this delay and scan mode on every call; delay2_ is left as it was.
constexpr int kDefaultDelay1 = 60;
constexpr int kDefaultScanMode = 1;
// Upper bound in milliseconds for every delay and wait; SetCommDelay and send reject anything
// above it.
constexpr int kMaxWaitMs = 32767;
// Error number handed to SetLastError for every argument or wait that does not fit.
constexpr int kOverflow = 6;

// Range check for the mode bytes of SetScanMode: 0 to 255 inclusive.
bool IsByte(int v) { return v >= 0 && v <= 255; }

// Records the error under the operation's name for a later ShowErr and returns false, so a command
// can fail with a single return statement.
bool Overflow(const QString& op)
{
    SetLastError(kOverflow, QStringLiteral("溢出"), QStringLiteral("WxKeyScan_") + op);
    return false;
}

// A value in [0, 1) from the process-wide generator, used only by the demo answers.
double Random() { return QRandomGenerator::global()->generateDouble(); }

} // namespace

// The port is a child of this object and is deleted with it; nothing is read or written until Init
// opens it.
WxKeyScan::WxKeyScan(QObject* parent) : QObject(parent), port_(new QSerialPort(this))
{
    port_->setObjectName(QStringLiteral("MSComm1"));
    timerScan_.setObjectName(QStringLiteral("timerScan"));
    // Every end of a wait, with a port or in demo mode, goes through timerScanTick.
    connect(&timerScan_, &QTimer::timeout, this, &WxKeyScan::timerScanTick);
    connect(port_, &QSerialPort::readyRead, this, [this] {
        // Decoded from the event loop, not inside this signal: the port does
        // not signal again what arrives while a handler below it runs a box.
        TakeBytes(port_->readAll());
        // decodePosted_ keeps at most one decode pass queued; frames that arrive before it runs
        // are decoded in that same pass.
        if (!frames_.empty() && !decodePosted_) {
            decodePosted_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before decoding, so bytes that arrive while a handler is running
                    // queue a new pass instead of waiting for the next readyRead.
                    decodePosted_ = false;
                    DecodeQueued();
                },
                Qt::QueuedConnection);
        }
    });
    // onPortError reacts to ResourceError alone; every other port error is ignored there.
    connect(port_, &QSerialPort::errorOccurred, this, &WxKeyScan::onPortError);
}

WxKeyScan::~WxKeyScan() = default;

// Worked cases: 0x85 has low nibble 5 and bit 7 set, giving "5."; 0x03 gives "3"; 0x0F and 0x8F
// give an empty string whatever blank is.
QString WxKeyScan::DigitText(quint8 value, int blank)
{
    const int low = value & 0x0F;
    if (low == 15)
        return QString();
    if (low >= 10)
        return blank != 0 ? QString() : QString(QChar(char16_t(value + 55)));
    return QString::number(low) + ((value & 0x80) ? QStringLiteral(".") : QString());
}

// Seconds since local midnight with millisecond precision, e.g. 13:00:00.250 gives 46800.25; every
// scan time here is measured on this clock.
double WxKeyScan::TimeOfDay() { return Clock::now().time().msecsSinceStartOfDay() / 1000.0; }

// Built anew for each command, so a SetScanMode or SetCommDelay between commands affects the very
// next frame.
WxFrameContext WxKeyScan::context() const
{
    WxFrameContext c;
    c.start2 = start2_;
    c.start3 = start3_;
    // SetScanMode keeps the position at 0 to 7, so this is 0 to 224 in steps of 32; position 3
    // gives 96.
    c.scanPos = scanPos_ * 32;
    c.scanMode = mode_;
    c.scanParams = modeParams_;
    c.delay1 = delay1_;
    c.delay2 = delay2_;
    return c;
}

// Turning demo on clears portReady_, so send stops writing and timerScanTick stops counting;
// turning it off does not set portReady_ again, which only a successful Init does.
void WxKeyScan::SetDemo(int Yes)
{
    if (Yes == 1) {
        demoOn_ = true;
        portReady_ = false;
    } else {
        demoOn_ = false;
    }
}

bool WxKeyScan::Init(int iPort)
{
    const QStringList ports = GetComPorts();
    // Only indexes 1 to size-1 of the list are taken; 0, negatives and numbers past the end become
    // an empty name, which the other overload reports as an invalid port.
    return Init(iPort >= 1 && iPort < ports.size() ? ports[iPort] : QString());
}

bool WxKeyScan::Init(const QString& portName)
{
    // Start bytes, delay1_ and mode are reset on every call, demo or not, before any port work.
    start2_ = WxFrame::kStart;
    start3_ = WxFrame::kStart;
    // The assembler gets the same start bytes that context() passes to every builder.
    assembler_.setStartBytes(start2_, start3_);
    delay1_ = kDefaultDelay1;
    mode_ = kDefaultScanMode;
    if (demoOn_)
        return true;

    // An open port is closed first, so Init can also move to another port.
    if (port_->isOpen())
        port_->close();
    QString error;
    if (portName.isEmpty()) {
        error = QStringLiteral("无效的端口号");
    } else {
        port_->setPortName(portName);
        port_->setBaudRate(QSerialPort::Baud19200);
        port_->setParity(QSerialPort::NoParity);
        port_->setDataBits(QSerialPort::Data8);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        if (!port_->open(QIODevice::ReadWrite))
            error = port_->errorString();
    }
    // A failure leaves portReady_ false: later commands still build frames and arm waits but write
    // nothing, and the ticks raise CommDone without counting or stopping the timer.
    if (!error.isEmpty()) {
        portReady_ = false;
        MsgBox(error, vbOKOnly);
        return false;
    }
    portReady_ = true;
    // A fresh opening may log a lost device once more.
    portLostLogged_ = false;
    return true;
}

void WxKeyScan::onPortError()
{
    // A vanished adapter shows up to the host as time-outs; the log says why, once per opening.
    if (port_->error() != QSerialPort::ResourceError || portLostLogged_)
        return;
    portLostLogged_ = true;
    ShowErr(QStringLiteral("WxKeyScan_MSComm1"), QStringLiteral("串口已断开：") + port_->errorString(), false,
            true);
}

// iTime is the scan's start time of day until StopScan, and the elapsed seconds after it.
void WxKeyScan::GetCommTotal(double& iTotal, double& iErr, double& iTime) const
{
    iTotal = commTotal_;
    iErr = commErr_;
    iTime = commTime_;
}

bool WxKeyScan::SetCommDelay(int iDelay1, int iDelay2)
{
    // Both delays are checked before either is stored, so a bad pair changes nothing.
    if (iDelay1 < 0 || iDelay1 > kMaxWaitMs || iDelay2 < 0 || iDelay2 > kMaxWaitMs)
        return Overflow(QStringLiteral("SetCommDelay"));
    delay1_ = iDelay1;
    delay2_ = iDelay2;
    return true;
}

bool WxKeyScan::SetScanMode(int iScanPos, int iMode, int iMode1, int iMode2, int iMode3, int iMode4)
{
    // All six values are checked before any is stored.
    if (iScanPos < 0 || iScanPos > 7 || !IsByte(iMode) || !IsByte(iMode1) || !IsByte(iMode2) ||
        !IsByte(iMode3) || !IsByte(iMode4))
        return Overflow(QStringLiteral("SetScanMode"));
    scanPos_ = iScanPos;
    mode_ = iMode;
    modeParams_ = {iMode1, iMode2, iMode3, iMode4};
    return true;
}

void WxKeyScan::StartScan()
{
    // Counters start at zero; commTime_ and scanStart_ hold the start time, from which demo
    // answers and decoded press times are measured.
    commTotal_ = 0;
    commErr_ = 0;
    commTime_ = TimeOfDay();
    scanStart_ = commTime_;
}

void WxKeyScan::StopScan()
{
    // mode_ is cleared before KeyScan so the closing frame is built with mode 0 through context().
    mode_ = 0;
    KeyScan(0);
    // KeyScan has just armed a wait; stopping the timer here cancels it, so that frame raises no
    // CommDone or time-out.
    timerScan_.stop();
    waitEnabled_ = false;
    // Start time becomes elapsed seconds: started at 36000.0 and stopped at 36012.5 gives 12.5.
    commTime_ = TimeOfDay() - commTime_;
}

bool WxKeyScan::SendDebugByte(const QByteArray& bytAry, quint8& bytCrcH, quint8& bytCrcL)
{
    // An empty frame is not sent and counts as success; the checksum outputs are left unchanged.
    if (bytAry.isEmpty())
        return true;
    return send("SendDebugByte", WxBuild::DebugFrame(context(), bytAry, bytCrcH, bytCrcL));
}

// The builder checks the arguments, and an empty WxBuilt means nothing is sent. lastId_ takes the
// builder's id only when it gives one; it is the id that time-outs and undecodable replies are
// reported under.
bool WxKeyScan::send(const char* op, const WxBuilt& cmd)
{
    if (!cmd)
        return Overflow(QString::fromLatin1(op));
    if (cmd->lastId)
        lastId_ = *cmd->lastId;
    sendBuf_ = cmd->frame;
    if (!demoOn_ && portReady_)
        port_->write(sendBuf_);
    // DebugSent shows the frame even in demo mode or without a port, when nothing was written.
    if (debugSend_)
        emit DebugSent(sendBuf_);
    // 1 means a reply is awaited; DecodeFrame sets 2 on a valid reply, and timerScanTick reports a
    // time-out while it is still 1.
    waitState_ = 1;
    // A wait the timer cannot take leaves the earlier one running.
    if (cmd->waitMs < 0 || cmd->waitMs > kMaxWaitMs)
        return Overflow(QString::fromLatin1(op));
    setWait(cmd->waitMs);
    // A second wait replaces the first, so the interval that runs is thenWaitMs; a bad second
    // value leaves the first wait armed.
    if (cmd->thenWaitMs) {
        if (*cmd->thenWaitMs < 0 || *cmd->thenWaitMs > kMaxWaitMs)
            return Overflow(QString::fromLatin1(op));
        setWait(*cmd->thenWaitMs);
    }
    return true;
}

void WxKeyScan::setWait(int ms)
{
    // waitMs_ and waitEnabled_ feed waitInterval and waitRunning; QTimer::start restarts a running
    // timer with the new interval.
    waitMs_ = ms;
    waitEnabled_ = true;
    // An interval of 0 keeps the wait open for good; a Qt timer of 0 would fire at once.
    if (ms > 0)
        timerScan_.start(ms);
    else
        timerScan_.stop();
}

// With a port, each tick ends the wait: a time-out if no valid reply came since the send, one more
// command counted, and the timer stopped. In demo mode portReady_ is false, so the timer keeps
// running and every tick invents one answer and raises CommDone.
void WxKeyScan::timerScanTick()
{
    if (portReady_) {
        if (waitState_ == 1) {
            emit CommError(lastId_, QStringLiteral("超时"));
            commErr_ += 1;
        }
        commTotal_ += 1;
        timerScan_.stop();
        waitEnabled_ = false;
    }
    if (demoOn_)
        DemoReply();
    emit CommDone();
}

// Synchronous form of the readyRead path: frames in these bytes, and any still queued, are decoded
// before it returns.
void WxKeyScan::ReceiveBytes(const QByteArray& bytes)
{
    TakeBytes(bytes);
    DecodeQueued();
}

void WxKeyScan::TakeBytes(const QByteArray& bytes)
{
    if (debugSend_)
        emit DebugReceived(bytes);
    // Frames the assembler reports are queued in arrival order; decoding waits for DecodeQueued.
    assembler_.feed(bytes, [this](const QByteArray& frame) { frames_.push_back(frame); });
}

void WxKeyScan::DecodeQueued()
{
    // A handler of a raised signal may delete this object; the guard ends the loop before freed
    // members are touched.
    const QPointer<WxKeyScan> self(this);
    while (!frames_.empty()) {
        // The frame leaves the queue before decoding, so a nested pass started from inside a
        // handler neither decodes it twice nor breaks the order.
        const QByteArray frame = std::move(frames_.front());
        frames_.pop_front();
        DecodeFrame(frame);
        if (!self)
            return;
    }
}

void WxKeyScan::DecodeFrame(const QByteArray& frame)
{
    // Press times inside the reply are measured from scanStart_, which StartScan sets.
    const WxReply r = DecodeWxReply(frame, TimeOfDay() - scanStart_);
    // A reply that is not answered leaves waitState_ as it was, so a wait still at 1 also ends in
    // a time-out.
    if (!r.answered()) {
        emit CommError(lastId_, r.text);
        return;
    }
    waitState_ = 2;
    raise(r);
}

void WxKeyScan::raise(const WxReply& r)
{
    // Each case reads only the args the decoder puts in that kind, e.g. eight for KeyIniReply and
    // two for PackData; None and CrcError raise nothing here.
    const QList<int>& a = r.args;
    switch (r.kind) {
    case WxReply::None:
    case WxReply::CrcError:
        break;
    case WxReply::KeyAnswer:
        emit KeyAnswer(r.id, r.text);
        break;
    case WxReply::PackData:
        emit PackData(r.id, a[0], a[1], r.data);
        break;
    case WxReply::CtrlReply:
        emit CtrlReply(r.id, r.text);
        break;
    case WxReply::CtrlMsgReply:
        emit CtrlMsgReply(r.id, r.text);
        break;
    case WxReply::PackState:
        emit PackState(r.id, a[0], a[1], r.text);
        break;
    case WxReply::FlashPackReply:
        emit FlashPackReply(r.id, a[0], a[1], a[2], r.data);
        break;
    case WxReply::KeyIniReply:
        emit KeyIniReply(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        break;
    case WxReply::SysDataReply:
        emit SysDataReply(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        break;
    case WxReply::SysNoReply:
        emit SysNoReply(a[0], a[1], a[2]);
        break;
    case WxReply::KeyState:
        emit KeyState(r.id, a[0]);
        break;
    case WxReply::BaseScanReply:
        emit BaseScanReply(a[0], a[1]);
        break;
    case WxReply::BaseMsg:
        emit BaseMsg(a[0], a[1], a[2], r.data);
        break;
    case WxReply::BaseZoneReply:
        emit BaseZoneReply(a[0], a[1], a[2]);
        break;
    }
}

void WxKeyScan::DemoReply()
{
    // An id from 1 to demoCount_: with demoCount_ 30 the product spans [1, 30) and rounding can
    // reach 30. demoCount_ is set only by an accepted KeyScanRnd; left at 0 the id is 0 or 1.
    lastId_ = int(RoundHalfEven(Random() * (demoCount_ - 1) + 1));
    // Seconds since StartScan to the hundredth; adding 0.0 turns a rounded -0 into 0 so the text
    // never shows a sign.
    const double t = RoundHalfEven((TimeOfDay() - scanStart_) * 100) / 100 + 0.0;
    const QString idBits =
        WxFrame::BitText(QByteArray(1, char(lastId_ & 0xFF))) + QString(24, QLatin1Char('0'));
    QString text;
    // Modes 1 to 5 answer in the text shapes KeyScanReply produces for the same modes; an unknown
    // mode gets a fixed notice.
    switch (mode_) {
    case 1:
        text = QStringLiteral("1,0000");
        break;
    case 2:
    case 3:
        // Cycles 1, 2, 3 with the id: id 5 gives (4 % 3) + 1 = 2.
        text = QStringLiteral("0,") + QString::number((lastId_ - 1) % 3 + 1);
        break;
    case 4:
        text = idBits;
        break;
    case 5:
        text = idBits + QLatin1Char(',') + NumToStr0(t);
        break;
    case 6: {
        // modeParams_[1] is the low end and [2] the high end, with 0 meaning a span of 100: low
        // 10, high 50 gives values from 10 to 50 in hundredths.
        const int low = modeParams_[1];
        const int span = modeParams_[2] == 0 ? 100 : modeParams_[2] - low;
        text = NumToStr0(RoundHalfEven(Random() * span * 100) / 100 + low);
        break;
    }
    case 15:
        // A whole number from 150 to 230.
        text = QString::number(qint64(RoundHalfEven(Random() * 80)) + 150);
        break;
    default:
        text = QStringLiteral("暂无模拟结果");
    }
    emit KeyAnswer(lastId_, text);
}

bool WxKeyScan::KeyScan(int ID) { return send("KeyScan", WxBuild::KeyScan(context(), ID)); }

bool WxKeyScan::KeyScanRnd(int RndH, int RndL)
{
    const WxBuilt cmd = WxBuild::KeyScanRnd(context(), RndH, RndL);
    // demoCount_ changes only when the builder accepted the arguments.
    if (cmd)
        demoCount_ = RndH;
    return send("KeyScanRnd", cmd);
}

bool WxKeyScan::KeyScanZone(int Zone, bool bLongPack)
{
    return send("KeyScanZone", WxBuild::KeyScanZone(context(), Zone, bLongPack));
}

bool WxKeyScan::MoreScan(int ID, int PackNoH, int PackNoL)
{
    return send("MoreScan", WxBuild::MoreScan(context(), ID, PackNoH, PackNoL));
}

bool WxKeyScan::MoreScanRnd(int RndH, int RndL, bool bReLong)
{
    return send("MoreScanRnd", WxBuild::MoreScanRnd(context(), RndH, RndL, bReLong));
}

bool WxKeyScan::MoreSend(int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return send("MoreSend", WxBuild::MoreSend(context(), ID, iType, PackNoH, PackNoL, Buf));
}

bool WxKeyScan::MoreSendAll(int ID, int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return send("MoreSendAll", WxBuild::MoreSendAll(context(), ID, iType, PackNoH, PackNoL, Buf));
}

bool WxKeyScan::KeyScanRndL(int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return send("KeyScanRndL", WxBuild::KeyScanRndL(context(), iType, PackNoH, PackNoL, Buf));
}

bool WxKeyScan::MoreScanRndL(int iType, int PackNoH, int PackNoL, const QByteArray& Buf)
{
    return send("MoreScanRndL", WxBuild::MoreScanRndL(context(), iType, PackNoH, PackNoL, Buf));
}

bool WxKeyScan::MoreSendStatus(int ID, int iType, int PackNoH)
{
    return send("MoreSendStatus", WxBuild::MoreSendStatus(context(), ID, iType, PackNoH));
}

bool WxKeyScan::MoreGet(int ID, int iType, int PackNoH, int PackNoL)
{
    return send("MoreGet", WxBuild::MoreGet(context(), ID, iType, PackNoH, PackNoL));
}

bool WxKeyScan::KeyScanRndAck(int n, const QList<int>& AckNo)
{
    return send("KeyScanRndAck", WxBuild::KeyScanRndAck(context(), n, AckNo));
}

bool WxKeyScan::SysCmd(int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    return send("SysCmd", WxBuild::SysCmd(context(), Cmd, Data0, Data1, Data2, Data3, Data4));
}

bool WxKeyScan::ShowID() { return send("ShowID", WxBuild::ShowID(context())); }

bool WxKeyScan::KeyIniRd(int ID) { return send("KeyIniRd", WxBuild::KeyIniRd(context(), ID)); }

bool WxKeyScan::KeyIniWr(int ID, int ID1, int ID2, int ID3, int ID4, int ID5)
{
    return send("KeyIniWr", WxBuild::KeyIniWr(context(), ID, ID1, ID2, ID3, ID4, ID5));
}

bool WxKeyScan::PwrOff(int iTime) { return send("PwrOff", WxBuild::PwrOff(context(), iTime)); }

bool WxKeyScan::BaseIniRd(int ID0) { return send("BaseIniRd", WxBuild::BaseIniRd(context(), ID0)); }

bool WxKeyScan::BaseIniWr(int ID0, int ID1, int ID2, int ID3, int ID4, int ID5)
{
    return send("BaseIniWr", WxBuild::BaseIniWr(context(), ID0, ID1, ID2, ID3, ID4, ID5));
}

bool WxKeyScan::ClsDataPos(int ID) { return send("ClsDataPos", WxBuild::ClsDataPos(context(), ID)); }

bool WxKeyScan::KeySysNoWr(int SysNo1, int SysNo2)
{
    return send("KeySysNoWr", WxBuild::KeySysNoWr(context(), SysNo1, SysNo2));
}

bool WxKeyScan::SysNoCmd(int Cmd, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    return send("SysNoCmd", WxBuild::SysNoCmd(context(), Cmd, Data0, Data1, Data2, Data3, Data4));
}

bool WxKeyScan::ICCrcCmd(int ID, int Judge, int Code)
{
    return send("ICCrcCmd", WxBuild::ICCrcCmd(context(), ID, Judge, Code));
}

bool WxKeyScan::LampCmd(int ID, int Data0, int Data1, int Data2, int Data3, int Data4)
{
    return send("LampCmd", WxBuild::LampCmd(context(), ID, Data0, Data1, Data2, Data3, Data4));
}

bool WxKeyScan::ReqOk(int ID, bool Ok) { return send("ReqOk", WxBuild::ReqOk(context(), ID, Ok)); }

bool WxKeyScan::MicOnOff(int ID, bool OnOff, int Min, int Sec)
{
    return send("MicOnOff", WxBuild::MicOnOff(context(), ID, OnOff, Min, Sec));
}

bool WxKeyScan::MicMute(int Mode) { return send("MicMute", WxBuild::MicMute(context(), Mode)); }

bool WxKeyScan::CtrlMsg(int ID, int PackPos, int MsgType, int MsgData, int ID1, const QString& sMsg)
{
    return send("CtrlMsg", WxBuild::CtrlMsg(context(), ID, PackPos, MsgType, MsgData, ID1, sMsg));
}

bool WxKeyScan::CtrlShortMsg(int ID, int MsgType, int PackPos, int MsgEnd, const QByteArray& MsgBuf)
{
    return send("CtrlShortMsg", WxBuild::CtrlShortMsg(context(), ID, MsgType, PackPos, MsgEnd, MsgBuf));
}

bool WxKeyScan::CtrlResultMsg(int ID, int iType, int iNo1, int iNo2, int iNo3, int iNo4, int iNo5)
{
    return send("CtrlResultMsg", WxBuild::CtrlResultMsg(context(), ID, iType, iNo1, iNo2, iNo3, iNo4, iNo5));
}

bool WxKeyScan::BaseScanSet(int Addh, int Mode)
{
    return send("BaseScanSet", WxBuild::BaseScanSet(context(), Addh, Mode));
}

bool WxKeyScan::BaseScanStart(int Addh)
{
    return send("BaseScanStart", WxBuild::BaseScanStart(context(), Addh));
}

bool WxKeyScan::BaseScanStop(int Addh)
{
    return send("BaseScanStop", WxBuild::BaseScanStop(context(), Addh));
}

bool WxKeyScan::BaseScanRd(int Addh) { return send("BaseScanRd", WxBuild::BaseScanRd(context(), Addh)); }

bool WxKeyScan::BaseZoneWr(int Addh, int ZoneMin, int ZoneMax)
{
    return send("BaseZoneWr", WxBuild::BaseZoneWr(context(), Addh, ZoneMin, ZoneMax));
}

bool WxKeyScan::BaseZoneRd(int Addh) { return send("BaseZoneRd", WxBuild::BaseZoneRd(context(), Addh)); }

bool WxKeyScan::BaseScanAck(int Addh, int n, const QByteArray& MsgNo)
{
    return send("BaseScanAck", WxBuild::BaseScanAck(context(), Addh, n, MsgNo));
}

void WxKeyScan::setDebugSend(bool on)
{
    // This setter announces the change; ReadProperties below stores its value without the signal.
    debugSend_ = on;
    emit PropertyChanged(QStringLiteral("DebugSend"));
}

void WxKeyScan::ReadProperties(const PropertyBag& bag)
{
    // A missing entry reads as false.
    debugSend_ = bag.Read(QStringLiteral("DebugSend"), false).toBool();
}

void WxKeyScan::WriteProperties(PropertyBag& bag) const
{
    bag.Write(QStringLiteral("DebugSend"), debugSend_, false);
}

} // namespace vt
