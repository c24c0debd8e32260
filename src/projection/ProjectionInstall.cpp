/*
 * Registers factories for the editor and player screens with the form switcher. It also fills the
 * shell's hook tables with lambdas that reach the player window or the shared item number
 * giCurTVNo, so the shell calls projection code only through these pointers.
 */
#include "projection/ProjectionInstall.h"

#include "core/FormSwitch.h"
#include "data/mdlFlowPar.h"
#include "projection/frmTV.h"
#include "projection/frmTVEdit.h"
#include "projection/mdlTVItem.h"
#include "shell/ProjectionLinks.h"
#include "shell/frmMain.h"
#include "shell/mdlMeetFile.h"

namespace vt
{

void InstallProjection()
{
    RegisterForm(FormNo::TVEdit, []() -> QObject* {
        frmTVEdit::ShowForm(FormNo::Main, 0);
        return frmTVEdit::instance();
    });
    RegisterForm(FormNo::TV, []() -> QObject* {
        frmTV* tv = frmTV::instance();
        tv->show();
        return tv;
    });
    gMainHooks.judgeTY = [] { return JudgeTY(); };
    gResetProjectionItem = [] { giCurTVNo = 0; };
    gProjectionScreens.ShowList = [](int16_t item, bool fromConsole) {
        frmTV::instance()->ShowList(item, fromConsole);
    };
    gProjectionScreens.LoadTV = [] { frmTV::instance()->LoadTV(); };
    // Only this hook checks exists() first; the others go through instance(), which builds and
    // loads the player if it is not open.
    gProjectionScreens.StopShow = [] {
        if (frmTV::exists())
            frmTV::instance()->StopShow();
    };
    gProjectionScreens.player = []() -> QWidget* { return frmTV::instance(); };
    gProjectionScreens.unloadPlayer = [] { frmTV::Unload(); };
    gProjectionScreens.showEditor = [](int32_t caller, int16_t item) { frmTVEdit::ShowForm(caller, item); };
    gProjectionScreens.currentItem = [] { return giCurTVNo; };
    gProjectionScreens.setCurrentItem = [](int16_t item) { giCurTVNo = item; };
}

} // namespace vt
