#pragma once
// The number of the current screen and of the one before it. Start-up sets the
// current number to the login screen's; the screen switcher moves them.
#include <cstdint>

namespace vt {

inline constexpr int32_t kLoginFormIdx = 100;
inline int32_t gCurFormIdx = 0;
inline int32_t gPrevFormIdx = 0;

} // namespace vt
