// The program started as main() starts it, in a program folder of its own.
#include "common/TestSupport.h"

#include "app/ProgramStart.h"
#include "core/SysPar.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"
#include "live/frmShowScreen.h"
#include "shell/frmLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace vt::test {

namespace {

// The [loadpic] picture of the background screen comes through the loader
// that the start installs: without it the screen would show its colour only.
TEST(ProgramStart, BackgroundScreenShowsItsPictureOnceFromTheCorner)
{
    TempApp app;
    ASSERT_TRUE(QDir().mkpath(app.sysRes() + QStringLiteral("SysPic")));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(app.sysRes() + QStringLiteral("SysPic/small.png")));
    ASSERT_TRUE(SetIniKey(QStringLiteral("loadpic"), QStringLiteral("pic0"), QStringLiteral("small.png"),
                          app.sysRes() + QStringLiteral("SysData/Vote.ini")));

    const bool started = StartProgram(app.root());
    // From here on boxes are recorded again, as in every other test.
    InstallBoxRecorder();
    ASSERT_TRUE(started);
    EXPECT_TRUE(frmLogin::exists() && frmLogin::instance()->isVisible());
    EXPECT_EQ(gSysPar.loadpic[0], QStringLiteral("small.png"));
    EXPECT_TRUE(static_cast<bool>(gLoadPictureToCtl));

    frmShowScreen* screen = frmShowScreen::instance();
    const QImage shown = screen->grab().toImage();
    const QColor colour(0x0E, 0x5F, 0xA7);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(39, 29), QColor(Qt::green));
    for (const QPoint at : {QPoint(45, 5), QPoint(5, 35), QPoint(shown.width() - 5, shown.height() - 5)})
        EXPECT_EQ(shown.pixelColor(at), colour) << at.x() << "," << at.y();
    EXPECT_TRUE(Boxes().boxes.empty());

    frmShowScreen::Unload();
    if (frmLogin::exists())
        delete frmLogin::instance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

} // namespace vt::test
