// How the device host hands SDK and link events to the screens: key texts,
// the receiver of each event, sign-in answers by the current screen, and the
// open flags of the screens that take base, chairman-screen and backup events.
#include "DeviceHostFixture.h"
#include "core/IniFile.h"
#include "links/KeypadEventRouting.h"
#include "links/sdk/SdkObjects.h"

#include <QFile>
#include <stdexcept>

namespace vt::test
{
namespace
{

using KeypadRouting = DeviceHostFixture;

// Builds an SdkEvent with a fixed base tag of "1" and a fixed key time, so each case varies only
// kind, target, keypad number or SN, the first number, text and value; value defaults to 0 and is
// only read by the monitor events.
SdkEvent Event(SdkEventKind kind, SdkTarget target, int keyId, const char* sn, int n0, const QString& text,
               double value = 0)
{
    SdkEvent ev;
    ev.kind = kind;
    ev.target = target;
    ev.keyId = keyId;
    ev.keySN = QString::fromUtf8(sn);
    ev.n[0] = n0;
    ev.text = text;
    ev.value = value;
    ev.baseTag = QStringLiteral("1");
    ev.keyTime = QStringLiteral("2026-12-12 10:00:00");
    return ev;
}

// Starts the scan of the object an event comes from, where it has one.
void StartScanOf(frmSDK* h, SdkTarget t)
{
    // Stays empty for targets with no scan of their own, such as HardwareTest, KeypadManage,
    // BaseManage and FileDownload, which fall to the default branch, so the expectation below
    // passes for them.
    QString why;
    switch (t) {
    case SdkTarget::Signin:
        why = h->signin()->Start();
        break;
    case SdkTarget::Vote:
        why = h->vote()->Start();
        break;
    case SdkTarget::Evaluation:
        why = h->evaluation()->Start();
        break;
    case SdkTarget::Election:
        why = h->election()->Start();
        break;
    case SdkTarget::BatchVote:
        why = h->batchVote()->Start();
        break;
    default:
        break;
    }
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
}

// Each case starts the scan of its event's own object first, because only the running scan's
// answers are passed on. Expected texts are "receiver.Method args". For example, KeyStatus on Vote
// from keypad 12 with text A gives "flow.ShowPress 12|1,A". Vote and evaluation rows show 1 as the
// flag whatever n[0] is, while election and batch-vote rows carry n[0] through.
TEST_F(KeypadRouting, EachSdkEventReachesItsScreenWithItsKeyText)
{
    ASSERT_TRUE(openOnline());
    using K = SdkEventKind;
    using T = SdkTarget;
    const QString A = QStringLiteral("A");
    const struct {
        SdkEvent ev;
        const char* expected; // "" = dropped
    } cases[] = {
        {Event(K::KeyStatus, T::Vote, 12, "", 0, A), "flow.ShowPress 12|1,A"},
        {Event(K::KeyStatusSN, T::Vote, 0, "5A00000C", 0, A), "flow.ShowPress 5A00000C|1,A"},
        {Event(K::KeyStatus, T::Evaluation, 7, "", 0, QStringLiteral("3")), "flow.ShowPress 7|1,3"},
        {Event(K::KeyStatus, T::Election, 12, "", 0, QStringLiteral("3")), "flow.ShowPress 12|0,3"},
        {Event(K::KeyStatusSN, T::Election, 0, "5A00000C", 1, QStringLiteral("1=1,4=1")),
         "flow.ShowPress 5A00000C|1,1=1,4=1"},
        {Event(K::KeyStatus, T::BatchVote, 3, "", 1, QStringLiteral("1=2,2=1")),
         "flow.ShowPress 3|1,1=2,2=1"},
        {Event(K::KeyStatusSN, T::BatchVote, 0, "SN3", 0, QStringLiteral("1=2")), "flow.ShowPress SN3|0,1=2"},
        {Event(K::Elector, T::Election, 12, "", 2, QStringLiteral("02李四")), "flow.ShowElector 12|2|02李四"},
        {Event(K::Elector, T::Election, 12, "", 0, QString()), "flow.ShowElector 12|0|"},
        {Event(K::KeyMonitorStatus, T::HardwareTest, 5, "", 1, {}, 3.8), "map.ShowPress 5|3.8"},
        {Event(K::KeyMonitorStatusSN, T::HardwareTest, 0, "SN5", 1, {}, 4.0), "map.ShowPress SN5|4"},
        {Event(K::KeyMonitorStatus, T::HardwareTest, 6, "", 1, {}, 0.5), "map.ShowPress 6|0.5"},
        {Event(K::KeyConfig, T::KeypadManage, 9, "", 30, {}), "map.KeyConfig 9|30"},
        {Event(K::DataDownload, T::Election, 12, "", 1, QStringLiteral("STOP")),
         "flash.ShowFlashStatus 12|STOP|1|0"},
        {Event(K::DataDownload, T::Election, 12, "", 0, QStringLiteral("STOP")),
         "flash.ShowFlashStatus 12|STOP|0|0"},
        {Event(K::DataDownloadSN, T::BatchVote, 0, "SN7", 1, QStringLiteral("BEGIN")),
         "flash.ShowFlashStatus SN7|BEGIN|0|0"},
        {Event(K::DataDownload, T::BatchVote, 0, "", 0, QStringLiteral("END")),
         "flash.ShowFlashStatus 0|END|0|0"},
        // A file download's keypads and end reach the download screen as a list download's do.
        {Event(K::DataDownload, T::FileDownload, 12, "", 1, QStringLiteral("STOP")),
         "flash.ShowFlashStatus 12|STOP|1|0"},
        {Event(K::DataDownloadSN, T::FileDownload, 0, "SN7", 0, QStringLiteral("FAIL")),
         "flash.ShowFlashStatus SN7|FAIL|0|0"},
    };
    // Forwarded whatever screen is current and whether or not the receiver is open.
    gCurFormIdx = FormNo::MeetMan;
    // Clearing after the start means that only calls caused by the injected event are compared.
    for (const auto& c : cases) {
        StartScanOf(host(), c.ev.target);
        calls.clear();
        sim.injectEvent(c.ev);
        Deliver();
        // An empty expected text stands for an empty list, meaning the event must cause no call at
        // all.
        const QStringList expected =
            *c.expected ? QStringList{QString::fromUtf8(c.expected)} : QStringList{};
        EXPECT_EQ(calls, expected) << c.expected;
    }

    // The base configuration, each value as a 16-bit integer.
    calls.clear();
    // The keypad id comes first, then n[0] to n[3]. Here 1, 8, 1, 200 and 3 give "map.BaseConfig
    // 1|8|1|200|3".
    SdkEvent config = Event(K::BaseConfig, T::BaseManage, 1, "", 8, {});
    config.n[1] = 1;
    config.n[2] = 200;
    config.n[3] = 3;
    sim.injectEvent(config);
    // 70000 is above 32767, the largest 16-bit signed value, so only the first config event may
    // reach the screen.
    config.n[2] = 70000; // no value a base sends: dropped, never wrapped
    sim.injectEvent(config);
    Deliver();
    EXPECT_EQ(calls, QStringList{QStringLiteral("map.BaseConfig 1|8|1|200|3")});
}

// Sign-in answers go to the current screen only when that screen is device maintenance or the live
// console. Every other current screen drops them.
TEST_F(KeypadRouting, SignInAnswersFollowTheCurrentScreen)
{
    ASSERT_TRUE(openOnline());
    // Device maintenance takes them even while the live console is open.
    gbFlowScanOpen = true;
    // With both flags up, only gCurFormIdx decides which of the two screens gets the answers.
    gbMapEditOpen = true;
    StartScanOf(host(), SdkTarget::Signin);
    const struct {
        FormIdx current;
        const char* receiver; // "" = dropped
    } cases[] = {
        {FormNo::MapEdit, "map"},  {FormNo::FlowScan, "flow"}, {FormNo::MeetMan, ""},
        {FormNo::Main, ""},        {FormNo::Login, ""},        {FormNo::Flash, ""},
    };
    for (const auto& c : cases) {
        gCurFormIdx = c.current;
        calls.clear();
        // Both forms of the answer, by number and by SN, are sent at each step, so each receiver
        // must get the two calls in order.
        sim.injectEvent(Event(SdkEventKind::KeyStatus, SdkTarget::Signin, 12, "", 1, QStringLiteral("1")));
        sim.injectEvent(
            Event(SdkEventKind::KeyStatusSN, SdkTarget::Signin, 0, "5A00000C", 2, QStringLiteral("1,3001")));
        Deliver();
        QStringList expected;
        if (*c.receiver) {
            const QString r = QString::fromUtf8(c.receiver);
            expected << r + QStringLiteral(".ShowPress 12|1") << r + QStringLiteral(".ShowPress 5A00000C|1,3001");
        }
        EXPECT_EQ(calls, expected) << c.current;
    }
}

TEST_F(KeypadRouting, KeypadPressesReachTheLiveConsoleByNumberOrBySN)
{
    // The whole sequence runs twice. The first round identifies keypads by number, and the second
    // by the serial numbers the simulator assigns when seatshowkeytag is 1.
    for (int16_t snTags : {0, 1}) {
        gSysPar.seatshowkeytag = snTags;
        gBaseState = 0;
        ASSERT_TRUE(openOnline());
        frmSDK* h = host();
        calls.clear();
        // SnFor gives the simulated base's serial for a keypad number. The expected tag is that
        // serial when SN tags are on, and the plain number otherwise.
        const QString k3 = snTags ? SimBaseStation::SnFor(3) : QStringLiteral("3");
        const QString k4 = snTags ? SimBaseStation::SnFor(4) : QStringLiteral("4");

        ASSERT_TRUE(h->vote()->Start().isEmpty());
        ASSERT_TRUE(sim.pressKey(3, QStringLiteral("2")));
        ASSERT_TRUE(sim.pressKey(4, QStringLiteral("1")));
        // Presses made through the simulator arrive asynchronously, so the test waits for the call
        // count instead of calling Deliver.
        ASSERT_TRUE(WaitUntil([this] { return calls.size() == 2; }));
        EXPECT_EQ(calls, (QStringList{QStringLiteral("flow.ShowPress ") + k3 + QStringLiteral("|1,2"),
                                      QStringLiteral("flow.ShowPress ") + k4 + QStringLiteral("|1,1")}));

        // An election selection, then its commit.
        calls.clear();
        ASSERT_TRUE(h->election()->Start().isEmpty());
        ASSERT_TRUE(sim.pressKey(3, QStringLiteral("2")));
        // The selection is reported with flag 0 and the commit with flag 1. Only these prefixes
        // are checked, because the selection's text is not fixed here.
        ASSERT_TRUE(sim.commit(3));
        ASSERT_TRUE(WaitUntil([this] { return calls.size() == 2; }));
        EXPECT_TRUE(calls[0].startsWith(QStringLiteral("flow.ShowPress ") + k3 + QStringLiteral("|0,")))
            << calls[0].toStdString();
        EXPECT_TRUE(calls[1].startsWith(QStringLiteral("flow.ShowPress ") + k3 + QStringLiteral("|1,")))
            << calls[1].toStdString();

        // Sign-in presses reach the live console while it is the current screen.
        calls.clear();
        // Sign-in answers follow the current screen, so FlowScan is made current here. Setting it
        // back to Main afterwards lets the next round start from the same state.
        gCurFormIdx = FormNo::FlowScan;
        ASSERT_TRUE(h->signin()->Start().isEmpty());
        ASSERT_TRUE(sim.pressKey(4, QStringLiteral("1")));
        ASSERT_TRUE(WaitUntil([this] { return calls.size() == 1; }));
        EXPECT_EQ(calls, QStringList{QStringLiteral("flow.ShowPress ") + k4 + QStringLiteral("|1")});
        h->signin()->Stop();
        gCurFormIdx = FormNo::Main;
    }
}

// Only the running scan's object has its answers passed on: a sign-in,
// election or evaluation event during a vote goes nowhere, and nothing once
// the scan is stopped.
TEST_F(KeypadRouting, OnlyTheRunningScansAnswersArePassedOn)
{
    ASSERT_TRUE(openOnline());
    gCurFormIdx = FormNo::FlowScan;
    frmSDK* h = host();
    // SdkTarget::Count means that no scan is running.
    EXPECT_EQ(h->runningScan(), SdkTarget::Count);
    using K = SdkEventKind;
    using T = SdkTarget;
    // Each of these comes from an object other than the running vote, so all of them must be
    // dropped.
    const SdkEvent strays[] = {
        Event(K::KeyStatus, T::Signin, 12, "", 1, QStringLiteral("2")),
        Event(K::KeyStatusSN, T::Signin, 0, "5A00000C", 2, QStringLiteral("1,3001")),
        Event(K::KeyStatus, T::Election, 12, "", 1, QStringLiteral("1=1")),
        Event(K::Elector, T::Election, 12, "", 1, QStringLiteral("01王五")),
        Event(K::KeyStatus, T::BatchVote, 12, "", 1, QStringLiteral("1=2")),
        Event(K::KeyStatus, T::Evaluation, 12, "", 0, QStringLiteral("3")),
    };
    ASSERT_TRUE(h->vote()->Start().isEmpty());
    EXPECT_EQ(h->runningScan(), T::Vote);
    calls.clear();
    for (const SdkEvent& ev : strays)
        sim.injectEvent(ev);
    // This is the only event from the running object, and it is the only one that yields a call,
    // "12|1,1".
    sim.injectEvent(Event(K::KeyStatus, T::Vote, 12, "", 0, QStringLiteral("1")));
    Deliver();
    EXPECT_EQ(calls, QStringList{QStringLiteral("flow.ShowPress 12|1,1")});

    // An evaluation shares the vote's scan: stopping either ends it.
    ASSERT_TRUE(h->evaluation()->Start().isEmpty());
    // Starting an evaluation makes it the running scan in place of the vote.
    EXPECT_EQ(h->runningScan(), T::Evaluation);
    // Stopping through the vote object also ends the evaluation, because the two share one scan.
    h->vote()->Stop();
    EXPECT_EQ(h->runningScan(), T::Count);
    calls.clear();
    sim.injectEvent(Event(K::KeyStatus, T::Evaluation, 12, "", 0, QStringLiteral("3")));
    sim.injectEvent(Event(K::KeyStatus, T::Vote, 12, "", 0, QStringLiteral("1")));
    Deliver();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();
}

TEST_F(KeypadRouting, ClosedScreensGetNothing)
{
    ASSERT_TRUE(openOnline());
    // Every screen unloaded: its calls cleared, its open flag down.
    ResetScreens();
    gCurFormIdx = FormNo::FlowScan;
    using K = SdkEventKind;
    using T = SdkTarget;
    // With no receivers installed, none of these events may produce a call. Taking the base
    // offline afterwards leaves a known state before the screens return.
    for (const SdkEvent& ev : {Event(K::KeyStatus, T::Vote, 12, "", 0, QStringLiteral("1")),
                               Event(K::KeyStatus, T::Signin, 12, "", 1, QStringLiteral("1")),
                               Event(K::Elector, T::Election, 12, "", 1, QStringLiteral("01王五")),
                               Event(K::KeyConfig, T::KeypadManage, 9, "", 30, {}),
                               Event(K::DataDownload, T::Election, 12, "", 1, QStringLiteral("STOP"))})
        sim.injectEvent(ev);
    sim.setOnline(false);
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 0; }));

    // Receivers set, flags down: base, chairman-screen and backup events stay out.
    InstallFakeScreens();
    calls.clear();
    sim.setOnline(true);
    // Firing the delay timer at once sends the matching-mode query, so the base is reported online
    // without waiting for the timer.
    host()->tmrDelay_Timer();
    ASSERT_TRUE(WaitUntil([] { return gBaseState == 1; }));
    namespace R = KeypadEventRouting;
    // These calls go straight through the routing functions, not through the SDK. They cover the
    // chairman screen, the backup client, the backup server and the receive-file log.
    const auto socketEvents = [] {
        R::ChairmanConnectState(1);
        R::ChairmanSendState(0);
        R::BackupConnectState(true, 1);
        R::BackupClientReceiveCmd(2, 1, 3, QStringLiteral("a.mdb"));
        R::BackupServerConnectState(1);
        R::AddRecvLog(QStringLiteral("备份系统设置成功"));
    };
    // With the open flags down, no screen call may come out, even though receivers are installed.
    socketEvents();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();
    // The main window still learns the server's state.
    EXPECT_EQ(giSckBackupServerConnState, 1);

    // Open, they get every one.
    gbControlOpen = true;
    // gbControlOpen admits the chairman and backup-client events, and gbRecvFileOpen admits the
    // backup-server state and the log line.
    gbRecvFileOpen = true;
    socketEvents();
    // The receive-file screen's ShowConnState call carries the routing handler's name as its
    // second field.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("control.ConnectState 1"), QStringLiteral("control.SendState 0"),
                                  QStringLiteral("control.BackupConnectState 1|1"),
                                  QStringLiteral("control.ReceiveCmd 2|1|3|a.mdb"),
                                  QStringLiteral("recv.ShowConnState 1|SckBackupServer_ConnectState_frmRecvFile"),
                                  QStringLiteral("recv.AddRecord 备份系统设置成功")}));
}

TEST_F(KeypadRouting, AFailingScreenIsLoggedAndTheNextEventStillArrives)
{
    ASSERT_TRUE(openOnline());
    int pressed = 0;
    // This replaces the live console's press handler with one that counts calls and throws for one
    // keypad.
    gFlowScanReceiver.ShowPress = [&pressed](const QString& tag, const QString&) {
        ++pressed;
        // It throws only for keypad 12, so keypad 13's press shows whether routing survives the
        // exception.
        if (tag == QLatin1String("12"))
            throw std::runtime_error("screen failed");
    };
    frmSDK* h = host();
    ASSERT_TRUE(h->vote()->Start().isEmpty());
    ASSERT_TRUE(sim.pressKey(12, QStringLiteral("1")));
    ASSERT_TRUE(sim.pressKey(13, QStringLiteral("1")));
    // A count of two proves that the event after the failing one was still delivered.
    ASSERT_TRUE(WaitUntil([&pressed] { return pressed == 2; }));
    // The failure is only logged; no message box is shown to the operator.
    EXPECT_TRUE(Boxes().boxes.empty());
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log line holds the exception text, two spaces, and then the name of the handler that
    // failed.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("screen failed  frmSDK_Vote_KeyStatus")));
}

} // namespace
} // namespace vt::test
