#pragma once
// Designed and stored sizes are twips; widgets work in pixels. At 96 dpi a
// pixel is 15 twips, the ratio the screens were laid out with.
#include <cmath>

namespace vt {

inline constexpr int kTwipsPerPixel = 15;

inline double PxToTwips(double px) { return px * kTwipsPerPixel; }
inline int TwipsToPx(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

} // namespace vt
