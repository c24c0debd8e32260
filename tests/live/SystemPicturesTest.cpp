// The [loadpic] pictures on the screens that show them: the background screen
// of the display monitor and the live console's strip in single-screen mode,
// loaded through the picture loader the program installs at start.
#include "LiveFixture.h"

#include "core/mdlSys.h"
#include "core/widgets/mdlBkPicture.h"
#include "live/frmShowScreen.h"

#include <QFile>
#include <QImage>

namespace vt::test {

namespace {

class SystemPictures : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallPictureLoader();
        // Left half green, right half red, so a pixel tells the picture from a fill.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::green);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 20; x < img.width(); ++x)
                img.setPixelColor(x, y, Qt::red);
        ASSERT_TRUE(img.save(gSysPath.SysPic + QStringLiteral("halves.png")));
        QFile broken(gSysPath.SysPic + QStringLiteral("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    void TearDown() override
    {
        frmShowScreen::Unload();
        gSysPar.loadpic[0].clear();
        gSysPar.loadpic[1].clear();
        gLoadPictureToCtl = nullptr;
        LiveFixture::TearDown();
    }
};

TEST_F(SystemPictures, BackgroundScreenShowsPictureZeroAndNothingForAMissingFile)
{
    gSysPar.loadpic[0] = QStringLiteral("halves.png");
    QImage shown = frmShowScreen::instance()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(35, 5), QColor(Qt::red));
    frmShowScreen::Unload();

    // A missing or unreadable file leaves the screen's own colour, without a box.
    for (const char* name : {"gone.png", "broken.jpg", ""}) {
        gSysPar.loadpic[0] = QString::fromLatin1(name);
        shown = frmShowScreen::instance()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(5, 5), QColor(0x0E, 0x5F, 0xA7)) << name;
        frmShowScreen::Unload();
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SystemPictures, ConsoleStripShowsPictureOneInSingleScreenMode)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    gSysPar.loadpic[1] = QStringLiteral("halves.png");
    frmFlowScan* f = Console(false);
    QWidget* strip = f->findChild<QWidget*>(QStringLiteral("picControl"));
    ASSERT_NE(strip, nullptr);
    const QImage picture = BoxPicture(strip).toImage();
    ASSERT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(picture.pixelColor(35, 5), QColor(Qt::red));
    EXPECT_TRUE(Boxes().boxes.empty());
}

} // namespace

} // namespace vt::test
