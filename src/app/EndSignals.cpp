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
#include <sys/socket.h>
#include <unistd.h>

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
    gEnding = false;
}

QString SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

} // namespace

bool InstallEndSignals(std::function<void(int signal)> end)
{
    EndFunction() = std::move(end);
    if (gSignalFds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0) {
            gSignalFds[0] = gSignalFds[1] = -1;
            return false;
        }
    }
    if (!gNotifier) {
        gNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gNotifier, &QSocketNotifier::activated, [] { TakeSignal(); });
    }
    struct sigaction sa = {};
    sa.sa_handler = NoteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGHUP, &sa, nullptr) == 0;
}

void EndOnSignal(int signal)
{
    const QString name = SignalName(signal);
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
