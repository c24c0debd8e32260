#include "app/EndSignals.h"

#include "core/ErrLogRepeats.h"
#include "core/GeneralHelpers.h"
#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "data/mdlDb.h"
#include "data/mdlSysDB.h"
#include "live/frmFlowScan.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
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

// How long the steps of an end that need the display (the screens closed)
// may take once those that keep data are done: a display that no longer
// answers (its X server stopped, or the thread that reads its replies gone
// into exit()) holds them for ever.
constexpr std::chrono::seconds kDisplayStepsBound{3};

// What a thread waiting for the end on the thread of the screens watches:
// the end's steps that keep data are done, the end came back (a test's),
// and the steps it has made. Changes are told through gEndChanged. Never
// destroyed: the C library's exit() may run while a thread still waits on them.
std::mutex& gEndMutex = *new std::mutex;
std::condition_variable& gEndChanged = *new std::condition_variable;
std::atomic<bool> gDataKept{false};
std::atomic<bool> gExitEndBack{false};
std::atomic<unsigned> gEndSteps{0};
// The C library's exit() runs, or is about to, on some thread: its exit
// handlers and a later exit() go straight on.
std::atomic<bool> gExitGoingOn{false};
// The CPU clock of the thread of the screens.
clockid_t gScreensClock = CLOCK_THREAD_CPUTIME_ID;
bool gScreensClockKnown = false;

void TellEndChanged()
{
    {
        const std::lock_guard lock(gEndMutex);
    }
    gEndChanged.notify_all();
}

void EndStep()
{
    ++gEndSteps;
    TellEndChanged();
}

// Work done on the thread of the screens: the end's steps, and the time
// that thread has run (a big store runs long between two steps; a thread
// waiting for another runs none).
std::pair<unsigned, long long> ScreensProgress()
{
    long long ns = -1;
    timespec t{};
    if (gScreensClockKnown && ::clock_gettime(gScreensClock, &t) == 0)
        ns = static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    return {gEndSteps.load(), ns};
}

// What an end says of one of the program's stores it rolled back: what the
// store held, and whether it is stored again. Every store that is neither
// stored again nor stored by the end's own steps is named with all it wrote.
QString CutStoreText(const SqliteDb::CutStore& cut)
{
    if (!cut.cut)
        return QString();
    if (cut.storedAgain)
        return QStringLiteral("（") + cut.what + QStringLiteral("），它已在另一次存入中存入");
    if (cut.byTheEnd)
        return cut.what.isEmpty() ? QString() : QStringLiteral("（") + cut.what + QStringLiteral("）");
    QStringList held;
    if (!cut.what.isEmpty())
        held << cut.what;
    held << QStringLiteral("没有另行存入");
    if (!cut.writes.isEmpty())
        held << QStringLiteral("它写入的%1项内容：").arg(cut.writes.size()) + cut.writes.join(QStringLiteral("；"));
    return QStringLiteral("（") + held.join(QStringLiteral("，")) + QStringLiteral("）");
}

// A transaction of the program's own open when an end begins is one of its
// stores cut into (an exit() made inside its commit): the close would roll
// it back with whatever the end stored into it. It is ended first, so that
// the end stores the running scan and a kept result in transactions of its
// own, and never says stored what the close then undoes. What the store
// held is stored again in a transaction of its own where the store says how
// (a card's sign-in, an edit of the meeting), else named in the log.
void EndOwnTransactions(const QString& said)
{
    for (SqliteDb* db : {gAdoConn.get(), gAdoConnSys.get()}) {
        if (!db || !db->inTransaction())
            continue;
        const QString file = QDir::toNativeSeparators(db->path());
        const bool ended = db->endOpenTransaction();
        const QString error = db->error();
        const QString held = CutStoreText(db->storeCutAgain());
        if (ended)
            ShowErr(QStringLiteral("main"),
                    said + QStringLiteral("：数据库 %1 中本程序尚未完成的一次存入已撤销%2，"
                                          "正在进行的签到、表决和保留的结果由结束的步骤另行存入或记入日志")
                               .arg(file, held),
                    false, true);
        else
            ShowErr(QStringLiteral("main"),
                    said + QStringLiteral("：数据库 %1 中本程序尚未完成的一次存入无法撤销（%2）%3，"
                                          "结束的步骤不再向其中存入，未存入的内容记入日志")
                               .arg(file, error, held),
                    false, true);
    }
}

// The end of the program for a reason from outside, `said` starting each of
// its lines in the log ("收到结束信号SIGTERM").
void EndFromOutside(const QString& said, const QString& detail, int status)
{
    // The end runs to its close processing no event: nothing else starts
    // meanwhile.
    const bool stopped = EventProcessingStopped();
    StopEventProcessing();
    gEndStage = EndStage::Stopping;
    EndStep();
    // Nobody is there to answer: a box goes to the log, a question takes its safe answer.
    NoModalBoxes quiet(NoModalBoxes::Log, said);
    ShowErr(QStringLiteral("main"), said + detail + QStringLiteral("，程序按退出的步骤结束"), false, true);
    EndOwnTransactions(said);
    // A running scan ends as the operator's stop ends it, and nothing counted goes unstored and unsaid.
    if (frmFlowScan::exists())
        frmFlowScan::instance()->StopForEndSignal(said);
    gEndStage = EndStage::Closing;
    EndStep();
    gExitStatus = status;
    frmMain::EndProgram();
    // Only an end that does not end the process (a test's) comes back.
    gDataKept = false;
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
    EndStep();
    NoModalBoxes quiet(NoModalBoxes::Log, said);
    ShowErr(QStringLiteral("main"),
            said + detail + QStringLiteral("，正在进行的结束不再关闭各个界面，只做完存入和关闭文件的步骤"), false,
            true);
    // Met in the commit of the end's own store, say: what it stored goes again, in a transaction of its own.
    EndOwnTransactions(said);
    if (stage == EndStage::Stopping && frmFlowScan::exists())
        frmFlowScan::instance()->StopForEndSignal(said);
    EndStep();
    gExitStatus = 1;
    frmMain::EndProgram(false);
    // Only an end that does not end the process (a test's) comes back.
    gDataKept = false;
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
    // The end for an exit() has come back (a test's): the exit that goes on
    // does not run it again, nor does an exit() after it.
    gExitEndBack = true;
    TellEndChanged();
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

// The end on the thread of the screens cannot finish: the process ends here,
// on the thread that found so, with the status 1 and standard error told
// why. One thread only goes on to the C library's exit(); another that finds
// the same waits for it.
[[noreturn]] void EndWithoutTheEnd(const char* why)
{
    if (gExitGoingOn.exchange(true))
        for (;;)
            ::pause();
    std::fprintf(stderr, "%s\n", why);
    std::fflush(stderr);
    if (const ExitFunction libcExit = LibcExit())
        libcExit(1);
    std::_Exit(1);
}

// The end's steps that keep data are done (ExitSystem). Where the end ends
// the process (not a test's, which comes back), the process ends once the
// rest has had its bound, should it never finish there.
void DataKept()
{
    gDataKept = true;
    EndStep();
    if (gExitSteps.endProcess)
        return;
    static std::atomic<bool> watching{false};
    if (watching.exchange(true))
        return;
    std::thread([] {
        std::unique_lock lock(gEndMutex);
        gEndChanged.wait_for(lock, kDisplayStepsBound, [] { return gExitEndBack.load(); });
        if (gExitEndBack)
            return;
        lock.unlock();
        EndWithoutTheEnd("程序结束时关闭界面的步骤没有在限定时间内完成（显示服务器没有回应）；"
                         "存入和关闭文件的步骤已经完成，进程现在结束");
    }).detach();
}

// An exit() of another thread waits for the end it handed to the thread of
// the screens: for as long as that thread makes progress until the end's
// steps that keep data are done (a big store may take long), then at most
// the bound for the rest. True when the end came back (a test's).
bool WaitForHandedEnd()
{
    std::unique_lock lock(gEndMutex);
    auto progress = ScreensProgress();
    auto since = std::chrono::steady_clock::now();
    while (!gExitEndBack && !gDataKept) {
        gEndChanged.wait_for(lock, std::chrono::milliseconds(100));
        const auto now = ScreensProgress();
        if (now != progress) {
            progress = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= kDisplayStepsBound) {
            break;
        }
    }
    if (!gExitEndBack && gDataKept)
        gEndChanged.wait_for(lock, kDisplayStepsBound, [] { return gExitEndBack.load(); });
    return gExitEndBack;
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
    if (gAtExitPid == 0 || ::getpid() != gAtExitPid || !AtExitEnd() || gExitEndBack || gExitGoingOn)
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
    if (WaitForHandedEnd())
        return;
    EndWithoutTheEnd(gDataKept ? "进程正由exit()结束：程序结束时关闭界面的步骤没有在限定时间内完成；"
                                 "存入和关闭文件的步骤已经完成，进程现在结束"
                               : "进程正由exit()结束：程序的结束步骤没有进展（界面线程没有回应），"
                                 "未能完成存入和关闭文件的步骤，进程现在结束");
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
    gExitDataKept = DataKept;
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
    gScreensClockKnown = ::pthread_getcpuclockid(gAtExitThread, &gScreensClock) == 0;
    gExitDataKept = DataKept;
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
    // Its exit handlers, which run the end only for an exit() that did not come here, go straight on.
    vt::gExitGoingOn = true;
    if (const vt::ExitFunction libcExit = vt::LibcExit())
        libcExit(status);
    std::_Exit(status);
}
