#pragma once
// The calls between the projection screens and the live consoles, which sit
// in sibling layers: each side fills its half when it loads and clears it when
// it unloads. A call that is not set is dropped.
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace vt
{

// What the projection screens ask of the operator console (frmControl).
struct ControlForProjection {
    // Gives the console the keyboard focus when it is visible and enabled.
    std::function<void()> GetFrmFocus;
    // Selects the item in the console's play list; with send it plays it too.
    std::function<void(int16_t item, bool send)> ShowTV;
    // Reloads the console's play list, selects the item and, with tvEdit, shows the console.
    std::function<void(int16_t item, bool tvEdit)> LoadTV;
};
inline ControlForProjection gControlForProjection;

// What the player asks of the live console (frmFlowScan).
struct FlowScanForProjection {
    std::function<void(bool toFront)> ShowFrmTop;
};
inline FlowScanForProjection gFlowScanForProjection;

// What the consoles ask of the projection screens; set by the projection layer
// at start-up.
struct ProjectionScreens {
    // The player: plays an item (wrapping round), reloads its play list, stops.
    std::function<void(int16_t item, bool fromConsole)> ShowList;
    std::function<void()> LoadTV;
    std::function<void()> StopShow;
    // The player's window, loaded on first use (hidden until it plays).
    std::function<QWidget*()> player;
    // Unloads the player when it is loaded.
    std::function<void()> unloadPlayer;
    // Opens the material editor for a caller code (10 the operator console) and item.
    std::function<void(int32_t caller, int16_t item)> showEditor;
    // The current projection item (giCurTVNo), read and set by the operator console.
    std::function<int16_t()> currentItem;
    std::function<void(int16_t item)> setCurrentItem;
};
inline ProjectionScreens gProjectionScreens;

} // namespace vt
