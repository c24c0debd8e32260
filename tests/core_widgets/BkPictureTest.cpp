/*
 * Tests the background-picture helpers, which keep a picture per widget that BoxPicture reads back
 * and SetBoxPicture sets. PaintBKPicture copies what a parent shows under a child box into the
 * box's picture. PaintBKPicture2 crops the container's stored picture, or falls back to the
 * container's window colour. SetBackground and LoadBackPicture fill a widget from a colour number
 * or a picture file; the latter reads its file from the shared gSysPath.VotePic folder. The other
 * tests cover scaled copies, LoadPictureToCtl and CaptureFormPicture, with any message box
 * recorded by test::Boxes().
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/widgets/mdlBkPicture.h"
#include "core/widgets/mdlForm.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace vt {
namespace {

// grab renders the widget offscreen, so colours can be read from widgets that were never shown.
QRgb pixelOf(QWidget* w, int x, int y)
{
    return w->grab().toImage().pixel(x, y);
}

// A screen whose left half is red and right half blue, drawn by itself.
class Halves : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Width/2 and width - width/2 together cover odd widths: at 201 the red half takes 100
        // pixels and the blue half the remaining 101.
        p.fillRect(0, 0, width() / 2, height(), Qt::red);
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
    }
};

// The 20-pixel box starts at x = 90, so its pixel 9 lies over screen x 99 (red) and its pixel 10
// over x 100 (blue).
TEST(BkPictureTest, BoxShowsWhatLiesUnderIt)
{
    Halves screen;
    screen.resize(200, 100);
    // Framed and frameless boxes straddling the red/blue edge at x = 100.
    for (int frame : {0, 2}) {
        QFrame box(&screen);
        // Frame 0 gives a frameless box; frame 2 gives a plain box line two pixels wide, drawn
        // over pixels 0-1 and 18-19.
        box.setFrameStyle(frame ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        box.setLineWidth(frame);
        box.setGeometry(90, 20, 20, 20);
        PaintBKPicture(nullptr, &box);
        ASSERT_FALSE(BoxPicture(&box).isNull());
        const QImage pic = BoxPicture(&box).toImage();
        EXPECT_EQ(pic.size(), QSize(20, 20));
        // Inner pixels match the screen under them, on both sides of the edge.
        EXPECT_EQ(QColor(pic.pixel(frame + 1, 10)), QColor(Qt::red)) << frame;
        EXPECT_EQ(QColor(pic.pixel(9, 10)), QColor(Qt::red)) << frame;
        EXPECT_EQ(QColor(pic.pixel(10, 10)), QColor(Qt::blue)) << frame;
        EXPECT_EQ(QColor(pic.pixel(19 - frame - 1, 10)), QColor(Qt::blue)) << frame;
    }
    // The two boxes above raised no message; a null box must raise exactly one, titled after the
    // routine.
    EXPECT_TRUE(test::Boxes().boxes.empty());
    PaintBKPicture(nullptr, nullptr);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlPicEffect_PaintBKPicture"));
    // Cleared so the recorded box does not leak into later tests.
    test::Boxes().clear();
}

// The screen's stored picture is green up to x 49 and yellow from x 50, so a box at x 40 sees
// green at its pixel 9 and yellow at pixel 10.
TEST(BkPictureTest, BoxFromTheContainersPictureOrColour)
{
    QWidget screen;
    screen.resize(100, 100);
    QPixmap pic(100, 100);
    pic.fill(Qt::green);
    {
        // The painter lives in its own scope so it has finished drawing on the pixmap before the
        // pixmap is handed to SetBoxPicture.
        QPainter p(&pic);
        p.fillRect(50, 0, 50, 100, Qt::yellow);
    }
    SetBoxPicture(&screen, pic);
    QWidget box(&screen);
    box.setGeometry(40, 10, 20, 20);
    PaintBKPicture2(&screen, &box);
    const QImage got = BoxPicture(&box).toImage();
    EXPECT_EQ(QColor(got.pixel(9, 5)), QColor(Qt::green));
    EXPECT_EQ(QColor(got.pixel(10, 5)), QColor(Qt::yellow));

    // A container with no stored picture gives the box no picture, only its Window palette colour.
    QWidget plain;
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, Qt::cyan);
    plain.setPalette(pal);
    QWidget box2(&plain);
    PaintBKPicture2(&plain, &box2);
    EXPECT_TRUE(BoxPicture(&box2).isNull());
    EXPECT_EQ(BoxBackColor(&box2), QColor(Qt::cyan));
}

TEST(BkPictureTest, SetBackgroundByColourAndFile)
{
    QTemporaryDir dir;
    QWidget target;
    target.resize(64, 48);
    // Colour strings are decimal numbers with red in the low byte: 255 is red, and 16711680
    // (0xFF0000) is blue.
    SetBackground(&target, 0, QStringLiteral("255"));
    EXPECT_EQ(QColor(pixelOf(&target, 5, 5)), QColor(255, 0, 0));
    SetBackground(&target, 0, QStringLiteral("16711680abc")); // leading number: blue
    EXPECT_EQ(QColor(pixelOf(&target, 5, 5)), QColor(0, 0, 255));

    // A missing file, or another mode, leaves the background as it was.
    SetBackground(&target, 1, dir.path() + QStringLiteral("/none.jpg"));
    // Mode 7 is neither colour (0) nor file (1), so this call changes nothing, just as the missing
    // file does.
    SetBackground(&target, 7, QStringLiteral("255"));
    EXPECT_EQ(QColor(pixelOf(&target, 5, 5)), QColor(0, 0, 255));

    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString file = dir.path() + QStringLiteral("/bk.png");
    ASSERT_TRUE(img.save(file));
    // The 8 x 8 picture is scaled to the target's 64 x 48 size, so even pixel (60, 40), outside
    // the source picture, shows green.
    SetBackground(&target, 1, file);
    EXPECT_EQ(BoxPicture(&target).size(), QSize(64, 48));
    EXPECT_EQ(QColor(pixelOf(&target, 60, 40)), QColor(Qt::green));
}

// The flag chooses the source: false reads the colour number (65280 is 0x00FF00, green), while
// true loads the named file from gSysPath.VotePic. The global is pointed at a temporary folder and
// restored afterwards.
TEST(BkPictureTest, TemplateBackgroundFromColourOrVotePicture)
{
    QTemporaryDir dir;
    const QString saved = gSysPath.VotePic;
    gSysPath.VotePic = dir.path() + QStringLiteral("/VotePic/");
    ASSERT_TRUE(QDir().mkpath(gSysPath.VotePic));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    ASSERT_TRUE(img.save(gSysPath.VotePic + QStringLiteral("bk.png")));

    QWidget target;
    target.resize(40, 30);
    LoadBackPicture(&target, false, QStringLiteral("65280"), QStringLiteral("bk.png"));
    EXPECT_EQ(QColor(pixelOf(&target, 5, 5)), QColor(0, 255, 0));
    LoadBackPicture(&target, true, QStringLiteral("65280"), QStringLiteral("bk.png"));
    EXPECT_EQ(QColor(pixelOf(&target, 5, 5)), QColor(Qt::yellow));
    gSysPath.VotePic = saved;
}

// With equal sizes the target gets the very same pixmap (equal cacheKey) rather than a scaled
// copy; once the sizes differ it gets a copy scaled to the target.
TEST(BkPictureTest, StretchKeepsSameSizePictureUnscaled)
{
    QWidget source;
    QWidget target;
    source.resize(30, 20);
    target.resize(30, 20);
    QPixmap pic(30, 20);
    pic.fill(Qt::magenta);
    SetBoxPicture(&source, pic);
    StretchBackPicture(&target, &source);
    EXPECT_EQ(BoxPicture(&target).cacheKey(), pic.cacheKey());
    target.resize(60, 40);
    StretchBackPicture(&target, &source);
    EXPECT_EQ(BoxPicture(&target).size(), QSize(60, 40));

    QWidget copy;
    copy.resize(15, 10);
    // StretchCopyPicture scales the source picture down to the copy's own 15 x 10 size.
    StretchCopyPicture(&source, &copy);
    EXPECT_EQ(BoxPicture(&copy).size(), QSize(15, 10));
    EXPECT_EQ(QColor(BoxPicture(&copy).toImage().pixel(7, 5)), QColor(Qt::magenta));
}

TEST(BkPictureTest, LoadPictureToControl)
{
    QTemporaryDir dir;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString file = dir.path() + QStringLiteral("/p.bmp");
    ASSERT_TRUE(img.save(file));
    // A file with a picture extension but text content, to tell an unreadable picture from a
    // missing file.
    const QString broken = dir.path() + QStringLiteral("/broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString missing = dir.path() + QStringLiteral("/missing.bmp");

    QLabel label;
    EXPECT_TRUE(LoadPictureToCtl(file, &label, false));
    EXPECT_EQ(label.pixmap().size(), QSize(4, 4));
    // Missing without blank: false, the old picture stays.
    EXPECT_FALSE(LoadPictureToCtl(missing, &label, false));
    EXPECT_FALSE(label.pixmap().isNull());
    // Blanking applies only to a missing file: an unreadable one still fails and leaves the old
    // picture in place.
    EXPECT_FALSE(LoadPictureToCtl(broken, &label, true));
    EXPECT_FALSE(label.pixmap().isNull());
    // Missing with blank: the picture is emptied.
    EXPECT_TRUE(LoadPictureToCtl(missing, &label, true));
    EXPECT_TRUE(label.pixmap().isNull());

    // A picture smaller than its control is drawn once from the top-left
    // corner; the rest keeps the control's colour, also after a resize.
    QWidget plain;
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    plain.setPalette(pal);
    plain.resize(10, 10);
    // The picture is stored at its own 4 x 4 size, not stretched to the control.
    EXPECT_TRUE(LoadPictureToCtl(file, &plain, false));
    EXPECT_EQ(BoxPicture(&plain).size(), QSize(4, 4));
    plain.resize(30, 20);
    QImage shown = plain.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(3, 3), QColor(Qt::red));
    // Points just right of and just below the 4 x 4 picture, and the far corner after the resize,
    // all show the palette colour.
    for (const QPoint at : {QPoint(4, 0), QPoint(0, 4), QPoint(5, 5), QPoint(9, 1), QPoint(29, 19)})
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::blue)) << at.x() << "," << at.y();
    // Cleared, the colour shows everywhere.
    EXPECT_TRUE(LoadPictureToCtl(missing, &plain, true));
    EXPECT_TRUE(BoxPicture(&plain).isNull());
    EXPECT_EQ(plain.grab().toImage().pixelColor(1, 1), QColor(Qt::blue));

    // A label shows it from its top-left corner as well, at its own size.
    QLabel tall;
    tall.resize(40, 40);
    EXPECT_TRUE(LoadPictureToCtl(file, &tall, false));
    shown = tall.grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::red));
    // Non-red pixels at 20 show that the label neither scales nor tiles the picture.
    EXPECT_NE(shown.pixelColor(1, 20), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(20, 1), QColor(Qt::red));
}

// Without a file name the capture only fills the box, which takes the form's 80 x 40 size; the
// empty folder shows that nothing was written.
TEST(BkPictureTest, CaptureFormSavesOnlyWithAFileName)
{
    QTemporaryDir dir;
    Halves form;
    form.resize(80, 40);
    QWidget box;
    EXPECT_TRUE(CaptureFormPicture(&form, &box, QString()));
    EXPECT_EQ(box.size(), QSize(80, 40));
    EXPECT_EQ(QColor(BoxPicture(&box).toImage().pixel(70, 20)), QColor(Qt::blue));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString file = dir.path() + QStringLiteral("/cap.bmp");
    EXPECT_TRUE(CaptureFormPicture(&form, &box, file));
    QImage saved(file, "BMP");
    EXPECT_EQ(saved.size(), QSize(80, 40));
    EXPECT_EQ(QColor(saved.pixel(10, 10)), QColor(Qt::red));
    // A path inside a folder that does not exist cannot be saved, so the capture reports failure.
    EXPECT_FALSE(CaptureFormPicture(&form, &box, dir.path() + QStringLiteral("/no/such/dir/x.bmp")));
}

} // namespace
} // namespace vt
