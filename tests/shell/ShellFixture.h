/*
 * Gives each login and main window test a fresh TempApp, reset session globals and recorded exit
 * steps. SetUp clears the recorded boxes, builds the app and resets the globals. It then runs
 * InstallShell and only afterwards sets the exit steps, so these lambdas win over anything the
 * shell sets. Each step adds its name to steps in call order; the form and database steps also run
 * the real unload or close. TearDown removes windows, flushes deferred deletions, unregisters
 * screens and closes both databases. It destroys the app last.
 */
#pragma once
// A program folder of its own, recorded exit steps and a chosen primary
// screen for the login and main window tests.
#include "common/TestSupport.h"
#include "core/FormSwitch.h"
#include "core/Password.h"
#include "core/SysPar.h"
#include "core/mdlMain.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlSysDB.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "shell/ShellStart.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test
{

// A monitor set whose first rectangle starts at the origin with the given size; its second member
// is left empty.
inline MonitorSet OneScreen(int width, int height)
{
    return MonitorSet{QRect(0, 0, width, height), std::nullopt};
}

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        gSysPar = SysParType{};
        giScanPos = 0;
        giFlashPos = 0;
        gBrandMode = 1;
        gbLoginDone = false;
        gOperatorName.clear();
        gOperatorLevel = 0;
        gCurFormIdx = FormNo::Login;
        gMainHooks = {};
        gRecvFileReceiver = {};
        gbRecvFileOpen = false;
        // Runs before the hooks and exit steps below are assigned, so the fixture's lambdas
        // replace whatever it installs.
        InstallShell();
        // The real steps, each recorded; the process never ends.
        gExitSteps.unloadAllForms = [this] {
            steps << QStringLiteral("forms");
            UnloadAllForms();
        };
        gExitSteps.releaseAllSound = [this] { steps << QStringLiteral("sound"); };
        gExitSteps.closeMeetingDb = [this] {
            steps << QStringLiteral("meeting");
            CloseADOConn(QStringLiteral("ExitSystem"));
        };
        gExitSteps.closeSystemDb = [this] {
            steps << QStringLiteral("system");
            CloseADOConnSys();
        };
        gExitSteps.endProcess = [this] { steps << QStringLiteral("end"); };
        gMainHooks.openDocument = [this](const QString& file) {
            opened << file;
            return true;
        };
        // The probe reads screen on every call, so a test can set screen before showing a window
        // and the new value is seen.
        SetMonitorsProbe([this] { return screen; });
    }

    void TearDown() override
    {
        // Destroyed without the closing question.
        if (frmMain::exists())
            delete frmMain::instance();
        if (frmLogin::exists())
            delete frmLogin::instance();
        frmSDK::Unload();
        // Widgets queued with deleteLater are destroyed here, while the registries, databases and
        // app they may touch still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMonitorsProbe({});
        ClearFormRegistry();
        for (const char* n : {"frmMeetInfo", "frmTJSign", "frmTJVote", "frmSysSet", "frmOperator",
                              "frmAbout1", "frmAbout", "frmMeetMan"})
            UnregisterScreen(QString::fromUtf8(n));
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        sPath.clear();
        gExitSteps = {};
        gMainHooks = {};
        gRecvFileReceiver = {};
        gSysPar = SysParType{};
        // The temporary app goes only after both database connections are closed above.
        app_.reset();
        Boxes().clear();
    }

    // Adds one T_YF row with the password stored as HashPassword's result; the ASSERT fails the
    // test unless exactly one row was inserted.
    static void AddOperator(const QString& name, const QString& password, int level, int forbid)
    {
        ASSERT_EQ(AdoConnExecuteSys(QStringLiteral("Insert Into T_YF (yf_name,yf_pwd,yf_level,yf_forbid) "
                                                   "Values (?,?,?,?)"),
                                    {name, HashPassword(password), level, forbid}),
                  1);
    }

    // Texts of the recorded boxes in the order shown, for failure messages.
    QStringList BoxTexts() const
    {
        QStringList out;
        for (const auto& b : Boxes().boxes)
            out << b.text;
        return out;
    }

    // Primary screen of 1280 by 1024 unless a test assigns another before use.
    MonitorSet screen = OneScreen(1280, 1024);
    QStringList steps;
    QStringList opened;
    std::unique_ptr<TempApp> app_;
};

} // namespace vt::test
