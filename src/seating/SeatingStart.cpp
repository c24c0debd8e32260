#include "seating/SeatingStart.h"

#include "core/widgets/ScreenRegistry.h"
#include "core/FormSwitch.h"
#include "seating/delegates/frmMeetMan.h"
#include "seating/devices/frmMapEdit.h"

namespace vt
{

void InstallSeating()
{
    RegisterScreen(QStringLiteral("frmMeetMan"), [](QWidget* caller) { frmMeetMan::ShowScreen(caller); });
    RegisterForm(FormNo::MapEdit, []() -> QObject* { return frmMapEdit::ShowScreen(); });
}

} // namespace vt
