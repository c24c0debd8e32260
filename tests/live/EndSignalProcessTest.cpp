// Real ends from outside sent to a running program: this test program run
// again in a child process as the program during a running named vote or
// sign-in, or with the question of a refused stop standing (the console, the
// device host, the exit routine and the ends from outside as the program has
// them), then sent an end signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// ...), its X server killed, or ended by an exit() of another's (on two
// screens, with the chairman-screen link, on the real clock; inside the
// commit of one of the program's stores; from a thread the screens' thread
// waits on). The count is stored with every named answer, or logged with
// every one, the log names the end, and the process ends by its own exit
// routine.
#include "ExitAtCommit.h"
#include "LiveFixture.h"

#include "app/EndSignals.h"
#include "core/mdlMain.h"
#include "core/rtf/Rtf.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/WidgetMsgBox.h"
#include "links/ChairmanScreenLink.h"
#include "links/net/SocketServer.h"
#include "live_backup/MachineProcess.h"
#include "live/frmControl.h"
#include "live/frmScanWatch.h"
#include "live_console/ConsoleFixture.h"
#include "projection/frmTV.h"
#include "projection/mdlTVItem.h"
#include "projection/utlTMShow.h"
#include "shell/frmMeetInfo.h"
#include "shell/mdlMeetFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vt::test
{
namespace
{

// Set in the child: names the signals the child is started with ignored
// (as nohup starts a program), "-" for none.
const char* const kChildEnv = "VT_END_SIGNAL_CHILD";
constexpr int kDelegates = 60;
// The files whose coming makes the child call exit() as a library would:
// from the event loop, or from a thread of its own.
const char* const kExitNow = "exit-now";
const char* const kExitFromThread = "exit-thread";
// The files whose coming arms an exit() inside the next commit of the
// program's (the child then says "ARMED"): before SQLite takes the COMMIT,
// in SQLite's hook once the commit is in the log, or once the COMMIT's step
// has returned. And the one that makes the operator press the console's stop.
const char* const kExitAtCommit = "exit-at-commit";
const char* const kExitInCommitHook = "exit-in-commit-hook";
const char* const kExitAfterCommit = "exit-after-commit";
const char* const kStopNow = "stop-now";
// The file whose coming makes the thread that the exit routine's display
// step waits on (as Qt's wait on its X event reader) call exit() instead of
// answering, and the one that makes it answer no more (a display that no
// longer answers).
const char* const kExitFromAwaitedThread = "exit-awaited-thread";
// The files whose coming makes the next card read (in a card sign-in),
// makes the operator press 保存 in 会议资料, or 全部签到 in the keypad monitor.
const char* const kCardNow = "card-now";
const char* const kSaveNow = "save-now";
const char* const kSignAllNow = "sign-all-now";
const char* const kScreensStuck = "screens-stuck";

// The child: a named vote running with every delegate's answer taken, then
// the program's own end signals and exit routine, waiting for a signal.
class EndSignalChild : public LiveFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildEnv))
            GTEST_SKIP() << "runs in a child process, started by EndSignalProcess";
        LiveFixture::SetUp();
        ready_ = true;
    }
    // A named vote running with every delegate's answer taken, on the console it gives.
    void RunNamedVote(frmFlowScan*& console)
    {
        Hall(kDelegates);
        LoadVoteMan();
        Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, QString::number(k % 2 + 1)));
        Second(f);
        console = f;
    }
    void TearDown() override
    {
        if (ready_)
            LiveFixture::TearDown();
    }
    bool ready_ = false;
};

// The program's ends from outside, as its start installs them.
void InstallTheEnds(const QString& root)
{
    // The exit routine as the program has it, ending the process for real.
    gExitSteps = {};
    gExitSteps.keepScreens = [] { KeepAllForms(); };
    gExitSteps.unloadAllForms = [] { UnloadAllForms(); };
    gExitSteps.closeMeetingDb = [] { CloseMeetingAtEnd(); };
    gExitSteps.closeSystemDb = [] { CloseADOConnSys(); };
    const QStringList ignored = qEnvironmentVariable(kChildEnv).split(QLatin1Char(','));
    for (const int s : EndSignalNumbers())
        std::signal(s, ignored.contains(EndSignalName(s)) ? SIG_IGN : SIG_DFL);
    ASSERT_TRUE(InstallEndSignals(EndOnSignal));
    InstallDisplayLossEnd(EndOnDisplayLoss);
    InstallEndAtExit(EndOnUnplannedExit);
    // A signal ignored from the start comes and goes: taken, it would end the
    // program here, in the events that follow it, before it says it runs.
    for (const int s : EndSignalNumbers()) {
        if (ignored.contains(EndSignalName(s))) {
            ASSERT_EQ(::raise(s), 0);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
    }
    // Another's exit() on the parent's word, reached as a library's call
    // reaches it: from the event loop, or from a thread of its own that
    // does not wait for the event loop (which an end holds).
    const auto libraryExit = [] { reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "exit"))(3); };
    static std::atomic<bool> exitInHook{false};
    SqliteDb::setCommitStepWatch([libraryExit](SqliteDb::CommitStep step) {
        if (step == SqliteDb::CommitStep::Committed && exitInHook.exchange(false))
            libraryExit();
    });
    auto* exitWatch = new QTimer(QCoreApplication::instance());
    QObject::connect(exitWatch, &QTimer::timeout, [root, libraryExit] {
        const auto take = [&](const char* name) {
            return QFile::remove(root + QLatin1Char('/') + QLatin1String(name));
        };
        if (QFileInfo::exists(root + QLatin1Char('/') + QLatin1String(kExitNow)))
            libraryExit();
        const std::pair<const char*, std::function<void()>> arms[] = {
            {kExitAtCommit, [libraryExit] { ExitAtCommit(1, libraryExit); }},
            {kExitAfterCommit, [libraryExit] { ExitAtCommit(1, libraryExit, AtCommit::After); }},
            {kExitInCommitHook, [] { exitInHook = true; }},
        };
        for (const auto& [name, arm] : arms) {
            if (take(name)) {
                arm();
                std::printf("ARMED\n");
                std::fflush(stdout);
            }
        }
        if (take(kStopNow) && frmFlowScan::exists())
            frmFlowScan::instance()->cmdScan_Click(0);
    });
    exitWatch->start(20);
    // A thread that answers what the exit routine's display step asks of it,
    // until it calls exit() instead; that step waits for its answer.
    struct Awaited {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false, answered = false;
    };
    // The process ends with it.
    static auto* awaited = new Awaited;
    gExitSteps.unloadAllForms = [] {
        std::unique_lock lock(awaited->mutex);
        awaited->asked = true;
        awaited->changed.notify_all();
        awaited->changed.wait(lock, [] { return awaited->answered; });
        lock.unlock();
        UnloadAllForms();
    };
    const QByteArray fromAwaited =
        QFile::encodeName(root + QLatin1Char('/') + QLatin1String(kExitFromAwaitedThread));
    const QByteArray stuck = QFile::encodeName(root + QLatin1Char('/') + QLatin1String(kScreensStuck));
    std::thread([fromAwaited, stuck, libraryExit] {
        for (;;) {
            if (::access(stuck.constData(), F_OK) == 0) {
                // Said, so that the end is sent only once the display answers no more.
                std::printf("STUCK\n");
                std::fflush(stdout);
                return;
            }
            std::unique_lock lock(awaited->mutex);
            if (awaited->changed.wait_for(lock, std::chrono::milliseconds(20),
                                          [] { return awaited->asked; })) {
                awaited->answered = true;
                awaited->changed.notify_all();
                return;
            }
            lock.unlock();
            if (::access(fromAwaited.constData(), F_OK) == 0) {
                std::printf("EXIT FROM AWAITED THREAD\n");
                std::fflush(stdout);
                libraryExit();
            }
        }
    }).detach();
    // Two such threads, each calling it: the second waits for the same end.
    const QByteArray fromThread = QFile::encodeName(root + QLatin1Char('/') + QLatin1String(kExitFromThread));
    for (int i = 0; i < 2; ++i)
        std::thread([fromThread, libraryExit] {
            while (::access(fromThread.constData(), F_OK) != 0)
                ::usleep(20000);
            std::printf("EXIT FROM THREAD\n");
            std::fflush(stdout);
            libraryExit();
        }).detach();
}

void SayRunning(const QString& meeting, const QString& root)
{
    std::printf("RUNNING\t%s\t%s\t%s\n", qPrintable(meeting), qPrintable(gSysPath.ErrLog), qPrintable(root));
    std::fflush(stdout);
}

// The wait that only an end ends.
void WaitForAnEnd(const QString& meeting, const QString& root)
{
    SayRunning(meeting, root);
    WaitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "no end came";
}

// The ends installed, then the wait that only an end ends.
void WaitForTheEnd(const QString& meeting, const QString& root)
{
    InstallTheEnds(root);
    WaitForAnEnd(meeting, root);
}

TEST_F(EndSignalChild, RunningNamedVote)
{
    frmFlowScan* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(RunNamedVote(f));
    WaitForTheEnd(meeting_, app_->root());
}

TEST_F(EndSignalChild, RunningSignIn)
{
    Hall(kDelegates);
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("1")));
    Second(f);
    WaitForTheEnd(meeting_, app_->root());
}

// A card sign-in running with three cards read; the fourth comes on the
// parent's word.
TEST_F(EndSignalChild, RunningCardSignIn)
{
    Hall(kDelegates);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=0"), kDelegates);
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(sim.insertCard(k, QString::number(k)));
    Deliver();
    ASSERT_EQ(SignedInRows(), 3);
    const QString word = app_->root() + QLatin1Char('/') + QLatin1String(kCardNow);
    auto* card = new QTimer(f);
    QObject::connect(card, &QTimer::timeout, [this, word] {
        if (QFile::remove(word))
            sim.insertCard(4, QStringLiteral("4"));
    });
    card->start(20);
    WaitForTheEnd(meeting_, app_->root());
}

// A keypad sign-in running with three delegates signed in and the keypad
// monitor open on it; its 全部签到 is pressed on the parent's word.
TEST_F(EndSignalChild, RunningSignInSignedAllByTheMonitor)
{
    // Shown without the wait of its own loop: the end ends the process in it.
    frmControl::runModal = [](QWidget* d) { d->show(); };
    Hall(kDelegates);
    LoadVoteMan();
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("1")));
    Second(f);
    frmScanWatch* w = frmScanWatch::instance();
    w->ShowWatchScan(1, true, QStringLiteral("签到"));
    w->cboItem()->setCurrentIndex(1);
    const QString word = app_->root() + QLatin1Char('/') + QLatin1String(kSignAllNow);
    auto* press = new QTimer(w);
    QObject::connect(press, &QTimer::timeout, [w, word] {
        if (QFile::remove(word))
            w->cmdAutoSign_Click();
    });
    press->start(20);
    WaitForTheEnd(meeting_, app_->root());
}

// 会议资料 open with the meeting's name and place changed; 保存 is pressed on
// the parent's word.
TEST_F(EndSignalChild, MeetingParametersEdited)
{
    // Shown without the wait of its own loop: the end ends the process in it.
    SetModalRunner([](QWidget* screen, QWidget*) { screen->show(); });
    gOperatorLevel = 2;
    giSeatCount = kDelegates;
    frmMeetInfo::ShowDialog(nullptr);
    frmMeetInfo* w = frmMeetInfo::instance();
    auto* name = w->findChild<QPlainTextEdit*>(QStringLiteral("txtName"));
    auto* place = w->findChild<QLineEdit*>(QStringLiteral("txtPlace"));
    auto* save = w->findChild<QPushButton*>(QStringLiteral("cmdMenu_1"));
    ASSERT_TRUE(name && place && save && save->isEnabled());
    name->setPlainText(QStringLiteral("改过的会议名"));
    place->setText(QStringLiteral("第二会议室"));
    const QString word = app_->root() + QLatin1Char('/') + QLatin1String(kSaveNow);
    auto* press = new QTimer(w);
    QObject::connect(press, &QTimer::timeout, [save, word] {
        if (QFile::remove(word))
            save->click();
    });
    press->start(20);
    WaitForTheEnd(meeting_, app_->root());
}

// A named vote whose stop the meeting file refused (another program holds
// it, and goes on holding it): the 重试/取消 question stands, in a real box.
TEST_F(EndSignalChild, KeptResultQuestionStanding)
{
    frmFlowScan* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(RunNamedVote(f));
    const std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    InstallWidgetMsgBox();
    const MsgBoxHandler box = SetMsgBoxHandler({});
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        if ((r.style & 7) != vbRetryCancel)
            return r.text.startsWith(QStringLiteral("正在按键")) ? int(vbYes) : int(vbOK);
        // The question, as the program asks it; only the end ends it.
        SayRunning(meeting_, app_->root());
        return box(r);
    });
    InstallTheEnds(app_->root());
    // The question comes from the event loop, the file still held.
    f->cmdScan_Click(0);
    WaitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "no end came";
}

// A named vote whose stop the meeting file refused (another program held
// it): 重试 once the file is free, with an exit() inside the commit of that store.
TEST_F(EndSignalChild, KeptResultRetriedIntoAnExit)
{
    frmFlowScan* f = nullptr;
    ASSERT_NO_FATAL_FAILURE(RunNamedVote(f));
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    InstallTheEnds(app_->root());
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        if ((r.style & 7) != vbRetryCancel)
            return r.text.startsWith(QStringLiteral("正在按键")) ? int(vbYes) : int(vbOK);
        SayRunning(meeting_, app_->root());
        lock.reset();
        ExitAtCommit(1, [] { reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "exit"))(3); });
        return int(vbRetry);
    });
    f->cmdScan_Click(0);
    WaitUntil([] { return false; }, 120000);
    ADD_FAILURE() << "no end came";
}

// A text page of the play list edited in the player, the operator still
// editing it: the player writes it back when it closes.
TEST_F(EndSignalChild, TextPageEdited)
{
    gOperatorLevel = 2;
    TYType t;
    t.ty_no = 1;
    t.ty_name = QStringLiteral("开幕词");
    t.ty_Type = tvText;
    t.ty_play = true;
    t.ty_path = QStringLiteral("15360,11520,");
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("原文"));
    t.ty_txt = rtf::WriteRtf(doc);
    ASSERT_TRUE(SaveTYItem(t, true));
    frmTV* tv = frmTV::instance();
    tv->KeyDown(Qt::Key_F4);
    ASSERT_TRUE(tv->editing());
    tv->page()->Rtf()->setPlainText(QStringLiteral("改过的开幕词"));
    WaitForTheEnd(meeting_, app_->root());
}

// The child as the program runs a meeting on two screens: the operator
// console with the real display screens, the chairman-screen link up to a
// listening chairman screen, the real clock.
class EndSignalDualChild : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildEnv))
            GTEST_SKIP() << "runs in a child process, started by EndSignalProcess";
        ConsoleFixture::SetUp();
        ready_ = true;
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        SetMonitorsProbe({});
        Clock::useReal();
        gSysPar.ChairmanEnabled = true;
        gSysPar.ChairmanIP = QStringLiteral("127.0.0.1");
        const QByteArray secret(32, 'c');
        QFile key(ChairmanKeyFile());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(secret + '\n');
        key.close();
        chair_.SetLinkSecret(secret);
        chair_.SetAllowedPeer(QStringLiteral("127.0.0.1"));
        chair_.SetPort(QStringLiteral("0"));
        chair_.SetPictureFolder(app_->root());
        ASSERT_EQ(chair_.Listen(), 0);
        gSysPar.ChairmanPort = QString::number(chair_.ListenPort());
        Hall(kDelegates);
    }
    void TearDown() override
    {
        if (ready_)
            ConsoleFixture::TearDown();
    }
    // The console open in the mode given, its scan running with every
    // delegate's key (the one given) taken, the chairman screen linked. The
    // ends are installed first, as the program's start installs them.
    void RunScan(int mode, const QString& key)
    {
        ASSERT_NO_FATAL_FAILURE(InstallTheEnds(app_->root()));
        LoadVoteMan();
        ASSERT_TRUE(Open(mode));
        frmFlowScan* f = frmFlowScan::instance();
        ASSERT_TRUE(WaitUntil([] { return frmSDK::instance()->IsChairmanScreenConn(); }));
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 1; k <= kDelegates; ++k)
            ASSERT_TRUE(Press(k, key.isEmpty() ? QString::number(k % 2 + 1) : key));
    }
    bool ready_ = false;
    SocketServer chair_;
};

TEST_F(EndSignalDualChild, RunningNamedVote)
{
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), kDelegates);
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    ASSERT_NO_FATAL_FAILURE(RunScan(2, QString()));
    WaitForAnEnd(meeting_, app_->root());
}

TEST_F(EndSignalDualChild, RunningSignIn)
{
    ASSERT_NO_FATAL_FAILURE(RunScan(1, QStringLiteral("1")));
    WaitForAnEnd(meeting_, app_->root());
}

QString FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// An X server of the test's own (Xvfb), on the first free display from
// VT_TEST_FIRST_DISPLAY (70 by default).
class XServer {
public:
    ~XServer() { kill(); }
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        const int first = qEnvironmentVariableIsSet("VT_TEST_FIRST_DISPLAY")
                              ? qEnvironmentVariableIntValue("VT_TEST_FIRST_DISPLAY")
                              : 70;
        for (int n = first; n < first + 10; ++n) {
            lock_ = QStringLiteral("/tmp/.X%1-lock").arg(n);
            socket_ = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            proc.setProcessChannelMode(QProcess::MergedChannels);
            proc.start(xvfb,
                       {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
            if (!proc.waitForStarted(kMachineWaitMs))
                return false;
            // Up once the display's lock is its own and its socket is there;
            // on another server's display it ends at once.
            const auto ours = [&] {
                QFile lock(lock_);
                return lock.open(QIODevice::ReadOnly) &&
                       lock.readAll().trimmed().toLongLong() == proc.processId() && QFileInfo::exists(socket_);
            };
            if (WaitUntil([&] { return ours() || proc.state() == QProcess::NotRunning; }, kMachineWaitMs) &&
                proc.state() == QProcess::Running) {
                display = QStringLiteral(":%1").arg(n);
                return true;
            }
            kill();
        }
        return false;
    }
    // The server gone at once, as a crashed desktop's goes; the lock and
    // the socket it leaves are taken away after it.
    void kill()
    {
        if (proc.state() == QProcess::NotRunning)
            return;
        const qint64 pid = proc.processId();
        proc.kill();
        proc.waitForFinished(kMachineWaitMs);
        QFile lock(lock_);
        if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid) {
            lock.close();
            QFile::remove(socket_);
            QFile::remove(lock_);
        }
    }
    QProcess proc;
    QString display;

private:
    QString lock_, socket_;
};

// The parent's side: the child started and running, its files, and its end.
class EndSignalProcess : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (child.proc.state() != QProcess::NotRunning)
            child.kill();
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }
    // Starts the child in the scene named, with the signals named ignored,
    // on the display given (else on no display); false when it does not come to run.
    // A scene of the dual-screen child is named with its fixture
    // ("EndSignalDualChild.RunningSignIn"); it runs on two screens.
    bool Start(const QString& ignored = QStringLiteral("-"),
               const QString& scene = QStringLiteral("RunningNamedVote"), const QString& display = QString())
    {
        QMap<QString, QString> env{{QString::fromLatin1(kChildEnv), ignored},
                                   {QStringLiteral("TMPDIR"), childTemp.path()}};
        const bool dual = scene.contains(QLatin1Char('.'));
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        } else if (dual) {
            const QString config = childTemp.filePath(QStringLiteral("screens.json"));
            QFile f(config);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(R"({"screens":[{"name":"primary","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96},)"
                        R"({"name":"second","x":1280,"y":0,"width":1280,"height":1024,"logicalDpi":96}]})") < 0)
                return false;
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        }
        if (!child.start(dual ? scene : QStringLiteral("EndSignalChild.") + scene, env) ||
            !child.waitFor(QStringLiteral("RUNNING\t")))
            return false;
        const QStringList parts = child.lineStarting(QStringLiteral("RUNNING\t"))->split(QLatin1Char('\t'));
        if (parts.size() != 4)
            return false;
        meeting = parts[1];
        log = parts[2];
        root = parts[3];
        return true;
    }
    bool Send(int signal) { return ::kill(pid_t(child.proc.processId()), signal) == 0; }
    // The child started and sent SIGTERM during its running vote while
    // another program holds the meeting file: its end is waiting for the file.
    void EndWaitingForTheFile(std::unique_ptr<LockFromAnotherThread>* lock)
    {
        ASSERT_TRUE(Start()) << child.text();
        *lock = std::make_unique<LockFromAnotherThread>(meeting);
        ASSERT_TRUE((*lock)->held());
        ASSERT_TRUE(Send(SIGTERM));
        ASSERT_TRUE(WaitUntil([&] {
            return FileText(log).contains(QStringLiteral("正在进行的") + ItemName() +
                                          QStringLiteral("的表决按停止的步骤结束并存入")) ||
                   child.proc.state() == QProcess::NotRunning;
        })) << child.text();
    }
    // The child ended by its own exit routine, not by the signal, with the status given.
    void ExpectEndedInOrder(int status = 0)
    {
        ASSERT_TRUE(child.waitEnd()) << child.text();
        EXPECT_EQ(child.proc.exitStatus(), QProcess::NormalExit) << child.text();
        EXPECT_EQ(child.proc.exitCode(), status) << child.text();
    }
    // The vote is in the meeting file with every named answer.
    void ExpectVoteStored()
    {
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select ya_state<>0, ya_result<>'' From T_YA")),
                  QStringList{QStringLiteral("1|1")});
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")),
                  QStringList{QString::number(kDelegates)});
    }
    // The item as the log names it: its number, title and id.
    QString ItemName() const
    {
        return QStringLiteral("议程1-记名表决 (ya_id %1)")
            .arg(Rows(meeting, QStringLiteral("Select ya_id From T_YA")).value(0));
    }
    // The log says the program ended on the signal and stored the vote.
    void ExpectLogNames(const QString& name)
    {
        ExpectLogSays(QStringLiteral("收到结束信号") + name, QString(),
                      {QStringLiteral("正在进行的") + ItemName() + QStringLiteral("的表决按停止的步骤结束并存入"),
                       ItemName() + QStringLiteral("的表决结果已存入会议文件")});
    }
    // The log says why the program ended, then each line given after "<said>：".
    void ExpectLogSays(const QString& said, const QString& detail, const QStringList& lines)
    {
        const QString text = FileText(log);
        EXPECT_TRUE(text.contains(said + detail + QStringLiteral("，程序按退出的步骤结束")))
            << text.toStdString();
        for (const QString& line : lines)
            EXPECT_TRUE(text.contains(said + QStringLiteral("：") + line)) << text.toStdString();
    }

    Machine child;
    QString meeting, log, root;
    // The children's temporary folder: what they make there goes with the
    // test, also where a child's end, which runs no destructor, leaves it.
    QTemporaryDir childTemp;
};

// Every signal whose default action ends the process: the old end signals of
// a terminal and a shutdown, `kill -USR1` (a common reload or rotation word),
// the timer and limit signals, a real-time signal.
TEST_F(EndSignalProcess, EachSignalStoresTheRunningVoteAndNamesItself)
{
    for (const int s :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPWR, SIGRTMIN + 1}) {
        const QString name = EndSignalName(s);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Start()) << child.text();
        ASSERT_TRUE(Send(s));
        ExpectEndedInOrder();
        ExpectVoteStored();
        ExpectLogNames(name);
        QDir(root).removeRecursively();
        root.clear();
    }
}

// The X server killed (a crashed desktop, a display manager restarted) while
// a named vote or a keypad sign-in runs, or while the question of a stop the
// meeting file refused stands: Qt says the connection broke, and the program
// ends as at an end signal, not claiming success. What was counted is stored
// with every answer; the result the file still refuses is logged with every one.
TEST_F(EndSignalProcess, TheXServerGoneStoresOrLogsEverythingCounted)
{
    const QString said = QStringLiteral("与显示服务器的连接已断开");
    const QString qt = QStringLiteral("The X11 connection broke");
    struct Case {
        const char* scene;
        QStringList logged;              // after "<said>："; @ is the item
        QString signIns, votes, answers; // what the meeting file holds
    };
    const QString all = QString::number(kDelegates);
    const Case cases[] = {
        {"RunningNamedVote",
         {QStringLiteral("正在进行的@的表决按停止的步骤结束并存入"),
          QStringLiteral("@的表决结果已存入会议文件")},
         QStringLiteral("0"),
         QStringLiteral("1"),
         all},
        {"RunningSignIn",
         {QStringLiteral("正在进行的签到按停止的步骤结束并存入"),
          QStringLiteral("签到的结果已存入会议文件，已签到%1人").arg(kDelegates)},
         all,
         QString(),
         QStringLiteral("0")},
        {"KeptResultQuestionStanding",
         {QStringLiteral("@的表决结果未能存入会议文件，已丢失")},
         QStringLiteral("0"),
         QStringLiteral("0"),
         QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        XServer x;
        ASSERT_TRUE(x.start()) << "no Xvfb: " << x.proc.readAll().toStdString();
        ASSERT_TRUE(Start(QStringLiteral("-"), QString::fromLatin1(c.scene), x.display)) << child.text();
        x.kill();
        ExpectEndedInOrder(1);
        EXPECT_TRUE(QString::fromStdString(child.text()).contains(qt)) << child.text();
        const QString text = FileText(log);
        // Qt's words in the log, which ends as at a signal.
        EXPECT_TRUE(text.contains(said + QStringLiteral("（") + qt)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("），程序按退出的步骤结束"))) << text.toStdString();
        for (QString line : c.logged)
            EXPECT_TRUE(text.contains(said + QStringLiteral("：") + line.replace(QLatin1Char('@'), ItemName())))
                << text.toStdString();
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                  QStringList{c.signIns});
        if (!c.votes.isEmpty()) {
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select ya_state<>0 From T_YA")), QStringList{c.votes});
        }
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")),
                  QStringList{c.answers});
        if (QString::fromLatin1(c.scene) == QStringLiteral("KeptResultQuestionStanding")) {
            // Every named answer is in the loss line.
            EXPECT_TRUE(text.contains(QStringLiteral("记名数据%1条").arg(kDelegates))) << text.toStdString();
        }
        // The meeting file alone holds it: no log beside it.
        EXPECT_FALSE(QFileInfo::exists(meeting + QStringLiteral("-wal")));
        QDir(root).removeRecursively();
        root.clear();
    }
}

// A shutdown: SIGTERM, and the X server gone a moment later, while a keypad
// sign-in runs. Whichever the program meets first, and wherever in the end
// the other is met, the end is one and reaches its close: every sign-in
// stored, and the log says so; the display lost, the status is 1.
TEST_F(EndSignalProcess, AShutdownEndingTheXServerTooLetsTheEndClose)
{
    XServer x;
    ASSERT_TRUE(x.start()) << "no Xvfb: " << x.proc.readAll().toStdString();
    ASSERT_TRUE(Start(QStringLiteral("-"), QStringLiteral("RunningSignIn"), x.display)) << child.text();
    ASSERT_TRUE(Send(SIGTERM));
    x.kill();
    ASSERT_TRUE(child.waitEnd()) << child.text();
    EXPECT_EQ(child.proc.exitStatus(), QProcess::NormalExit) << child.text();
    const QString text = FileText(log);
    EXPECT_EQ(child.proc.exitCode(), text.contains(QStringLiteral("与显示服务器的连接已断开")) ? 1 : 0)
        << text.toStdString() << child.text();
    EXPECT_EQ(text.count(QStringLiteral("程序按退出的步骤结束")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("：签到的结果已存入会议文件，已签到%1人").arg(kDelegates)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ExitSystem  CloseADOConn"))) << text.toStdString();
    EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
              QStringList{QString::number(kDelegates)});
}

// An exit() of another's (a library's, from the thread of the screens or
// from a thread of its own) while a named vote or a keypad sign-in runs on
// two screens, the chairman screen linked, on the real clock: the program's
// end runs first, on the thread of the screens, and nothing it uses is gone.
// The count is stored with its date and every answer or sign-in, the log
// says so with the time of day, the meeting file is closed, and the process
// does not claim success.
TEST_F(EndSignalProcess, AnExitOfAnothersStoresTheRunningCount)
{
    const QString said = QStringLiteral("进程正由exit()结束");
    const QString all = QString::number(kDelegates);
    struct Case {
        const char* scene;
        const char* trigger;
    };
    for (const Case& c : {Case{"RunningNamedVote", kExitNow}, Case{"RunningNamedVote", kExitFromThread},
                          Case{"RunningSignIn", kExitNow}, Case{"RunningSignIn", kExitFromThread}}) {
        const bool vote = QLatin1String(c.scene) == QLatin1String("RunningNamedVote");
        SCOPED_TRACE(std::string(c.scene) + " " + c.trigger);
        ASSERT_TRUE(Start(QStringLiteral("-"), QStringLiteral("EndSignalDualChild.") + QLatin1String(c.scene)))
            << child.text();
        QFile trigger(root + QLatin1Char('/') + QLatin1String(c.trigger));
        ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
        trigger.close();
        ExpectEndedInOrder(1);
        const QString text = FileText(log);
        EXPECT_TRUE(text.contains(said + QStringLiteral("，程序按退出的步骤结束"))) << text.toStdString();
        const QString item = vote ? ItemName() + QStringLiteral("的表决") : QStringLiteral("签到");
        const QString stored = vote ? ItemName() + QStringLiteral("的表决结果已存入会议文件")
                                    : QStringLiteral("签到的结果已存入会议文件，已签到") + all + QStringLiteral("人");
        EXPECT_TRUE(text.contains(said + QStringLiteral("：正在进行的") + item + QStringLiteral("按停止的步骤结束并存入")))
            << text.toStdString();
        // The line that says it is stored has its time of day, as every line has.
        const QRegularExpression storedLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d{1,3}  ") +
                                                QRegularExpression::escape(said + QStringLiteral("：") + stored),
                                            QRegularExpression::MultilineOption);
        EXPECT_TRUE(storedLine.match(text).hasMatch()) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ExitSystem  CloseADOConn"))) << text.toStdString();
        EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")).join(u'/'), all);
        if (vote) {
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select ya_state<>0, ya_result<>'', ya_date<>'' From T_YA"))
                          .join(u'/'),
                      QStringLiteral("1|1|1"));
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")).join(u'/'), all);
        }
        // The meeting file alone holds it: no log beside it.
        EXPECT_FALSE(QFileInfo::exists(meeting + QStringLiteral("-wal")));
        QDir(root).removeRecursively();
        root.clear();
    }
}

// An exit() from a thread of another's while the question of a stop the
// meeting file refused stands (the file still held): the end runs in the
// box's loop on the thread of the screens, and the result the file refuses
// is logged with every named answer.
TEST_F(EndSignalProcess, AnExitFromAnotherThreadUnderAStandingQuestionLogsTheKeptResult)
{
    const QString said = QStringLiteral("进程正由exit()结束");
    ASSERT_TRUE(Start(QStringLiteral("-"), QStringLiteral("KeptResultQuestionStanding"))) << child.text();
    QFile trigger(root + QLatin1Char('/') + QLatin1String(kExitFromThread));
    ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
    trigger.close();
    ExpectEndedInOrder(1);
    const QString text = FileText(log);
    EXPECT_TRUE(text.contains(said + QStringLiteral("，程序按退出的步骤结束"))) << text.toStdString();
    EXPECT_TRUE(text.contains(said + QStringLiteral("：") + ItemName() + QStringLiteral("的表决结果未能存入会议文件，已丢失")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("记名数据%1条").arg(kDelegates))) << text.toStdString();
    EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")).join(u'/'),
              QStringLiteral("0"));
}

// SIGTERM, then Ctrl+C while the end waits for the meeting file (another
// program holds it a moment): the second signal neither kills the process
// nor starts the end again; the end stores the vote once the file is free.
TEST_F(EndSignalProcess, ASecondSignalDuringTheEndLetsItStore)
{
    std::unique_ptr<LockFromAnotherThread> lock;
    EndWaitingForTheFile(&lock);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Send(SIGINT));
    lock->releaseAfter(0);
    ExpectEndedInOrder();
    lock.reset();
    ExpectVoteStored();
    ExpectLogNames(QStringLiteral("SIGTERM"));
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("收到结束信号SIGINT"))) << FileText(log).toStdString();
}

// An exit() from a thread of another's while an end from outside runs (it
// waits for the meeting file another program holds a moment): the exit
// waits for that end, which stores the vote once the file is free and ends
// the process as it would have.
TEST_F(EndSignalProcess, AnExitFromAnotherThreadDuringAnEndLetsItStore)
{
    std::unique_ptr<LockFromAnotherThread> lock;
    EndWaitingForTheFile(&lock);
    ASSERT_FALSE(HasFatalFailure());
    QFile trigger(root + QLatin1Char('/') + QLatin1String(kExitFromThread));
    ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
    trigger.close();
    ASSERT_TRUE(child.waitFor(QStringLiteral("EXIT FROM THREAD"))) << child.text();
    lock->releaseAfter(0);
    ExpectEndedInOrder();
    lock.reset();
    ExpectVoteStored();
    ExpectLogNames(QStringLiteral("SIGTERM"));
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("exit()"))) << FileText(log).toStdString();
}

// An exit() inside the commit of one of the program's stores (a library's
// in front of SQLite, a debugger's): that of the operator's stop of a named
// vote or of a keypad sign-in, or that of the store an end signal's end
// makes. The end that runs there stores the count in a transaction of its
// own, not into the one the close rolls back: every named answer or sign-in
// is in the meeting file, and every line that says stored is true.
TEST_F(EndSignalProcess, AnExitInsideTheCommitOfAStoreLosesNothing)
{
    const QString said = QStringLiteral("进程正由exit()结束");
    const QString all = QString::number(kDelegates);
    struct Case {
        const char* scene;
        bool bySignal; // the store of SIGTERM's end, else the operator's stop
    };
    for (const Case& c : {Case{"RunningNamedVote", false}, Case{"RunningSignIn", false},
                          Case{"RunningNamedVote", true}, Case{"RunningSignIn", true}}) {
        const bool vote = QLatin1String(c.scene) == QLatin1String("RunningNamedVote");
        SCOPED_TRACE(std::string(c.scene) + (c.bySignal ? " SIGTERM" : " stop"));
        ASSERT_TRUE(Start(QStringLiteral("-"), QString::fromLatin1(c.scene))) << child.text();
        QFile armed(root + QLatin1Char('/') + QLatin1String(kExitAtCommit));
        ASSERT_TRUE(armed.open(QIODevice::WriteOnly));
        armed.close();
        ASSERT_TRUE(child.waitFor(QStringLiteral("ARMED"))) << child.text();
        if (c.bySignal) {
            ASSERT_TRUE(Send(SIGTERM));
        } else {
            QFile stop(root + QLatin1Char('/') + QLatin1String(kStopNow));
            ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
            stop.close();
        }
        ExpectEndedInOrder(1);
        const QString text = FileText(log);
        EXPECT_TRUE(text.contains(said)) << text.toStdString();
        // The store cut into is undone and said so; the end's own is the one kept.
        EXPECT_TRUE(text.contains(QStringLiteral("中本程序尚未完成的一次存入已撤销"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("未能存入"))) << text.toStdString();
        if (vote) {
            ExpectVoteStored();
            EXPECT_TRUE(text.contains(ItemName() + QStringLiteral("的表决结果已存入会议文件")))
                << text.toStdString();
        } else {
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>''")),
                      QStringList{all});
            EXPECT_TRUE(text.contains(QStringLiteral("签到结果已存入会议文件，已签到") + all +
                                      QStringLiteral("人")) ||
                        text.contains(QStringLiteral("签到的结果已存入会议文件，已签到") + all +
                                      QStringLiteral("人")))
                << text.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(meeting + QStringLiteral("-wal")));
        QDir(root).removeRecursively();
        root.clear();
    }
}

// An exit() in the commit of a card's sign-in while a card sign-in runs, of
// 全部签到 in the keypad monitor while a keypad sign-in runs, or of the
// operator's 保存 in 会议资料. Before SQLite takes the COMMIT: the end stores
// what that store held again, in a transaction of its own (in memory too,
// so that the running sign-in's stop stores it with the rest), and the log
// names it with what became of it. In SQLite's hook once the commit is in
// the log, or once the COMMIT's step has returned: memory holds it already,
// and the end's store of the running sign-in writes nothing older over it.
// Every sign-in is in the file with its seat, and the log's count is the file's.
TEST_F(EndSignalProcess, AnExitInOrJustAfterTheCommitOfACardOrAnEditLosesNothing)
{
    struct Case {
        const char* scene;
        const char* trigger;
        const char* moment; // the file that arms the exit()
    };
    const Case cases[] = {
        {"RunningCardSignIn", kCardNow, kExitAtCommit},
        {"RunningCardSignIn", kCardNow, kExitInCommitHook},
        {"RunningCardSignIn", kCardNow, kExitAfterCommit},
        {"RunningSignInSignedAllByTheMonitor", kSignAllNow, kExitAtCommit},
        {"RunningSignInSignedAllByTheMonitor", kSignAllNow, kExitInCommitHook},
        {"RunningSignInSignedAllByTheMonitor", kSignAllNow, kExitAfterCommit},
        {"MeetingParametersEdited", kSaveNow, kExitAtCommit},
    };
    for (const Case& c : cases) {
        const QString scene = QString::fromLatin1(c.scene);
        const bool card = scene == QLatin1String("RunningCardSignIn");
        const bool signAll = scene == QLatin1String("RunningSignInSignedAllByTheMonitor");
        const bool before = QLatin1String(c.moment) == QLatin1String(kExitAtCommit);
        SCOPED_TRACE(std::string(c.scene) + " " + c.moment);
        ASSERT_TRUE(Start(QStringLiteral("-"), scene)) << child.text();
        QFile armed(root + QLatin1Char('/') + QLatin1String(c.moment));
        ASSERT_TRUE(armed.open(QIODevice::WriteOnly));
        armed.close();
        ASSERT_TRUE(child.waitFor(QStringLiteral("ARMED"))) << child.text();
        QFile trigger(root + QLatin1Char('/') + QLatin1String(c.trigger));
        ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
        trigger.close();
        ExpectEndedInOrder(1);
        const QString text = FileText(log);
        const QString said = QStringLiteral("进程正由exit()结束：数据库 ") + QDir::toNativeSeparators(meeting) +
                             QStringLiteral(" 中本程序尚未完成的一次存入已撤销（");
        QString held;
        if (card) {
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select ry_id, ry_seat From T_RY Where ry_signtime<>'' "
                                                   "Order By ry_id"))
                          .join(u'/'),
                      QStringLiteral("1|1/2|2/3|3/4|4"));
            held = QStringLiteral("座位4的IC卡4签到：代表ry_id=4：座位4，签到时间");
        } else if (signAll) {
            EXPECT_EQ(
                Rows(meeting, QStringLiteral("Select Count(*) From T_RY Where ry_signtime<>'' And ry_seat>0"))
                    .join(u'/'),
                QString::number(kDelegates));
            held = QStringLiteral("全部签到：%1位代表，签到时间").arg(kDelegates - 3);
        } else {
            EXPECT_EQ(Rows(meeting, QStringLiteral("Select hy_name, hy_place From T_HY")).join(u'/'),
                      QStringLiteral("改过的会议名|第二会议室"));
            held = QStringLiteral("会议参数的保存：会议名称改过的会议名，地点第二会议室");
        }
        if (card || signAll) {
            // The count the log gives is the file's.
            EXPECT_TRUE(text.contains(QStringLiteral("签到的结果已存入会议文件，已签到%1人")
                                          .arg(card ? 4 : kDelegates)))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("未能存入"))) << text.toStdString();
        }
        if (before) {
            EXPECT_TRUE(text.contains(said + held)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("），它已在另一次存入中存入"))) << text.toStdString();
        } else {
            // Committed before the end: nothing of it was undone.
            EXPECT_FALSE(text.contains(QStringLiteral("尚未完成的一次存入"))) << text.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(meeting + QStringLiteral("-wal")));
        QDir(root).removeRecursively();
        root.clear();
    }
}

// 重试 of a result the meeting file refused at the stop, with an exit()
// inside the commit of that store: the end stores the kept result itself,
// and never calls the program's own write another program's.
TEST_F(EndSignalProcess, AnExitInsideTheCommitOfARetryStoresTheKeptResult)
{
    const QString said = QStringLiteral("进程正由exit()结束");
    ASSERT_TRUE(Start(QStringLiteral("-"), QStringLiteral("KeptResultRetriedIntoAnExit"))) << child.text();
    ExpectEndedInOrder(1);
    ExpectVoteStored();
    const QString text = FileText(log);
    EXPECT_TRUE(text.contains(said + QStringLiteral("：") + ItemName() +
                              QStringLiteral("保留的表决结果已存入会议文件")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("已由其他程序存入"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("已丢失"))) << text.toStdString();
}

// An end whose step that needs the display never finishes: an exit() from
// a thread that step waits on (as hiding a window waits on Qt's X event
// reader), or SIGTERM with a display that no longer answers. The end keeps
// every count first (stored, the meeting file closed; for a meeting whose
// file is gone, the rescue copy written), and the process then ends without
// that step, with the status 1, standard error saying why.
TEST_F(EndSignalProcess, AnEndWhoseScreensNeverCloseEndsOnceTheDataIsKept)
{
    struct Case {
        bool bySignal; // SIGTERM with the screens stuck, else exit() from the awaited thread
        bool gone;     // the meeting file removed first
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.bySignal ? "SIGTERM" : "exit()") + (c.gone ? ", meeting file gone" : ""));
        ASSERT_TRUE(Start()) << child.text();
        const QString item = ItemName();
        if (c.gone)
            ASSERT_TRUE(QFile::remove(meeting));
        QFile trigger(root + QLatin1Char('/') +
                      QLatin1String(c.bySignal ? kScreensStuck : kExitFromAwaitedThread));
        ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
        trigger.close();
        if (c.bySignal) {
            ASSERT_TRUE(child.waitFor(QStringLiteral("STUCK"))) << child.text();
            ASSERT_TRUE(Send(SIGTERM));
        }
        ExpectEndedInOrder(1);
        EXPECT_TRUE(QString::fromStdString(child.text())
                        .contains(QStringLiteral("存入和关闭文件的步骤已经完成，进程现在结束")))
            << child.text();
        const QString text = FileText(log);
        const QString said =
            c.bySignal ? QStringLiteral("收到结束信号SIGTERM") : QStringLiteral("进程正由exit()结束");
        EXPECT_TRUE(
            text.contains(said + QStringLiteral("：") + item + QStringLiteral("的表决结果已存入会议文件")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ExitSystem  CloseADOConn"))) << text.toStdString();
        QString file = meeting;
        if (c.gone) {
            const QFileInfo place(meeting);
            const QStringList copies =
                QDir(place.absolutePath())
                    .entryList({place.completeBaseName() + QStringLiteral(".救援副本-*.") + place.suffix()},
                               QDir::Files);
            ASSERT_EQ(copies.size(), 1) << text.toStdString();
            file = place.absolutePath() + QLatin1Char('/') + copies[0];
            EXPECT_TRUE(
                text.contains(QStringLiteral("这些内容已写入救援副本 ") + QDir::toNativeSeparators(file)))
                << text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(meeting));
        }
        EXPECT_EQ(Rows(file, QStringLiteral("Select ya_state<>0, ya_result<>'' From T_YA")),
                  QStringList{QStringLiteral("1|1")});
        EXPECT_EQ(Rows(file, QStringLiteral("Select Count(*) From T_AJ Where aj_key<>''")),
                  QStringList{QString::number(kDelegates)});
        QDir(root).removeRecursively();
        root.clear();
    }
}

// A text page being edited in the player as SIGTERM comes, with a display
// that no longer answers: the player never closes, and the page is in the
// meeting file all the same, with no line saying it was not saved.
TEST_F(EndSignalProcess, AnEditedTextPageIsKeptWhenTheScreensNeverClose)
{
    ASSERT_TRUE(Start(QStringLiteral("-"), QStringLiteral("TextPageEdited"))) << child.text();
    QFile trigger(root + QLatin1Char('/') + QLatin1String(kScreensStuck));
    ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
    trigger.close();
    ASSERT_TRUE(child.waitFor(QStringLiteral("STUCK"))) << child.text();
    ASSERT_TRUE(Send(SIGTERM));
    ExpectEndedInOrder(1);
    const QStringList pages = Rows(meeting, QStringLiteral("Select ty_txt From T_TY"));
    ASSERT_EQ(pages.size(), 1);
    QTextDocument doc;
    rtf::ReadRtf(pages.front(), &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("改过的开幕词"));
    const QString text = FileText(log);
    EXPECT_FALSE(text.contains(QStringLiteral("未能保存"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(meeting + QStringLiteral("-wal")));
}

// A program started with SIGHUP and SIGUSR1 ignored (nohup, a parent that
// ignores it) keeps them ignored: a closed terminal or `kill -USR1` does not
// end it; SIGTERM still does, in order.
TEST_F(EndSignalProcess, ASignalIgnoredAtStartStaysIgnored)
{
    ASSERT_TRUE(Start(QStringLiteral("SIGHUP,SIGUSR1"))) << child.text();
    ASSERT_TRUE(Send(SIGUSR1));
    ASSERT_TRUE(Send(SIGTERM));
    ExpectEndedInOrder();
    ExpectVoteStored();
    ExpectLogNames(QStringLiteral("SIGTERM"));
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("SIGHUP"))) << FileText(log).toStdString();
    EXPECT_FALSE(FileText(log).contains(QStringLiteral("SIGUSR1"))) << FileText(log).toStdString();
}

} // namespace
} // namespace vt::test
