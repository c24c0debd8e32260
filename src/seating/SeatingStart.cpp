/*
 * Connects this layer's windows to the name and form-number registries and sets the agenda layer's
 * flash callback, so code linked earlier can open them without depending on them.
 */
#include "seating/SeatingStart.h"

#include "core/FormSwitch.h"
#include "core/widgets/ScreenRegistry.h"
#include "seating/delegates/frmMeetMan.h"
#include "seating/devices/frmFlash.h"
#include "seating/devices/frmFlashProcess.h"
#include "seating/devices/frmMapEdit.h"
#include "seating/devices/frmReplaceKeypad.h"
#include "shell/AgendaLinks.h"

namespace vt {

void InstallSeating()
{
    RegisterScreen(QStringLiteral("frmMeetMan"), [](QWidget* caller) { frmMeetMan::ShowScreen(caller); });
    RegisterScreen(QStringLiteral("frmReplaceKeypad"),
                   [](QWidget* caller) { frmReplaceKeypad::ShowDialog(caller); });
    RegisterForm(FormNo::MapEdit, []() -> QObject* { return frmMapEdit::ShowScreen(); });
    RegisterForm(FormNo::Flash, []() -> QObject* { return frmFlash::ShowScreen(); });
    // By number no caller is disabled: the switcher hides it instead.
    RegisterForm(FormNo::MeetMan, []() -> QObject* {
        // Opening by form number has no calling window; the form is returned only when it still
        // exists after ShowScreen, otherwise null.
        frmMeetMan::ShowScreen(nullptr);
        return frmMeetMan::exists() ? frmMeetMan::instance() : nullptr;
    });
    gFlashForAgenda.ShowFlash = [](int16_t eType, const QString& sTip) {
        frmFlashProcess::ShowFlash(eType, sTip);
    };
}

} // namespace vt
