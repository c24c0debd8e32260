/*
 * Runs the device host over a simulated base of its own and records what it tells its screens.
 * SetUp resets the shared globals and installs receivers whose lambdas append text to calls, and
 * tests then compare those strings. host() creates the frmSDK singleton on first use and ties it
 * to sim. openOnline and Deliver drive timers and queued events by hand, so tests need no real
 * waiting. TearDown unloads the host before resetting the globals and dropping the app.
 */
#pragma once
// The device host over a simulated base of its own, with fake screens that
// record every call the host makes into them.
#include "SdkTestSupport.h"
#include "common/TestSupport.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>

namespace vt::test
{

class DeviceHostFixture : public ::testing::Test
{
protected:
    // Derived fixtures call this first and set their own globals afterwards, because it puts
    // gSysPar and every screen receiver back to defaults.
    void SetUp() override
    {
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        gSysPar = SysParType{};
        gSysPar.BaseID = 1;
        gCurFormIdx = FormNo::Main;
        gtFVYA = YaType{};
        gbKeyScanning = false;
        giFlashMode = 0;
        ResetScreens();
        gBaseID = 0;
        gBaseState = 0;
        giSckBackupServerConnState = 0;
        sim.setStepMs(0);
        // This must follow ResetScreens, which empties every receiver; in the other order nothing
        // would be recorded.
        InstallFakeScreens();
    }

    void TearDown() override
    {
        frmSDK::Unload();
        // Deferred deletions are flushed before the app object goes, so nothing posted for
        // deletion outlives the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetScreens();
        gSysPar = SysParType{};
        app_.reset();
        Boxes().clear();
    }

    static void ResetScreens()
    {
        gFlowScanReceiver = {};
        gMapEditReceiver = {};
        gFlashReceiver = {};
        gControlReceiver = {};
        gRecvFileReceiver = {};
        // The open flags are cleared too, so a test that needs a screen open, such as the control
        // console, must set its flag itself.
        gbFlowScanOpen = false;
        gbMapEditOpen = false;
        gbControlOpen = false;
        gbRecvFileOpen = false;
    }

    // Every receiver records "screen.call arg|arg...".
    void InstallFakeScreens()
    {
        // Each recorder captures this, so it must not outlive the fixture; ResetScreens in
        // TearDown drops every one of them.
        auto rec = [this](const char* call, const QStringList& args) {
            // For example, ConnectState(1) records "control.ConnectState 1", and a 320 by 240
            // preview records "control.Preview 320|240".
            calls << QString::fromUtf8(call) + QLatin1Char(' ') + args.join(QLatin1Char('|'));
        };
        auto n = [](auto v) { return QString::number(v); };
        gFlowScanReceiver.ShowPress = [rec](const QString& tag, const QString& key) {
            rec("flow.ShowPress", {tag, key});
        };
        gFlowScanReceiver.ShowElector = [rec, n](int16_t id, int32_t nameId, const QString& name) {
            rec("flow.ShowElector", {n(id), n(nameId), name});
        };
        gFlowScanReceiver.BaseOnline = [rec, n](int16_t id, int16_t state) {
            rec("flow.BaseOnline", {n(id), n(state)});
        };
        gMapEditReceiver.ShowPress = [rec](const QString& tag, const QString& key) {
            rec("map.ShowPress", {tag, key});
        };
        gMapEditReceiver.KeyConfig = [rec, n](int32_t id, int32_t off) { rec("map.KeyConfig", {n(id), n(off)}); };
        gMapEditReceiver.baseManageBaseConfig = [rec, n](int16_t id, int16_t ch, int16_t lo, int16_t hi,
                                                         int16_t rf) {
            rec("map.BaseConfig", {n(id), n(ch), n(lo), n(hi), n(rf)});
        };
        gMapEditReceiver.BaseOnline = [rec, n](int16_t id, int16_t state) {
            rec("map.BaseOnline", {n(id), n(state)});
        };
        gFlashReceiver.ShowFlashStatus = [rec, n](const QString& tag, const QString& status, bool over,
                                                  bool readState) {
            // Bools go through int first, so they are recorded as 0 or 1.
            rec("flash.ShowFlashStatus", {tag, status, n(int(over)), n(int(readState))});
        };
        gControlReceiver.ConnectState = [rec, n](int32_t s) { rec("control.ConnectState", {n(s)}); };
        gControlReceiver.ShowChairmanPreview = [rec, n](const QImage& pic) {
            rec("control.Preview", {n(pic.width()), n(pic.height())});
        };
        gControlReceiver.SetSendChairmanScreenState = [rec, n](int32_t s) {
            rec("control.SendState", {n(s)});
        };
        gControlReceiver.BackupConnectState = [rec, n](bool client, int32_t s) {
            rec("control.BackupConnectState", {n(int(client)), n(s)});
        };
        gControlReceiver.SckBackupClient_ReceiveCmd = [rec, n](int32_t m, int32_t t, int32_t s,
                                                               const QString& c) {
            rec("control.ReceiveCmd", {n(m), n(t), n(s), c});
        };
        gRecvFileReceiver.ShowConnState = [rec, n](int32_t s, const QString& caller) {
            rec("recv.ShowConnState", {n(s), caller});
        };
        gRecvFileReceiver.AddRecord = [rec](const QString& msg) { rec("recv.AddRecord", {msg}); };
    }

    // The host, loaded on our simulated base.
    frmSDK* host()
    {
        // Checked before instance(), since that call creates the host; only a fresh host is given
        // sim, so a later call leaves an open connection alone.
        const bool fresh = !frmSDK::exists();
        frmSDK* h = frmSDK::instance();
        // Giving a connection its base closes an open one.
        if (fresh)
            h->baseConnection()->SetSimulator(&sim);
        return h;
    }

    // Opens the connection and lets the base be reported online.
    bool openOnline()
    {
        frmSDK* h = host();
        if (!h->OpenConnect())
            return false;
        if (!WaitUntil([h] { return h->delayPending(); }))
            return false;
        // The delay timer is fired by hand once it is pending, instead of waiting for it to run
        // out.
        h->tmrDelay_Timer();
        return WaitUntil([] { return gBaseState == 1; });
    }

    // Hands on every event the base has raised so far.
    static void Deliver()
    {
        // Three passes, so that events posted while one pass is being handled are delivered in the
        // next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    SimBaseStation sim{20};
    QStringList calls;
    std::unique_ptr<TempApp> app_;
};

} // namespace vt::test
