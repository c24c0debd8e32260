#pragma once
// Designed and stored sizes are twips; widgets and pictures work in pixels.
// At 96 dpi a pixel is 15 twips, the ratio the screens were laid out with.
#include <cmath>
#include <cstdint>

namespace vt {

inline constexpr int kTwipsPerPixel = 15;
// The design canvas of display templates and screens (1024 x 768 pixels).
inline constexpr int32_t kDesignWidthTwips = 15360;
inline constexpr int32_t kDesignHeightTwips = 11520;

inline int32_t PxToTwips(int32_t px) { return px * kTwipsPerPixel; }
inline double PxToTwips(double px) { return px * kTwipsPerPixel; }

// A stored (whole) twips value: the nearest whole pixel, a half going to the
// even neighbour.
inline int32_t TwipsToPx(int32_t twips) { return int32_t(std::nearbyint(double(twips) / kTwipsPerPixel)); }
// A computed twips value (scaled layouts): the nearest whole pixel, a half
// going away from zero as the widget layouts have always placed it.
inline int TwipsToPx(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

} // namespace vt
