#pragma once
#include "core/FormSwitch.h"

class QWidget;

namespace vt {

// Shows the screen of idx (see ShowFormByIdx) with the hourglass up, then
// hides the calling screen, which stays loaded. When the target could not be
// shown, or is the caller itself, the caller stays visible.
void SwitchForm(FormIdx idx, QWidget* caller = nullptr);

} // namespace vt
