// The [loadpic] pictures on the screens that show them: the background screen
// of the display monitor and the live console's strip in single-screen mode,
// loaded through the picture loader the program's start installs. Each is
// drawn once, at its own size, from the top-left corner; the rest of the
// screen or strip keeps its own colour.
#include "LiveFixture.h"

#include "app/ProgramStart.h"
#include "core/mdlSys.h"
#include "core/widgets/mdlBkPicture.h"
#include "live/frmShowScreen.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace vt::test {

namespace {

const QColor kScreenColour(0x0E, 0x5F, 0xA7);

// The control's own drawing (its colour, its picture and what it paints),
// without the controls on it.
QImage OwnDrawing(QWidget* w)
{
    QPixmap pm(w->size());
    pm.fill(Qt::transparent);
    w->render(&pm, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return pm.toImage();
}

class SystemPictures : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        // What main() installs before anything is shown; boxes recorded again.
        InstallStandIns();
        InstallBoxRecorder();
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

TEST_F(SystemPictures, BackgroundScreenShowsPictureZeroOnceAndNothingForAMissingFile)
{
    gSysPar.loadpic[0] = QStringLiteral("halves.png");
    frmShowScreen* screen = frmShowScreen::instance();
    ASSERT_GT(screen->width(), 100);
    QImage shown = screen->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(35, 29), QColor(Qt::red));
    // Right of and below the picture, and far from it, the screen's colour:
    // the picture is not repeated over the screen.
    for (const QPoint at : {QPoint(40, 5), QPoint(45, 5), QPoint(5, 30), QPoint(45, 35), QPoint(85, 65),
                            QPoint(screen->width() - 5, screen->height() - 5)})
        EXPECT_EQ(shown.pixelColor(at), kScreenColour) << at.x() << "," << at.y();
    // A larger screen shows the picture once as well.
    screen->resize(screen->width() + 200, screen->height() + 100);
    shown = screen->grab().toImage();
    EXPECT_EQ(shown.pixelColor(35, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(shown.width() - 30, shown.height() - 20), kScreenColour);
    frmShowScreen::Unload();

    // A missing or unreadable file leaves the screen's own colour, without a box.
    for (const char* name : {"gone.png", "broken.jpg", ""}) {
        gSysPar.loadpic[0] = QString::fromLatin1(name);
        shown = frmShowScreen::instance()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(5, 5), kScreenColour) << name;
        frmShowScreen::Unload();
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SystemPictures, ConsoleStripShowsPictureOneOnceInSingleScreenMode)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    gSysPar.loadpic[1] = QStringLiteral("halves.png");
    frmFlowScan* f = Console(false);
    QWidget* strip = f->findChild<QWidget*>(QStringLiteral("picControl"));
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->width(), 300);
    EXPECT_EQ(BoxPicture(strip).size(), QSize(40, 30));
    const QColor colour = strip->palette().color(QPalette::Window);
    ASSERT_NE(colour, QColor(Qt::green));
    const QImage shown = OwnDrawing(strip);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(35, 5), QColor(Qt::red));
    // Along the strip and under the picture, the strip's own colour.
    for (const QPoint at : {QPoint(45, 5), QPoint(85, 5), QPoint(300, 20), QPoint(5, 35),
                            QPoint(strip->width() - 5, strip->height() - 5)})
        EXPECT_EQ(shown.pixelColor(at), colour) << at.x() << "," << at.y();
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A framed picture with its size written on it, for the screenshots.
QImage SamplePicture(int width, int height, const QColor& colour)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 3));
    p.drawRect(1, 1, width - 3, height - 3);
    p.drawLine(0, 0, width, height);
    p.setFont(QFont(QStringLiteral("黑体"), 14));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("%1 x %2").arg(width).arg(height));
    return img;
}

void SaveScreen(const QString& file)
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

// Pictures of both screens as the operator sees them, taken only when
// VT_SHOTS_DIR names a folder (run under an X server of 1024 x 768).
TEST_F(SystemPictures, ScreenshotsOfSmallPictures)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    ASSERT_TRUE(
        SamplePicture(400, 300, QColor(0x80, 0x30, 0x30)).save(gSysPath.SysPic + QStringLiteral("pic0.png")));
    ASSERT_TRUE(
        SamplePicture(300, 50, QColor(0x30, 0x70, 0x30)).save(gSysPath.SysPic + QStringLiteral("pic1.png")));
    gSysPar.loadpic[0] = QStringLiteral("pic0.png");
    gSysPar.loadpic[1] = QStringLiteral("pic1.png");
    frmShowScreen::instance()->show();
    SaveScreen(dir + QStringLiteral("/pictures-1-background-screen.png"));
    frmShowScreen::Unload();

    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    frmFlowScan* f = Console(false);
    f->show();
    SaveScreen(dir + QStringLiteral("/pictures-2-console-strip.png"));
}

} // namespace

} // namespace vt::test
