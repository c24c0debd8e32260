/*
 * Turns a placement mode into a screen's new outer rectangle in twips. The primary monitor and the
 * optional second one are converted from pixels with ToTwips; no window is involved.
 */
#include "core/ScreenPlacement.h"

#include <cmath>

namespace vt {

TwipRect ToTwips(const QRect& px)
{
    return {PxToTwips(px.x()), PxToTwips(px.y()), PxToTwips(px.width()), PxToTwips(px.height())};
}

QRect ToPixels(const TwipRect& t)
{
    return QRect(TwipsToPx(t.left), TwipsToPx(t.top), TwipsToPx(t.width), TwipsToPx(t.height));
}

QPoint SecondOriginTwips(const MonitorSet& monitors)
{
    // Without a second monitor, the origin is the primary's right edge at its top. For example, a
    // primary at 0,0 of 1920x1080 gives 28800,0.
    if (monitors.second)
        return {PxToTwips(monitors.second->x()), PxToTwips(monitors.second->y())};
    return {PxToTwips(monitors.primary.x() + monitors.primary.width()), PxToTwips(monitors.primary.y())};
}

std::optional<TwipRect> PlaceRect(int32_t mode, const TwipRect& form, const MonitorSet& monitors,
                                  bool dualScreen, bool centreOnSecond)
{
    const TwipRect p = ToTwips(monitors.primary);
    TwipRect r = form;
    switch (mode) {
    case pmFullPrimary:
        return p;
    case pmCentre:
        // The rectangle is shrunk first, so centring never puts its corner left of or above the
        // primary.
        r.width = std::min(r.width, p.width);
        r.height = std::min(r.height, p.height);
        r.left = p.left + (p.width - r.width) / 2;
        r.top = p.top + (p.height - r.height) / 2;
        return r;
    case pmDesignBand:
        r.left = p.left + (p.width - r.width) / 2;
        // The bottom sits on the bottom of a kDesignHeightTwips band centred on the primary. For
        // example, a primary 16200 twips high gives top = 11520 + 2340 − height.
        r.top = p.top + kDesignHeightTwips + (p.height - kDesignHeightTwips) / 2 - r.height;
        return r;
    case pmDisplay: {
        if (!dualScreen) {
            r.left = p.left + (p.width - r.width) / 2;
            r.top = p.top + (p.height - r.height) / 2;
            return r;
        }
        const QPoint origin = SecondOriginTwips(monitors);
        r.left = origin.x();
        r.top = origin.y();
        if (!monitors.second)
            return r; // no second monitor: just beyond the primary's right edge, size kept
        const TwipRect s = ToTwips(*monitors.second);
        // With centreOnSecond the size is kept and the rectangle is centred on the second monitor;
        // otherwise it takes the second monitor's full size.
        if (centreOnSecond) {
            r.left += (s.width - r.width) / 2;
            r.top += (s.height - r.height) / 2;
        } else {
            r.width = s.width;
            r.height = s.height;
        }
        return r;
    }
    default:
        // Any mode not listed returns nothing, which leaves the screen where it is.
        return std::nullopt;
    }
}

} // namespace vt
