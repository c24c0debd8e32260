#pragma once
// Start-up and the one exit routine.
#include "core/mdlFile.h"

#include <QString>
#include <functional>
#include <memory>

class QLockFile;

namespace vt {

// The steps of ExitSystem that belong to other modules; each module sets its
// step when it starts. An unset step is skipped.
struct ExitSteps {
    // What the loaded screens write without asking when they close, written
    // now, before the databases close, with no screen shown, hidden or closed.
    std::function<void()> keepScreens;
    std::function<void()> unloadAllForms;  // every loaded screen, the last loaded first
    std::function<void()> releaseAllSound; // run only when sounds are on
    std::function<void()> closeMeetingDb;  // the meeting database, reason "ExitSystem"
    std::function<void()> closeSystemDb;
    // Ends the process; tests replace it. By default the process ends at once.
    std::function<void()> endProcess;
};
inline ExitSteps gExitSteps;
// Run by the exit routine once its steps that keep data are done (the
// databases closed, the settings and the log written), before those that
// need the display (the screens closed): from there the process may end
// should the rest never finish (a display that no longer answers).
inline std::function<void()> gExitDataKept;

// Whether a database file opens as a sound database of the program: a
// meeting file, or the system database. Set by the program's start, before
// Main; while it is unset start-up puts back and removes no copy of a database.
inline std::function<DbSoundness(const QString& file, bool meeting, QString* why)> gDatabaseSoundness;
// Whether a file a save left under its marked name opens as a sound meeting
// or system database, told without changing it or its logs. Set with
// gDatabaseSoundness; while it is unset the sweeps remove no such file that
// starts as a database.
inline SoundnessCheck gLeftoverSoundness;

// One running program per program folder. The lock lives in the user's runtime
// folder; a second start finds it held and ends without writing anything.
class SingleInstance {
public:
    explicit SingleInstance(const QString& appPath);
    ~SingleInstance();
    // True when this process now holds the lock (or no lock can be made at all,
    // so the program may still run); false when another instance holds it.
    bool acquire();
    void release();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The lock file used for a program folder.
QString InstanceLockPath(const QString& appPath);

// Start-up up to the first screen: single instance, the Office check, what
// a replacement or a save stopped midway left, the settings, the current
// screen number. False when the program must end now.
bool Main(const QString& appPath);

// What Main does first: a database a replacement stopped midway left aside
// is whole under its own name again, and what a save stopped midway left
// beside the program's own files is gone (gSysPath built).
void RecoverInterruptedWrites();

// Kinds of IsOfficeInstalled: 0 Word, 1 Excel, 2 Access.
bool IsOfficeInstalled(int kind);
// True to go on. Asks only when some kind is missing; the writers are built in,
// so with the default probe it never asks.
bool CheckOffice();
bool CheckOffice(const std::function<bool(int)>& installed);
bool IsRunInIDE();

// Runs every exit step even when one fails, then ends the process: first
// those that keep data (what the screens keep without asking when they close,
// the meeting database closed, with the rescue copy of one whose file is gone,
// the system database, the held settings, the log),
// then those that need the display (the screens unloaded), which may never
// finish. Without unloading the screens when the display is gone midway
// through an end (their closing shows something, which would end the process
// there).
void ExitSystem(bool unloadScreens = true);
// Ends the process at once, unloading nothing (the end step of ExitSystem),
// with the status gExitStatus.
void EndProgramNow();
// 0, but for an end the program did not choose and that it would not have
// come to by itself (the display lost, an exit() of another's): 1.
inline int gExitStatus = 0;

// Dual-screen mode with the operator console ([syspar] control = 1).
bool IsControlMode();
// Hands a capture request to the operator console; set when it exists.
inline std::function<void(int eRunfrm, bool IsVoteResult)> gRunSendChairmanScreen;
void RequestChairmanScreen(int eRunfrm, bool IsVoteResult);

} // namespace vt
