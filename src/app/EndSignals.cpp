#include "app/EndSignals.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "live/frmFlowScan.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vt {

namespace {

// Every signal a terminal, a logout or a shutdown sends to end a program
// that the program can catch.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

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

// The signals this process takes: all of them, but one the program was
// started with ignored. Found once, before the program sets any of them.
const std::vector<int>& CaughtSignals()
{
    static const std::vector<int> caught = [] {
        std::vector<int> list;
        for (const int s : kEndSignals) {
            struct sigaction old = {};
            if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
                continue;
            list.push_back(s);
        }
        return list;
    }();
    return caught;
}

} // namespace

QString EndSignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGQUIT:
        return QStringLiteral("SIGQUIT");
    default:
        return QString::number(signal);
    }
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
    const QString name = EndSignalName(signal);
    // Nobody is there to answer: a box goes to the log, a question takes its safe answer.
    NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号") + name);
    ShowErr(QStringLiteral("main"), QStringLiteral("收到结束信号%1，程序按退出的步骤结束").arg(name), false,
            true);
    // A running scan ends as the operator's stop ends it, and nothing counted goes unstored and unsaid.
    if (frmFlowScan::exists())
        frmFlowScan::instance()->StopForEndSignal(name);
    frmMain::EndProgram();
}

} // namespace vt
