#pragma once
// The display side of the live console: the dispatcher of display commands
// with the result view and its pages, the toolbar layouts, the hot keys, the
// menu buttons and the window chrome of
// single-screen mode. It works on the console through its public accessors
// and fills the console's display links (LiveLinks.h) at install.
#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;

namespace vt {

class frmFlowScan;

class FlowScanDisplay {
public:
    // Display commands. Kind 1 goes to the sign-in screen; kind 2 to the vote
    // screen (only with a current item of a non-empty agenda) and, in
    // dual-screen mode, codes 0, 9 and 10 also to the result picture screen.
    static void SendRemoteCmd(frmFlowScan& f, int16_t kind, int16_t code);
    static void ShowResultView(frmFlowScan& f, bool bShow);
    static void ShowResultPage(frmFlowScan& f, int16_t page);
    static void ShowPageNo(frmFlowScan& f);
    // One result page to the result picture screen alone (dual-screen mode).
    static void SendVoteResult(frmFlowScan& f, int16_t iPage);
    static void ChangeShowVoteResult(frmFlowScan& f, int16_t style);

    // Toolbar and keys.
    static void IniToolBarStyle(frmFlowScan& f, int16_t iStyle);
    // A Qt key with the shift state (1 Shift, 2 Ctrl, 4 Alt); true when it
    // was one of the hot keys.
    static bool KeyDown(frmFlowScan& f, int key, int shift);
    static void cmdMenu_Click(frmFlowScan& f, int index);
    static void WatchScreen(frmFlowScan& f, int32_t eWindow);

    // Window chrome of single-screen mode.
    static void IniWindowButtons(frmFlowScan& f);
    static void ImgWindow_Click(frmFlowScan& f, int index);
    static void ChangFrmShow(frmFlowScan& f, double fY);
    // 0 normal, 1 mouse over, 2 pressed.
    static int ImgWindowState(const frmFlowScan& f, int index);
};

// Fills the console's display links and the display screens' calls to the console.
void InstallFlowScanDisplay();

} // namespace vt
