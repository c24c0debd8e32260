#pragma once
// Every end that comes from outside the program runs the program's own end
// in order, as 退出 does but without asking: a running scan is stopped and
// stored, what the meeting file refused is stored or logged with all it held,
// the meeting and system databases are closed (so the meeting file alone
// holds every stored change), the log is flushed, then the process ends.
// Such ends are: every signal whose default action ends the process (Ctrl+C
// or Ctrl+\ in its terminal, the terminal closed, a logout, a shutdown, `kill
// -USR1`, a timer or limit signal, the real-time signals from SIGRTMIN on:
// the C library keeps the two below it, 32 and 33, for itself); the connection to
// the display broken (the X server or the Wayland compositor gone), on which
// Qt would end the process at once; and any exit() not made by the program's
// own end (which never calls it). A signal's handler only notes the signal;
// the event loop acts on it. Every such end runs to its close processing no
// event (StopEventProcessing): nothing else starts meanwhile. A display lost
// during an end (a shutdown ends the X server too), which Qt or Xlib meets in
// a step of it that shows something and then ends the process, or an exit()
// of another's during an end, finishes the end there with what keeps data
// (the running scan stopped and stored, the databases closed, the settings
// and the log written), closing no screen; the status is then 1.
//
// An end that begins inside one of the program's own stores (an exit() made
// in its commit) first rolls that store back: the end stores the running
// scan and a kept result in transactions of its own, never into the one the
// close would roll back. Every end keeps data before it closes a screen, and
// a process whose screens do not close within a bound once the data is kept
// (a display that no longer answers) ends without them, with the status 1.
//
// The signals that mean the program itself faulted (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGSYS, SIGTRAP) are no end from outside: after one of
// them nothing the program holds can be trusted to be written, so they keep
// their default action (and a core file for the fault).
#include <QString>

#include <functional>
#include <vector>

namespace vt {

// From now on every such signal runs `end` (with the signal's number) from
// the event loop, also from the loop of a box that is open; a signal that
// comes while `end` runs (should it let events run) is not taken again, so
// the end goes on to its close.
// A later call only sets another `end`. A signal the program was started
// with ignored (nohup, a background job) or that already had a handler stays
// as it was. A write to a pipe or socket whose reader has gone fails rather
// than ending the process. False when a signal could not be caught (it then
// ends the process as before).
bool InstallEndSignals(std::function<void(int signal)> end);
// The signals whose default action ends the process from outside, in order.
const std::vector<int>& EndSignalNumbers();
// The name of a signal as `kill -l` gives it ("SIGINT", "SIGUSR1",
// "SIGRTMIN+3"); its number when it has none.
QString EndSignalName(int signal);
// The program's end on such a signal: a line in the log, then the shutdown of
// the main window's 退出 with no box shown or asked.
void EndOnSignal(int signal);

// From now on the display connection breaking runs `end` with Qt's words at
// once, where Qt would end the process with exit(1) (or _exit(1)): no event
// is processed from then on (StopEventProcessing), and `end` ends the process
// itself. Qt's own line still goes to standard error first.
void InstallDisplayLossEnd(std::function<void(const QString& message)> end);
// The program's end when the display is lost: as an end signal's, the
// process ending with the status 1 as Qt's would.
void EndOnDisplayLoss(const QString& message);

// From now on an exit() that is not the program's own end (a library's, or
// Qt's for a loss its words are not known for, a debugger's, a preloaded
// library's) runs `end` first, with no event processed any more: the
// program's own exit() stands in front of the C library's, so `end` runs
// before any exit handler or destructor of a static. It runs on the thread
// that made this call (the thread of the screens): an exit() from another
// thread hands it to that thread, to run from whatever event loop that
// thread is in, and waits for it; a later one waits for the same end. It
// waits for the end's steps that keep data for as long as that thread makes
// progress, then at most the bound for the rest (the thread of the screens
// may be waiting on the very thread that called exit(), as Qt's waits on its
// X event reader), then lets the C library's exit() go on with the status 1. An
// exit() the C library makes from within itself (not through the program's
// exit()) runs `end` from its exit handlers, after the destructors of
// objects made static after this call, so the program calls this once it
// has started and never returns from main() while it is running. A process
// forked from this one does not run it.
void InstallEndAtExit(std::function<void()> end);
// The program's end in such an exit(): as an end signal's, the process
// ending with the status 1.
void EndOnUnplannedExit();
// The program's end when its event loop has ended (a desktop session that
// told the program to quit): as an end signal's.
void EndAfterEventLoop();

} // namespace vt
