#pragma once
// The screens that take events from the device host, each as a set of calls
// the screen fills when it loads and clears when it unloads, with the open
// flags the host checks. The screens live in layers above this one, so they
// reach the host through these and never the other way round. A call that
// is not set is dropped.
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

namespace vt
{

// The live console (frmFlowScan).
struct FlowScanReceiver {
    // One keypad answer: the keypad's key tag and its key text.
    std::function<void(const QString& sKeyTag, const QString& sKey)> ShowPress;
    // One election write-in event; NameID 0 or less clears the keypad's write-ins.
    std::function<void(int16_t iID, int32_t NameID, const QString& sOtherName)> ShowElector;
    // The base-station light.
    std::function<void(int16_t BaseID, int16_t BaseState)> BaseOnline;
};
inline FlowScanReceiver gFlowScanReceiver;
// Set by the live console from the end of its loading until it unloads.
inline bool gbFlowScanOpen = false;

// The device maintenance screen (frmMapEdit).
struct MapEditReceiver {
    // A keypad-test or sign-in-test answer.
    std::function<void(const QString& sKeyTag, const QString& sKey)> ShowPress;
    // A keypad's configuration read back.
    std::function<void(int32_t KeyID, int32_t OffTime)> KeyConfig;
    // A base station's configuration read back.
    std::function<void(int16_t BaseID, int16_t BaseChannel, int16_t KeyIDMin, int16_t KeyIDMax,
                       int16_t RFPower)>
        baseManageBaseConfig;
    std::function<void(int16_t BaseID, int16_t BaseState)> BaseOnline;
};
inline MapEditReceiver gMapEditReceiver;
// Set while the device maintenance screen is loaded.
inline bool gbMapEditOpen = false;

// The keypad download screen (frmFlash).
struct FlashReceiver {
    // One download event; bOver marks a keypad whose download succeeded.
    std::function<void(const QString& sKeyTag, const QString& sStatus, bool bOver, bool bReadState)>
        ShowFlashStatus;
};
inline FlashReceiver gFlashReceiver;

// The operator console of dual-screen mode (frmControl): the chairman-screen
// and backup-link events, taken only while the console is open.
struct ControlReceiver {
    // State of the chairman-screen link (1 connected).
    std::function<void(int32_t ConnState)> ConnectState;
    // Draws the picture captured for the chairman screen, scaled, in the console's preview.
    std::function<void(const QImage& picture)> ShowChairmanPreview;
    // 0 shows "sending", any other value clears it.
    std::function<void(int32_t SendState)> SetSendChairmanScreenState;
    // State of the backup link; bClient is true for the main machine's client end.
    std::function<void(bool bClient, int32_t ConnState)> BackupConnectState;
    // A message the backup machine sent to the main machine's client.
    std::function<void(int32_t CmdMode, int32_t CmdType, int32_t CmdState, const QString& CmdContent)>
        SckBackupClient_ReceiveCmd;
    // A backup send got no reply even after its one re-send: the link is out of step.
    std::function<void(const QString& what)> BackupUnanswered;
    // Every send reported unanswered has had its answer after all: the link is in step again.
    std::function<void()> BackupAnsweredLate;
    // The backup machine refused the link for another link key: what to tell the operator.
    std::function<void(const QString& why)> BackupRefused;
};
inline ControlReceiver gControlReceiver;
// Set by the operator console from the end of its loading until it closes.
inline bool gbControlOpen = false;

// The backup window (frmRecvFile).
struct RecvFileReceiver {
    // Shows the link state, and shows the window modally when it is not open;
    // so it is set while the backup window's module is present, open or not.
    std::function<void(int32_t ConnState, const QString& sCall)> ShowConnState;
    // One line of the window's log; set while the window is open.
    std::function<void(const QString& sMsg)> AddRecord;
};
inline RecvFileReceiver gRecvFileReceiver;
// Set while the backup window is loaded.
inline bool gbRecvFileOpen = false;

// The backup window's ShowConnState; errors of the window are dropped.
void ShowRecvFileConnState(int32_t state, const QString& caller);

} // namespace vt
