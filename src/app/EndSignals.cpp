#include "app/EndSignals.h"

#include "core/ErrLogRepeats.h"
#include "core/GeneralHelpers.h"
#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "live/frmFlowScan.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vt {

namespace {

int gSignalFds[2] = {-1, -1};
std::function<void(int)>& EndFunction()
{
    static std::function<void(int)> end;
    return end;
}
bool gEnding = false;
// Owned by the application object, so it goes with it; made again for a later one.
QPointer<QSocketNotifier> gNotifier;

void NoteSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Never blocks: with the socket full, signals enough are noted already.
    [[maybe_unused]] const ssize_t n = ::write(gSignalFds[0], &byte, 1);
    errno = saved;
}

void TakeSignal()
{
    unsigned char byte = 0;
    if (::read(gSignalFds[1], &byte, 1) != 1 || gEnding || !EndFunction())
        return;
    gEnding = true;
    EndFunction()(byte);
    // Signals that came while it ran belong to this end (the notifier is not
    // taken again while its own handler runs).
    char rest[64];
    while (::recv(gSignalFds[1], rest, sizeof rest, MSG_DONTWAIT) > 0) {
    }
    gEnding = false;
}

// The signals this process takes: every end signal still at its default
// action. Found once, before the program sets any of them.
const std::vector<int>& CaughtSignals()
{
    static const std::vector<int> caught = [] {
        std::vector<int> list;
        for (const int s : EndSignalNumbers()) {
            struct sigaction old = {};
            if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            list.push_back(s);
        }
        return list;
    }();
    return caught;
}

// How far an end from outside has come: a step of it that shows something
// may meet the display gone, and Qt or Xlib then ends the process there.
enum class EndStage { None, Stopping, Closing };
EndStage gEndStage = EndStage::None;
bool gFinishing = false;

// The end of the program for a reason from outside, `said` starting each of
// its lines in the log ("收到结束信号SIGTERM").
void EndFromOutside(const QString& said, const QString& detail, int status)
{
    // The end runs to its close processing no event: nothing else starts
    // meanwhile.
    const bool stopped = EventProcessingStopped();
    StopEventProcessing();
    gEndStage = EndStage::Stopping;
    // Nobody is there to answer: a box goes to the log, a question takes its safe answer.
    NoModalBoxes quiet(NoModalBoxes::Log, said);
    ShowErr(QStringLiteral("main"), said + detail + QStringLiteral("，程序按退出的步骤结束"), false, true);
    // A running scan ends as the operator's stop ends it, and nothing counted goes unstored and unsaid.
    if (frmFlowScan::exists())
        frmFlowScan::instance()->StopForEndSignal(said);
    gEndStage = EndStage::Closing;
    gExitStatus = status;
    frmMain::EndProgram();
    // Only an end that does not end the process (a test's) comes back.
    gEndStage = EndStage::None;
    StopEventProcessing(stopped);
}

// An end from outside cut into where the process is about to end (the
// display lost: Qt or Xlib ends it once this returns; an exit() of
// another's): what is left of the end that keeps data runs here, in place
// of the rest, and the process ends. The screens are not closed: the steps
// that close them show something, which is where the display is met.
void FinishRunningEnd(const QString& said, const QString& detail)
{
    if (std::exchange(gFinishing, true))
        return;
    const EndStage stage = std::exchange(gEndStage, EndStage::Closing);
    StopEventProcessing();
    NoModalBoxes quiet(NoModalBoxes::Log, said);
    ShowErr(QStringLiteral("main"),
            said + detail + QStringLiteral("，正在进行的结束不再关闭各个界面，只做完存入和关闭文件的步骤"), false,
            true);
    if (stage == EndStage::Stopping && frmFlowScan::exists())
        frmFlowScan::instance()->StopForEndSignal(said);
    gExitStatus = 1;
    frmMain::EndProgram(false);
    // Only an end that does not end the process (a test's) comes back.
    gEndStage = stage;
    gFinishing = false;
}

// The display's end, Qt's message handler before it, and whether it began.
std::function<void(const QString&)>& DisplayLossEnd()
{
    static std::function<void(const QString&)> end;
    return end;
}
QtMessageHandler gQtHandler = nullptr;
bool gDisplayEndBegun = false;

QString DisplayLossSaid() { return QStringLiteral("与显示服务器的连接已断开"); }
QString UnplannedExitSaid() { return QStringLiteral("进程正由exit()结束"); }

// Qt's words, on the thread that processes the display's events, just before
// it ends the process.
bool SaysDisplayLost(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    for (const char* words : {"The X11 connection broke", "The Wayland connection broke",
                              "The Wayland connection experienced a fatal error"})
        if (message.startsWith(QLatin1String(words)))
            return true;
    return false;
}

void TakeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gQtHandler) {
        gQtHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
    }
    if (!SaysDisplayLost(type, message) || !DisplayLossEnd() || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const QString said = DisplayLossSaid();
    const QString detail = QStringLiteral("（") + message + QStringLiteral("）");
    // Qt (or Xlib) ends the process once this returns, and would do so
    // again from any event processed meanwhile: the end runs here, to its
    // close, processing none. One running meets it in a step that shows
    // something: it is finished here.
    if (gEndStage != EndStage::None || gDisplayEndBegun) {
        FinishRunningEnd(said, detail);
        return;
    }
    gDisplayEndBegun = true;
    StopEventProcessing();
    DisplayLossEnd()(message);
    // Only an end that does not end the process (a test's) comes back.
    gDisplayEndBegun = false;
}

std::function<void()>& AtExitEnd()
{
    static std::function<void()> end;
    return end;
}
pid_t gAtExitPid = 0;
pthread_t gAtExitThread = {};
bool gAtExitBegun = false;
// The end for an exit() has come back (a test's): the exit that goes on
// does not run it again, nor does an exit() after it.
std::atomic<bool> gExitEndBack{false};
// An exit() from another thread has handed the end to the thread of the screens.
std::atomic<bool> gExitEndHandedOn{false};

// The end for an exit(), on the thread of the screens. One that cut into a
// running end finishes that end.
void RunExitEnd()
{
    if (gEndStage != EndStage::None || gDisplayEndBegun || gAtExitBegun) {
        FinishRunningEnd(UnplannedExitSaid(), QString());
    } else {
        gAtExitBegun = true;
        StopEventProcessing();
        AtExitEnd()();
        gAtExitBegun = false;
    }
    gExitEndBack = true;
    gExitEndBack.notify_all();
}

// The end for an exit() made on any thread, before the exit goes on. The
// end runs on the thread of the screens only: from another thread it is
// handed to that thread, to run from whatever loop of events that thread is
// in (a box's too), and the thread that called exit() waits until it is
// done. The end ends the process; one that comes back (a test's) lets the
// exit go on.
void EndBeforeExit()
{
    // A forked process (a child's start that failed) has none of the program's to end.
    if (gAtExitPid == 0 || ::getpid() != gAtExitPid || !AtExitEnd() || gExitEndBack)
        return;
    if (::pthread_equal(::pthread_self(), gAtExitThread)) {
        RunExitEnd();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // A later exit() from yet another thread waits for the same end. An end
    // that runs on the thread of the screens meanwhile processes no event,
    // so this one is not taken there: that end ends the process.
    if (!gExitEndHandedOn.exchange(true))
        QMetaObject::invokeMethod(
            app,
            [] {
                if (!gExitEndBack)
                    RunExitEnd();
            },
            Qt::QueuedConnection);
    gExitEndBack.wait(false);
}

// The C library's exit(), which the program's own stands in front of.
using ExitFunction = void (*)(int);
std::atomic<ExitFunction> gLibcExit{nullptr};
ExitFunction LibcExit()
{
    ExitFunction f = gLibcExit.load();
    if (!f) {
        f = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "exit"));
        gLibcExit = f;
    }
    return f;
}

// For an exit() that did not pass through the program's own (the C
// library's, called from within itself): the same end, from its exit
// handlers. By then what was made static after the handler was registered
// is gone already.
void RunAtExit() { EndBeforeExit(); }

} // namespace

const std::vector<int>& EndSignalNumbers()
{
    static const std::vector<int> numbers = [] {
        // Every signal of Linux whose default action ends the process, but
        // SIGKILL (never caught), SIGPIPE (ignored: a write fails instead) and
        // those that mean the program itself faulted.
        std::vector<int> list{SIGTERM,   SIGHUP,  SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGIO,  SIGXCPU, SIGXFSZ, SIGPWR};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            list.push_back(s);
        return list;
    }();
    return numbers;
}

QString EndSignalName(int signal)
{
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
        // As `kill -l` names them: the lower half from SIGRTMIN, the upper from SIGRTMAX.
        const int fromMin = signal - SIGRTMIN;
        const int toMax = SIGRTMAX - signal;
        if (fromMin == 0)
            return QStringLiteral("SIGRTMIN");
        if (toMax == 0)
            return QStringLiteral("SIGRTMAX");
        return fromMin <= (SIGRTMAX - SIGRTMIN) / 2 ? QStringLiteral("SIGRTMIN+%1").arg(fromMin)
                                                    : QStringLiteral("SIGRTMAX-%1").arg(toMax);
    }
    if (const char* abbrev = ::sigabbrev_np(signal))
        return QStringLiteral("SIG") + QString::fromLatin1(abbrev);
    return QString::number(signal);
}

bool InstallEndSignals(std::function<void(int signal)> end)
{
    EndFunction() = std::move(end);
    const std::vector<int>& caught = CaughtSignals();
    if (gSignalFds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0) {
            gSignalFds[0] = gSignalFds[1] = -1;
            return false;
        }
        ::fcntl(gSignalFds[0], F_SETFL, ::fcntl(gSignalFds[0], F_GETFL) | O_NONBLOCK);
    }
    if (!gNotifier) {
        gNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gNotifier, &QSocketNotifier::activated, [] { TakeSignal(); });
    }
    // A reader gone from the terminal's pipe (a closed terminal's `| tee`)
    // fails the next write to standard output or error instead of ending the
    // process without its end.
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = NoteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    bool all = true;
    for (const int s : caught)
        all = ::sigaction(s, &sa, nullptr) == 0 && all;
    return all;
}

void EndOnSignal(int signal)
{
    EndFromOutside(QStringLiteral("收到结束信号") + EndSignalName(signal), QString(), 0);
}

void InstallDisplayLossEnd(std::function<void(const QString& message)> end)
{
    DisplayLossEnd() = std::move(end);
    static bool installed = false;
    if (!std::exchange(installed, true))
        gQtHandler = qInstallMessageHandler(TakeMessage);
}

void EndOnDisplayLoss(const QString& message)
{
    EndFromOutside(DisplayLossSaid(), QStringLiteral("（") + message + QStringLiteral("）"), 1);
}

void InstallEndAtExit(std::function<void()> end)
{
    AtExitEnd() = std::move(end);
    gAtExitThread = ::pthread_self();
    gAtExitPid = ::getpid();
    LibcExit();
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    // What the end writes to is made before the handler is registered, so
    // that it is still there when the handler runs (the log's held lines,
    // the settings held for a file).
    FlushLog();
    IniFile::filesWithHeld();
    std::atexit(RunAtExit);
}

void EndOnUnplannedExit() { EndFromOutside(UnplannedExitSaid(), QString(), 1); }

void EndAfterEventLoop() { EndFromOutside(QStringLiteral("程序的事件循环已结束"), QString(), 0); }

} // namespace vt

// The program's exit(), in front of the C library's: a library's exit()
// (through its call of it, which finds the program's first), a debugger's or
// one from a preloaded library reaches the program's end here, before any
// exit handler or destructor of a static has run.
extern "C" void exit(int status) noexcept
{
    vt::EndBeforeExit();
    if (const vt::ExitFunction libcExit = vt::LibcExit())
        libcExit(status);
    std::_Exit(status);
}
