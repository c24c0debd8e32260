#pragma once
// Where a screen goes for a placement mode, as plain arithmetic in twips so
// it can be checked without any window. Monitors are given in pixels of the
// virtual desktop.
#include "core/Twips.h"

#include <QRect>
#include <cstdint>
#include <optional>

namespace vt {

struct TwipRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

TwipRect ToTwips(const QRect& px);
QRect ToPixels(const TwipRect& t);

// The monitors placement cares about: the primary one and, when there is
// one, the second (the first monitor of the list that is not the primary).
struct MonitorSet {
    QRect primary;
    std::optional<QRect> second;
};

enum PlaceMode : int32_t {
    pmFullPrimary = 0, // cover the primary monitor
    pmCentre = 1,      // centre on the primary monitor, shrunk to fit
    pmDesignBand = 2,  // bottom on the bottom of the 11520-twip band centred on the primary
    pmDisplay = 5,     // dual screen: the second monitor; otherwise centred
};

// The design canvas height that mode 2 centres vertically.

// New outer rectangle of a screen, or nothing when the mode leaves it where
// it is. dualScreen is the screen mode; centreOnSecond keeps the size and
// centres on the second monitor instead of filling it (the keypad monitor).
std::optional<TwipRect> PlaceRect(int32_t mode, const TwipRect& form, const MonitorSet& monitors,
                                  bool dualScreen, bool centreOnSecond);

// Origin of the second monitor in twips: its real corner, or just right of
// the primary when there is no second monitor.
QPoint SecondOriginTwips(const MonitorSet& monitors);

} // namespace vt
