#pragma once
// What keypad replacement asks of the keypad status monitor, which sits in a
// sibling layer. The monitor fills it when it loads and clears it when it
// unloads, so a call is made only while the monitor is open.
#include <QString>
#include <cstdint>
#include <functional>

namespace vt
{

struct ScanWatchForReplace {
    // Shows a seat's new keypad tag and recolours the seats.
    std::function<void(int16_t iRow, int16_t iCol, const QString& sSeatKeyTag)> SetSeatKeyTag;
};
inline ScanWatchForReplace gScanWatchForReplace;

} // namespace vt
