/*
 * Tests SavePicToFile, whose file extension picks the encoder and whose quality, depth and
 * compression arguments tune it. Also tests DrawRtfToObject, which draws a QTextDocument into an
 * image at a rectangle measured in twips. Sample and Detailed make the input pictures. Ink finds
 * the bounding box of everything not white, and the drawing test uses it to check position,
 * wrapping and clipping. The save tests write into a QTemporaryDir and read the files back, so
 * they check what lands on disk, not just the returned flag.
 */
#include "core/PicFile.h"

#include "core/rtf/Rtf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vt;

namespace
{

// A picture with few colours, so every format must give it back exactly
// (JPEG aside).
QImage Sample(int w = 64, int h = 48)
{
    // With the defaults 64 by 48, red covers 0..31 by 0..23 and blue covers 32..63 by 24..47. The
    // green bar, 32 by 6 from 16, 12, is drawn last, over both. RGB32 matches the format that
    // read-back pictures are converted to before comparing.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
    p.fillRect(w / 2, h / 2, w / 2, h / 2, QColor(0, 0, 255));
    p.fillRect(w / 4, h / 4, w / 2, h / 8, QColor(0, 128, 0));
    return img;
}

// A picture with detail, whose encoded size tells quality and compression apart.
QImage Detailed()
{
    QImage img(160, 120, QImage::Format_RGB32);
    // Each channel follows its own formula, so neighbouring pixels differ and the picture resists
    // compression; at x 3, y 5 the pixel is red 36, green 15, blue 12.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) * 2 % 256));
    return img;
}

// Unites a one-pixel rectangle for each non-white pixel, so an all-white image gives a null QRect,
// which the drawing test reads as nothing drawn.
QRect Ink(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != Qt::white)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(SavePicToFile, ExtensionChoosesTheFormat)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* format; // nullptr: nothing may be written
    };
    // Only jpg, png, gif, tiff and bmp are taken, in any letter case. The saver must refuse jpeg,
    // tif, no extension, a bare trailing dot, another extension, and a dot that sits only in a
    // folder name, and it must write nothing for them.
    const Case cases[] = {
        {"a.jpg", "jpeg"}, {"b.JPG", "jpeg"}, {"c.png", "png"},    {"d.PNG", "png"},
        {"e.gif", "gif"},  {"f.Gif", "gif"},  {"g.tiff", "tiff"},  {"h.TIFF", "tiff"},
        {"i.bmp", "bmp"},  {"j.BMP", "bmp"},  {"k.jpeg", nullptr}, {"l.tif", nullptr},
        {"m", nullptr},    {"n.", nullptr},   {"o.webp", nullptr}, {"p.v1/q", nullptr},
    };
    const QImage img = Sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The trailing arguments are quality, colour depth and compression, in that order, as the
        // next test shows.
        const bool ok = SavePicToFile(img, path, 90, 24, 6);
        if (!c.format) {
            EXPECT_FALSE(ok) << "an extension outside the list is reported";
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        ASSERT_TRUE(ok);
        QImageReader reader(path);
        // Reading the format from the bytes rather than the name proves that the extension chose
        // the encoder.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), img.size());
        if (QByteArray(c.format) != "jpeg") {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img)
                << "lossless formats give the picture back";
        }
    }
    // Ten cases have a format, so any extra entry would be a leftover file or a file written for a
    // refused name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 10) << "no temporary files left behind";
}

TEST(SavePicToFile, QualityCompressionAndDepth)
{
    QTemporaryDir dir;
    const QImage img = Detailed();
    auto size = [&](const QString& name) { return QFileInfo(dir.filePath(name)).size(); };

    ASSERT_TRUE(SavePicToFile(img, dir.filePath("low.jpg"), 10));
    ASSERT_TRUE(SavePicToFile(img, dir.filePath("high.jpg"), 95));
    // Quality 10 must yield less than half the bytes of quality 95 for the detailed picture.
    EXPECT_LT(size("low.jpg") * 2, size("high.jpg")) << "the JPEG quality is applied";
    ASSERT_TRUE(SavePicToFile(img, dir.filePath("over.jpg"), 255)) << "a quality above 100 is taken as 100";

    // quality, depth and compression mean nothing to PNG and GIF
    ASSERT_TRUE(SavePicToFile(img, dir.filePath("a.png"), 10, 1, 2));
    ASSERT_TRUE(SavePicToFile(img, dir.filePath("b.png"), 95, 32, 6));
    EXPECT_EQ(size("a.png"), size("b.png"));
    EXPECT_EQ(QImage(dir.filePath("a.png")).convertToFormat(QImage::Format_RGB32), img);

    // Large flat areas compress well under LZW, so a four-to-one gap separates compression 2 from
    // compression 6.
    const QImage flat = Sample(400, 300);
    ASSERT_TRUE(SavePicToFile(flat, dir.filePath("lzw.tiff"), 90, 24, 2));
    ASSERT_TRUE(SavePicToFile(flat, dir.filePath("none.tiff"), 90, 24, 6));
    EXPECT_LT(size("lzw.tiff") * 4, size("none.tiff")) << "compression 2 is LZW, 6 none";
    EXPECT_FALSE(QImage(dir.filePath("none.tiff")).hasAlphaChannel()) << "24-bit colour depth";
    // Half-transparent pixels give the 32-bit case something to keep: the alpha channel must
    // survive a save at depth 32.
    QImage alpha(8, 8, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 128));
    ASSERT_TRUE(SavePicToFile(alpha, dir.filePath("deep.tiff"), 90, 32, 6));
    EXPECT_TRUE(QImage(dir.filePath("deep.tiff")).hasAlphaChannel()) << "32-bit colour depth";
    ASSERT_TRUE(SavePicToFile(flat, dir.filePath("mono.tiff"), 90, 1, 6));
    EXPECT_EQ(QImage(dir.filePath("mono.tiff")).depth(), 1);

    // a picture of many colours still makes a GIF of the right size
    ASSERT_TRUE(SavePicToFile(img, dir.filePath("many.gif"), 90));
    EXPECT_EQ(QImage(dir.filePath("many.gif")).size(), img.size());
}

TEST(SavePicToFile, FailedWritesAreReportedAndLeaveOldFiles)
{
    QTemporaryDir dir;
    EXPECT_FALSE(SavePicToFile(Sample(), dir.filePath("no/such/folder/x.png"), 90));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no/such/folder/x.png")));

    const QString path = dir.filePath("keep.bmp");
    ASSERT_TRUE(SavePicToFile(Sample(), path, 90));
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(SavePicToFile(QImage(), path, 90)) << "an empty picture is no picture";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // GIF stores the width in 16 bits, so 70000 pixels cannot be written and no file may appear.
    EXPECT_FALSE(SavePicToFile(QImage(70000, 1, QImage::Format_RGB32), dir.filePath("wide.gif"), 90))
        << "too wide for a GIF";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("wide.gif")));
}

TEST(DrawRtfToObject, DrawsAtTheRectangleWrappedAndCut)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::ReadRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 "
                                        "one two three four five six seven eight nine ten\\par}"),
                             &doc));
    const QString before = rtf::WriteRtf(doc);

    auto render = [&](int x, int y, int w, int h) {
        QImage img(400, 300, QImage::Format_RGB32);
        // 3780 dots per metre is 96 dots per inch, so one pixel is 15 twips: 1500 twips give 100
        // pixels and 750 give 50.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        img.fill(Qt::white);
        DrawRtfToObject(doc, img, x, y, w, h);
        return img;
    };

    // at 0, 0 on a screen surface the text starts at the top left corner,
    // wrapped to the width (1500 twips = 100 pixels)
    const QRect atOrigin = Ink(render(0, 0, 1500, 4500));
    ASSERT_FALSE(atOrigin.isNull());
    EXPECT_LE(atOrigin.left(), 3);
    EXPECT_LE(atOrigin.top(), 6);
    EXPECT_LE(atOrigin.right(), 100);
    EXPECT_GT(atOrigin.height(), 60) << "several lines";

    const QRect moved = Ink(render(1500, 750, 1500, 4500));
    EXPECT_EQ(moved.topLeft(), atOrigin.topLeft() + QPoint(100, 50));

    // a rectangle one line high shows the first line only, whole
    const QRect oneLine = Ink(render(0, 0, 1500, 330));
    EXPECT_LT(oneLine.height(), 20);
    EXPECT_TRUE(Ink(render(0, 0, 1500, 100)).isNull()) << "no line fits: nothing is drawn";

    EXPECT_EQ(rtf::WriteRtf(doc), before) << "the document itself is not changed";
}
