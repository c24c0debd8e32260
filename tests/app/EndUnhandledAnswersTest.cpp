// The program ending, by 退出 or by an end signal, while answers the base has
// sent wait unhandled: the exit routine names them in the log before the base
// link goes with the device host.
#include "common/TestSupport.h"

#include "app/ProgramStart.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlMain.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"
#include "live/frmShowScreen.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace vt::test {

namespace {

QString LogOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(EndUnhandledAnswers, TheExitRoutineLogsThemBeforeTheBaseLinkGoes)
{
    TempApp app;
    const bool started = StartProgram(app.root());
    InstallBoxRecorder();
    ASSERT_TRUE(started);
    int ends = 0;
    gExitSteps.endProcess = [&ends] { ++ends; };
    gSysPar.ConnectType = 0;
    gCurFormIdx = FormNo::FlowScan;
    frmSDK* h = frmSDK::instance();
    ASSERT_TRUE(h->OpenConnect());
    SimBaseStation* sim = h->baseConnection()->Simulator();
    ASSERT_TRUE(sim);
    sim->setStepMs(0);
    h->signin()->SetSignMode(0);
    h->signin()->SetNewSignin(1);
    ASSERT_TRUE(h->signin()->Start().isEmpty());
    ASSERT_TRUE(sim->insertCard(4, QStringLiteral("88")));
    ASSERT_TRUE(sim->insertCard(9, QStringLiteral("1203")));

    frmMain::EndProgram();
    EXPECT_GT(ends, 0);
    EXPECT_FALSE(frmSDK::exists());
    EXPECT_TRUE(LogOf(gSysPath.ErrLog)
                    .contains(QStringLiteral("程序结束时，基站已送到本机的2个按键还没有处理，没有存入也没有计入："
                                             "键盘4 卡号88、键盘9 卡号1203")))
        << LogOf(gSysPath.ErrLog).toStdString();

    gExitSteps.endProcess = {};
    frmShowScreen::Unload();
    if (frmLogin::exists())
        delete frmLogin::instance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vt::test
