/*
 * Wires the live console into the program at start-up. The received-file and backup-push parts
 * install first. Then the sign-in, agenda-control and console screen numbers are registered so
 * that each opens the one console instance. Finally the main window's hooks are pointed at the
 * console's close and its attendance and agenda checks.
 */
#include "live/LiveInstall.h"

#include "core/FormSwitch.h"
#include "data/mdlFlowPar.h"
#include "data/mdlScanList.h"
#include "live/BackupPush.h"
#include "live/frmControl.h"
#include "live/frmFlowScan.h"
#include "live/frmRecvFile.h"
#include "shell/frmMain.h"

namespace vt
{

void InstallLive()
{
    InstallRecvFile();
    InstallBackupPush();
    RegisterForm(FormNo::Sign, []() -> QObject* {
        frmFlowScan* f = frmFlowScan::instance();
        // Sign-in and agenda control both open the console itself, so the current form number is
        // set to the console's rather than to the one asked for.
        gCurFormIdx = FormNo::FlowScan;
        f->ShowSign();
        return f;
    });
    RegisterForm(FormNo::FlowControl, []() -> QObject* {
        frmFlowScan* f = frmFlowScan::instance();
        gCurFormIdx = FormNo::FlowScan;
        f->ShowFlow(gCurFlowIdx, false);
        return f;
    });
    RegisterForm(FormNo::FlowScan, []() -> QObject* {
        frmFlowScan* f = frmFlowScan::instance();
        f->ShowFlow(gCurFlowIdx, false);
        // The form is returned only if the console still exists after ShowFlow; otherwise the
        // switcher gets null.
        return frmFlowScan::exists() ? f : nullptr;
    });
    gMainHooks.closeLiveConsole = CloseLiveConsole;
    gMainHooks.judgeMan = [](bool sign) { return JudgeMan(sign); };
    gMainHooks.judgeYA = [] { return JudgeYA(); };
}

bool CloseLiveConsole()
{
    // In dual-screen mode the operator console exists, and its unload closes the live console with
    // it. Otherwise the live console unloads alone.
    return frmControl::exists() ? frmControl::Unload() : frmFlowScan::Unload();
}

} // namespace vt
