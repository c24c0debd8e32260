#include "seating/SeatingStart.h"

#include "core/widgets/ScreenRegistry.h"
#include "seating/delegates/frmMeetMan.h"

namespace vt
{

void InstallSeating()
{
    RegisterScreen(QStringLiteral("frmMeetMan"), [](QWidget* caller) { frmMeetMan::ShowScreen(caller); });
}

} // namespace vt
