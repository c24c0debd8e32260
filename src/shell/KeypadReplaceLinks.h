#pragma once
// The calls keypad replacement makes into screens of the live layer: the
// keypad status monitor, which shows the new keypad on its seat, and the
// operator console, which pushes the changed meeting to the backup machine.
// Each side fills its member when it loads and clears it when it unloads; a
// member that is not set drops the call.
#include <QString>
#include <cstdint>
#include <functional>

namespace vt {

// The keypad status monitor (frmScanWatch); set only while it is open.
struct ScanWatchForReplace {
    // The seat (row, column) now carries the keypad of that key tag.
    std::function<void(int16_t row, int16_t col, const QString& keyTag)> SetSeatKeyTag;
};
inline ScanWatchForReplace gScanWatchForReplace;

// The operator console (frmControl); called only while gbControlOpen.
struct ControlForReplace {
    // Pushes a fresh copy of the meeting database to the backup machine.
    std::function<void()> UpdateBackupMeetDB;
};
inline ControlForReplace gControlForReplace;

} // namespace vt
