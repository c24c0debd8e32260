#pragma once
// SIGTERM and SIGHUP end the program in order, as 退出 does but without
// asking: the meeting and system databases are closed (so the meeting file
// alone holds every stored change), the log is flushed, then the process ends.
// The handler only notes the signal; the event loop acts on it.
#include <functional>

namespace vt {

// From now on both signals run `end` (with the signal's number) from the event
// loop; a signal that comes while `end` runs is not taken again. False when the
// signals could not be caught (they then end the process as before).
bool InstallEndSignals(std::function<void(int signal)> end);
// The program's end on such a signal: a line in the log, then the shutdown of
// the main window's 退出 with no box shown or asked.
void EndOnSignal(int signal);

} // namespace vt
