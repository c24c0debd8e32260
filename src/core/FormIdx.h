#pragma once
// The screen numbers live with the screen switcher.
#include "core/FormSwitch.h"

namespace vt {
inline constexpr int32_t kLoginFormIdx = FormNo::Login;
} // namespace vt
