#pragma once
// The main machine's backup push as other screens call it: the keypad
// replacement, manual sign-in, the keypad status monitor and the agenda
// editor live in other layers. Filled by the live layer at start-up; a call
// that is not set is dropped.
#include <QString>

#include <cstdint>
#include <functional>

namespace vt
{

// How far a count the console keeps has reached the backup machine.
enum class KeptReach {
    NoBackup,  // this machine is no main machine with a backup
    NotLinked, // no link to the backup runs here (one screen, or the console closed)
    Later,     // the backup is not connected: it goes at the next connection
    Unsent,    // connected, but the backup has not stored this meeting's file: it goes once it does
    Sent,      // it went to the backup (as a message or in a meeting file), not answered yet
    Refused,   // the backup answered that it did not store it: it goes again with the next meeting file
    Held,      // the backup answered that it stored it
};

struct BackupLinks {
    // Sends a fresh meeting database with photos and projection files (main machine only).
    std::function<void()> UpdateBackupMeetDB;
    // After a stop or corrections: pushes sign-in times (0 or less) or the
    // current item's result, then the meeting file with what else was stored.
    std::function<void(int16_t YaNo)> SendBKVoteData;
    // A sign-in (0 or less) or the current item started again, which cleared
    // what was stored: pushes the cleared state at once (main machine only).
    std::function<void(int16_t YaNo)> SendCleared;
    // An item's result changed outside its own stop (cleared or deleted in the
    // agenda editor, a kept result stored once another item is current): pushes
    // its state as the meeting file holds it (cleared for an item deleted), and
    // with thenFile the meeting file after it (main machine only).
    std::function<void(int32_t yaId, bool thenFile)> SendItemState;
    // A stop's count the meeting file refused, kept by the console (under the
    // item's ya_id with its state text; the sign-in times under 0): it goes
    // at once, and is what the backup is to hold of it until ForgetKept
    // (main machine only).
    std::function<void(int32_t key, const QString& state)> SendKept;
    // The kept count was stored or given up; what the file holds is sent after.
    std::function<void(int32_t key)> ForgetKept;
    // How far the count kept under key (as in SendKept) has reached the backup
    // machine: Held only once the backup answered a message or a meeting copy
    // that carried it as it is kept now.
    std::function<KeptReach(int32_t key)> ReachOfKept;
    // Why the backup did not store it, in its own words (Refused only).
    std::function<QString(int32_t key)> WhyKeptRefused;
    // Pushes the console's display state (only with bInit).
    std::function<void(bool bInit)> BkClientSendNowState;
};
inline BackupLinks gBackupLinks;

} // namespace vt
