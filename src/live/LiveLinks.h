#pragma once
// The calls the live console (frmFlowScan) makes into the screens around it:
// the display screens with the display-command dispatcher, the toolbar and
// hot keys, the operator console of dual-screen mode and the keypad status
// monitor. Each side fills its members when it loads and clears them when it
// unloads; a member that is not set drops the call. The console calls the
// operator console's members only while gbControlOpen is set.
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace vt
{

class frmFlowScan;

// The display side of the console: the display screens, the dispatcher of
// display commands with the result view, and the toolbar and hot keys.
struct FlowScanDisplayLinks {
    // Builds and sends one display command (kind 1 sign-in screen, 2 vote screens).
    std::function<void(int16_t kind, int16_t code)> SendRemoteCmd;
    // Result page to the result picture screen (dual-screen mode only).
    std::function<void(int16_t iPage)> SendVoteResult;
    // The result view opened (true) or closed by chkResult.
    std::function<void(bool bShow)> ShowResultView;
    // Applies a toolbar layout (1 sign-in, 2 vote, 3 masked, 4 unmasked, 5 embedded).
    std::function<void(int16_t iStyle)> IniToolBarStyle;
    // One key of the console or of a display screen; true when it was taken.
    std::function<bool(int keyCode, int shift)> KeyDown;
    // A click on cmdMenu(index) (0 previous, 1 next, 2 projection, 3 status, 4 return).
    std::function<void(int index)> cmdMenu_Click;
    // Set-up of the window buttons when the console is created (single-screen mode).
    std::function<void()> IniWindowButtons;
    // The pointer's height over a display screen (automatic hiding of the strip).
    std::function<void(double fY)> ChangFrmShow;

    // frmSign / frmVote shown inside the console's preview area.
    std::function<void(QWidget* host)> SignEditShow;
    std::function<void(QWidget* host)> VoteEditShow;
    // Blink state of the scan on the display screens.
    std::function<void(bool on)> SignShowScanState;
    std::function<void(bool on)> VoteShowScanState;
    // The remaining time ("mm:ss") and the time tip on the vote screen.
    std::function<void(const QString& text)> VoteShowVoteTime;
    std::function<void(const QString& text, bool on)> VoteShowTimeTip;
    // Unloads the display screen of that name ("frmSign" or "frmVote") when loaded.
    std::function<void(const QString& name)> UnloadDisplay;
};
inline FlowScanDisplayLinks gFlowScanDisplay;

// The operator console (frmControl) of dual-screen mode, as the live console
// calls it; every call only while gbControlOpen.
struct ControlForFlowScan {
    std::function<void(int16_t item, bool bCmdControl)> ShowFlow;
    std::function<void()> GetFrmFocus;
    std::function<void()> DrawSign;
    // Row (0 expected, 1 present, 2 pressed, 3 not pressed, 4 vote time), text, column.
    std::function<void(int16_t kind, const QString& text, int16_t col)> ShowVoteInfoTxt;
    std::function<void(bool bAll)> BkClientSendNowState;
    std::function<void(int16_t item, bool voted)> SetVoteSign;
    std::function<void(bool running)> SetScanSign;
    std::function<void(bool running)> SetScanVote;
    // Pushes data to the backup machine: 0 sign-in times, else that agenda item.
    std::function<void(int16_t item)> SendBKVoteData;
    // "返回&Esc" in dual-screen mode: closes the operator console, and the live console with it.
    std::function<void()> Close;
};
inline ControlForFlowScan gControlForFlowScan;

// The keypad status monitor (frmScanWatch), called only while gbScanWatchOpen.
struct ScanWatchForFlowScan {
    std::function<void(int32_t mode, bool scanning, const QString& text)> ShowWatchScan;
    std::function<void()> DrawSeat;
    std::function<void()> Close;
};
inline ScanWatchForFlowScan gScanWatchForFlowScan;
// Set while the keypad status monitor is loaded.
inline bool gbScanWatchOpen = false;

} // namespace vt
