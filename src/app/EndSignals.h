#pragma once
// The signals that end a program from outside (Ctrl+C or Ctrl+\ in its
// terminal, the terminal closed, a logout, a shutdown: SIGINT, SIGQUIT,
// SIGHUP, SIGTERM) end the program in order, as 退出 does but without
// asking: a running scan is stopped and stored, the meeting and system
// databases are closed (so the meeting file alone holds every stored change),
// the log is flushed, then the process ends. The handler only notes the
// signal; the event loop acts on it.
#include <QString>

#include <functional>

namespace vt {

// From now on these signals run `end` (with the signal's number) from the
// event loop, also from the loop of a box that is open; a signal that comes
// while `end` runs is not taken again, so the end goes on to its close. A
// later call only sets another `end`. A signal the program was started with
// ignored (nohup, a background job) stays ignored. A write to a pipe or
// socket whose reader has gone fails rather than ending the process. False
// when the signals could not be caught (they then end the process as before).
bool InstallEndSignals(std::function<void(int signal)> end);
// The name of such a signal ("SIGINT"), its number for any other.
QString EndSignalName(int signal);
// The program's end on such a signal: a line in the log, then the shutdown of
// the main window's 退出 with no box shown or asked.
void EndOnSignal(int signal);

} // namespace vt
