/*
 * Turns each keypad SDK event into one call on a screen receiver. Every call goes through deliver,
 * which skips an unset receiver and logs any exception under "frmSDK_" plus the handler name.
 * Base-station events use deliverBase, which also holds a Notice guard on modal boxes. Sign-in
 * answers pick their screen by gCurFormIdx, and base and socket events by the open flags. Values
 * narrowed to 16 bits are range-checked first.
 */
#include "links/KeypadEventRouting.h"

#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"

#include <exception>
#include <limits>

namespace vt
{

// An unset ShowConnState does nothing, and anything the backup window throws is swallowed here.
void ShowRecvFileConnState(int32_t state, const QString& caller)
{
    if (!gRecvFileReceiver.ShowConnState)
        return;
    try {
        gRecvFileReceiver.ShowConnState(state, caller);
    } catch (...) {
    }
}

namespace KeypadEventRouting
{

namespace
{

// Events arrive from the SDK's signals: an error of a receiving screen must
// not unwind into them. It is logged under the handler's name and dropped.
template <typename Fn, typename... Args> void deliver(const char* handler, const Fn& fn, Args&&... args)
{
    if (!fn)
        return;
    // The log location is "frmSDK_" followed by the handler name, e.g. "frmSDK_BaseOnline".
    const QString location = QStringLiteral("frmSDK_") + QString::fromLatin1(handler);
    try {
        fn(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        // The exception's message is recorded as the last error, with code -1, before ShowErr
        // reports this location.
        SetLastError(-1, QString::fromLocal8Bit(e.what()), location);
        ShowErr(location, QString(), false, true);
    } catch (...) {
        // An exception of no standard type carries no message, so a fixed unknown-error text is
        // recorded instead.
        SetLastError(-1, QStringLiteral("未知错误"), location);
        ShowErr(location, QString(), false, true);
    }
}

// A base station's event: nothing its receiver raises may run a loop of its
// own, in which the frames that follow would be handled inside this one and
// undone when it goes on. A box becomes a notice; a question is not asked.
template <typename Fn, typename... Args> void deliverBase(const char* handler, const Fn& fn, Args&&... args)
{
    if (!fn)
        return;
    // The guard lasts for the whole delivery and is released when this returns.
    NoModalBoxes guard(NoModalBoxes::Notice);
    deliver(handler, fn, std::forward<Args>(args)...);
}

// Values the screens take as 16-bit integers; one that does not fit is no
// value a base sends, and the event is dropped rather than passed on wrapped.
bool fits16(std::initializer_list<int> values)
{
    // Each value must lie in -32768..32767. E.g. a KeyID of 40000 fails and the event is dropped,
    // where int16_t(40000) would have wrapped to -25536.
    for (int v : values)
        if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
            return false;
    return true;
}

void signinAnswer(const QString& keyTag, const QString& keyValue)
{
    // Only the current screen gets a sign-in answer; any other screen number drops it.
    if (gCurFormIdx == FormNo::MapEdit)
        deliverBase("Signin_KeyStatus", gMapEditReceiver.ShowPress, keyTag, keyValue);
    else if (gCurFormIdx == FormNo::FlowScan)
        deliverBase("Signin_KeyStatus", gFlowScanReceiver.ShowPress, keyTag, keyValue);
}

void downloadStatus(const QString& keyTag, int status, const QString& info)
{
    // Only info exactly "STOP" together with status 1 marks a keypad done. "STOP" with status 0
    // still passes false. The read-state flag is always false here.
    const bool over = info == QLatin1String("STOP") && status == 1;
    deliverBase("DataDownload", gFlashReceiver.ShowFlashStatus, keyTag, info, over, false);
}

} // namespace

QString VoteKeyText(const QString& KeyValue)
{
    // E.g. key value "A" gives "1,A".
    return QStringLiteral("1,") + KeyValue;
}

QString ListKeyText(int CommitOK, const QString& KeyValue)
{
    // E.g. CommitOK 1 and value "3,5" give "1,3,5"; CommitOK 0 gives "0,3,5".
    return QString::number(CommitOK) + QLatin1Char(',') + KeyValue;
}

void Vote_KeyStatus(const QString&, int KeyID, const QString& KeyValue)
{
    // The base tag is unused; the KeyID becomes the key tag as decimal text.
    deliverBase("Vote_KeyStatus", gFlowScanReceiver.ShowPress, QString::number(KeyID), VoteKeyText(KeyValue));
}

void Vote_KeyStatusSN(const QString&, const QString& KeySN, const QString& KeyValue, const QString&)
{
    deliverBase("Vote_KeyStatusSN", gFlowScanReceiver.ShowPress, KeySN, VoteKeyText(KeyValue));
}

void List_KeyStatus(const QString&, int KeyID, int CommitOK, const QString& KeyValue)
{
    // Elections and batch votes share this event, so both are logged as Election_KeyStatus.
    deliverBase("Election_KeyStatus", gFlowScanReceiver.ShowPress, QString::number(KeyID),
            ListKeyText(CommitOK, KeyValue));
}

void List_KeyStatusSN(const QString&, const QString& KeySN, int CommitOK, const QString& KeyValue)
{
    deliverBase("Election_KeyStatusSN", gFlowScanReceiver.ShowPress, KeySN, ListKeyText(CommitOK, KeyValue));
}

void List_DataDownload(int KeyID, int DownloadStatus, const QString& DownloadInfo)
{
    downloadStatus(QString::number(KeyID), DownloadStatus, DownloadInfo);
}

void List_DataDownloadSN(const QString& KeySN, int DownloadStatus, const QString& DownloadInfo)
{
    downloadStatus(KeySN, DownloadStatus, DownloadInfo);
}

void Election_Elector(const QString&, int KeyID, int NameID, const QString& Name)
{
    // Only KeyID is range-checked; NameID passes at full 32 bits, so a value of 0 or less still
    // reaches the console.
    if (!fits16({KeyID}))
        return;
    deliverBase("Election_Elector", gFlowScanReceiver.ShowElector, int16_t(KeyID), int32_t(NameID), Name);
}

void Signin_KeyStatus(const QString&, int KeyID, int, const QString& KeyValue)
{
    signinAnswer(QString::number(KeyID), KeyValue);
}

void Signin_KeyStatusSN(const QString&, const QString& KeySN, int, const QString& KeyValue, const QString&)
{
    signinAnswer(KeySN, KeyValue);
}

void HardwareTest_KeyMonitorStatus(const QString&, int KeyID, int, int, double BatteryVoltage, int)
{
    // Only the battery voltage, formatted by NumToStr0, reaches the screen as key text; the input,
    // charge and signal values are dropped.
    deliverBase("HardwareTest_KeyMonitorStatus", gMapEditReceiver.ShowPress, QString::number(KeyID),
            NumToStr0(BatteryVoltage));
}

void HardwareTest_KeyMonitorStatusSN(const QString&, const QString& KeySN, int, int, double BatteryVoltage, int,
                                     const QString&)
{
    deliverBase("HardwareTest_KeyMonitorStatusSN", gMapEditReceiver.ShowPress, KeySN, NumToStr0(BatteryVoltage));
}

void KeypadManage_KeyConfig(int KeyID, int OffTime)
{
    deliverBase("KeypadManage_KeyConfig", gMapEditReceiver.KeyConfig, int32_t(KeyID), int32_t(OffTime));
}

void BaseManage_BaseConfig(int BaseID, int BaseChannel, int KeyIDMin, int KeyIDMax, int RFPower)
{
    // One out-of-range field drops the whole configuration.
    if (!fits16({BaseID, BaseChannel, KeyIDMin, KeyIDMax, RFPower}))
        return;
    deliverBase("BaseManage_BaseConfig", gMapEditReceiver.baseManageBaseConfig, int16_t(BaseID),
            int16_t(BaseChannel), int16_t(KeyIDMin), int16_t(KeyIDMax), int16_t(RFPower));
}

void BaseOnline(int BaseID, int BaseState)
{
    if (!fits16({BaseID, BaseState}))
        return;
    // Both screens may be open; each open one gets the state, device maintenance first.
    if (gbMapEditOpen)
        deliverBase("BaseOnline", gMapEditReceiver.BaseOnline, int16_t(BaseID), int16_t(BaseState));
    if (gbFlowScanOpen)
        deliverBase("BaseOnline", gFlowScanReceiver.BaseOnline, int16_t(BaseID), int16_t(BaseState));
}

void ChairmanConnectState(int32_t ConnState)
{
    // Chairman events use deliver, not deliverBase, so no guard is held; a closed console drops
    // them.
    if (gbControlOpen)
        deliver("SckClient_ConnectState", gControlReceiver.ConnectState, ConnState);
}

void ChairmanSendState(int32_t SendState)
{
    if (gbControlOpen)
        deliver("SendChairmanScreen", gControlReceiver.SetSendChairmanScreenState, SendState);
}

void ChairmanPreview(const QImage& picture)
{
    if (gbControlOpen)
        deliver("RunSendChairmanScreen", gControlReceiver.ShowChairmanPreview, picture);
}

// A backup link's event reaches the console while the link goes on handing
// over what comes next: no box of the console may run a loop of its own meanwhile.
void BackupConnectState(bool bClient, int32_t ConnState)
{
    // This guard is held even when the console is closed, and uses the guard's default mode rather
    // than Notice.
    NoModalBoxes held;
    if (gbControlOpen)
        deliver("SckBackupClient_ConnectState", gControlReceiver.BackupConnectState, bClient, ConnState);
}

void BackupClientReceiveCmd(int32_t CmdMode, int32_t CmdType, int32_t CmdState, const QString& CmdContent)
{
    NoModalBoxes held;
    if (gbControlOpen)
        deliver("SckBackupClient_ReceiveCmd", gControlReceiver.SckBackupClient_ReceiveCmd, CmdMode, CmdType,
                CmdState, CmdContent);
}

void BackupServerConnectState(int32_t ConnState)
{
    // Stored before the open check, so the latest state is kept while the backup window is closed.
    giSckBackupServerConnState = ConnState;
    if (gbRecvFileOpen)
        deliver("SckBackupServer_ConnectState", gRecvFileReceiver.ShowConnState, ConnState,
                QStringLiteral("SckBackupServer_ConnectState_frmRecvFile"));
}

void AddRecvLog(const QString& text)
{
    // With the window closed the line is dropped, not queued.
    if (gbRecvFileOpen)
        deliver("AddRecvLog", gRecvFileReceiver.AddRecord, text);
}

} // namespace KeypadEventRouting
} // namespace vt
