/*
 * Tests drawing and layout routines by printing into a PicBox and measuring where its image got
 * ink. Prepare gives every test the same box: black 10-point text on white, sized in pixels. The
 * Ink helpers return the bounding rectangle of the pixels a colour test picks, and LineHeight
 * gives the rounded line spacing that most vertical tolerances build on. Tests that expect an
 * information box clear test::Boxes first, so a count of zero or one means what that test caused.
 */
#include "common/TestSupport.h"
#include "core/mdlPicEffect.h"
#include "core/widgets/TextElement.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vt;

namespace
{

// Colours are qint32 with red in the low byte: the CopyTextStyle test expects kRed, 0x0000FF, to
// show as QColor(255, 0, 0).
constexpr qint32 kBlack = 0;
constexpr qint32 kRed = 0x0000FF;
constexpr qint32 kWhite = 0xFFFFFF;

// A box of w x h pixels, black text on white in a font every test machine has.
void Prepare(PicBox& box, int w, int h)
{
    // move takes twips; the TextElement test shows 1500 twips giving 100 pixels, so a 300-pixel
    // box is moved as 4500 twips.
    box.move(0, 0, w * kTwipsPerPixel, h * kTwipsPerPixel);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10);
    box.setFont(f);
    box.setForeColor(kBlack);
    box.setBackColor(kWhite);
}

// The bounding rectangle of the pixels of one colour family: pred picks them.
template <typename Pred> QRect Ink(const QImage& img, Pred pred)
{
    // A default QRect is null, and uniting it with each matching pixel grows it; tests check
    // isNull() to mean "no such pixel at all".
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixelColor(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}
QRect Ink(const QImage& img)
{
    // Anything not pure white counts, so anti-aliased edges and shadows widen the rectangle too.
    return Ink(img, [](const QColor& c) { return c != Qt::white; });
}
QRect RedInk(const QImage& img)
{
    // Loose bounds take in the anti-aliased edge pixels of red ink as well as pure red.
    return Ink(img, [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; });
}
QRect DarkInk(const QImage& img)
{
    return Ink(img, [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; });
}

int LineHeight(const PicBox& box)
{
    // Measured against the box's own image so its resolution applies, then rounded by Nearest to
    // whole pixels.
    return static_cast<int>(Nearest(QFontMetricsF(box.font(), &box.image()).lineSpacing()));
}

} // namespace

// The 300 x 200 box has its centre at (150, 100); each case prints the same two-line block with
// one placement code and checks the ink rectangle.
TEST(PrintTxt, PlacementCodesPutTheBlockWhereTheyName)
{
    PicBox box;
    Prepare(box, 300, 200);
    const QString text = QStringLiteral("HH\r\nHHHH");
    struct Case {
        qint32 align;
        qint16 x;
        const char* what;
        std::function<void(const QRect&, int h)> check;
    };
    const Case cases[] = {
        {TxtAlignAt, 10, "from column 10, centred vertically",
         [](const QRect& r, int h) {
             // Column x = 10 is expected to put the ink's left edge near pixel 11, within 2.
             EXPECT_NEAR(r.left(), 11, 2);
             // The ink of capital H's spans less than the full lines, so the vertical tolerance is
             // half a line plus 2 pixels.
             EXPECT_NEAR(r.center().y(), 100, h / 2 + 2);
         }},
        {TxtAlignAt, -1, "centred both ways",
         [](const QRect& r, int h) {
             EXPECT_NEAR(r.center().x(), 150, 2);
             EXPECT_NEAR(r.center().y(), 100, h / 2 + 2);
         }},
        {TxtAlignTop, -1, "centred at the top",
         [](const QRect& r, int h) {
             EXPECT_NEAR(r.center().x(), 150, 2);
             EXPECT_LT(r.top(), h / 2);
         }},
        {TxtAlignBottom, -1, "centred at the bottom (the gap pushes line 2 past it)",
         [](const QRect& r, int h) {
             EXPECT_NEAR(r.center().x(), 150, 2);
             EXPECT_GT(r.bottom(), 200 - h);
         }},
        {TxtAlignLeft, -1, "left edge", [](const QRect& r, int) { EXPECT_LE(r.left(), 2); }},
        {TxtAlignRight, -1, "right edge", [](const QRect& r, int) { EXPECT_GE(r.right(), 296); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arguments as these tests use them: text, shadow colour (-1 for none), placement code, x,
        // y, shadow dx and dy, whether to clear first, and the gap in pixels between lines.
        PrintTxt(box, text, -1, c.align, c.x, -1, 2, 2, true, 5);
        c.check(Ink(box.image()), LineHeight(box));
        // The text is stored in the tag with its CRLF pairs, not split into lines.
        EXPECT_EQ(box.tag(), text) << "the tag holds the text unchanged, line ends included";
    }
}

TEST(PrintTxt, LineEndsGapsAndShadow)
{
    PicBox box;
    Prepare(box, 300, 200);
    const int h = LineHeight(box);

    // a final line end adds an empty line to the vertical centring
    PrintTxt(box, QStringLiteral("H\r\nH"));
    const QRect two = Ink(box.image());
    PrintTxt(box, QStringLiteral("H\r\nH\r\n"));
    const QRect three = Ink(box.image());
    EXPECT_NEAR(two.top() - three.top(), h / 2.0, 1.0);
    PrintTxt(box, QStringLiteral("H\nH\rH"));
    // Three lines against two: the default call adds one line height plus a gap of 5, so 5 is the
    // default gap.
    EXPECT_NEAR(Ink(box.image()).height() - two.height(), h + 5, 1) << "lone LF and lone CR end lines too";

    // bottom placement: the gap moves the third line 10 pixels past its
    // place (only that line has ink here)
    PrintTxt(box, QStringLiteral("\r\n\r\nH"), -1, TxtAlignBottom, -1, -1, 2, 2, true, 0);
    const QRect flush = Ink(box.image());
    // With no gap the last line's ink bottom sits at row 199 less the part of the line below the
    // ascent.
    EXPECT_NEAR(flush.bottom(), 199 - (h - QFontMetricsF(box.font(), &box.image()).ascent()), 2);
    PrintTxt(box, QStringLiteral("\r\n\r\nH"), -1, TxtAlignBottom, -1, -1, 2, 2, true, 5);
    EXPECT_EQ(Ink(box.image()).top() - flush.top(), 10);

    // no shadow: one print per line
    PrintTxt(box, QStringLiteral("HHH"), -1);
    EXPECT_TRUE(RedInk(box.image()).isNull());
    const QRect plain = DarkInk(box.image());
    // a shadow is printed first, dx to the left of and dy above the line
    PrintTxt(box, QStringLiteral("HHH"), kRed, TxtAlignAt, -1, -1, 3, 4);
    const QRect shadow = RedInk(box.image());
    ASSERT_FALSE(shadow.isNull());
    EXPECT_NEAR(shadow.left(), plain.left() - 3, 1);
    EXPECT_NEAR(shadow.top(), plain.top() - 4, 1);
    // The dark rectangle equals the unshadowed one, so the text goes on top of the shadow at its
    // usual place.
    EXPECT_EQ(DarkInk(box.image()), plain) << "the text itself is printed over the shadow in the fore colour";
    // Printing the shadow must not leave the box's fore colour at the shadow colour.
    EXPECT_EQ(box.foreColor(), kBlack);
}

TEST(PrintTxt, EmptyTextAndClearing)
{
    PicBox box;
    Prepare(box, 100, 50);
    PrintTxt(box, QStringLiteral("HH"));
    const QImage printed = box.image();

    // Placement 0, clear false and an empty text: both image and tag must stay as printed before.
    PrintTxt(box, QString(), -1, 0, -1, -1, 2, 2, false, 5);
    EXPECT_EQ(box.image(), printed) << "without clear an empty text changes nothing";
    EXPECT_EQ(box.tag(), QStringLiteral("HH"));

    // The default call clears, which erases to white here and empties the tag.
    PrintTxt(box, QString());
    EXPECT_TRUE(Ink(box.image()).isNull()) << "clear erases to the back colour";
    EXPECT_EQ(box.tag(), QString());

    PrintTxt(box, QStringLiteral("a"), -1, 0, -1, -1, 2, 2, false, 5);
    // Without clearing, the tag is still replaced, not appended to.
    PrintTxt(box, QStringLiteral("b"), -1, 0, 0, 0, 2, 2, false, 5);
    EXPECT_EQ(box.tag(), QStringLiteral("b")) << "each print keeps its own text";
}

TEST(PrintTxt, PixelOverflowStopsWithAnInformationBox)
{
    test::Boxes().clear();
    PicBox box;
    Prepare(box, 100, 50);
    box.setTag(QStringLiteral("old"));
    // so many lines that their total height leaves the 16-bit range
    PrintTxt(box, QString(4000, QLatin1Char('\n')));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlPicEffect_PrintTxt"));
    EXPECT_EQ(test::Boxes().boxes[0].style & vbInformation, vbInformation);
    // The empty tag shows the clear ran before the overflow was found.
    EXPECT_EQ(box.tag(), QString()) << "cleared before the failure and left so";
    EXPECT_EQ(box.foreColor(), kBlack);
}

// Eleven comma fields: left, top, width, height in twips, font name, point size, bold, italic,
// fore, back and a trailing text returned on applying.
TEST(PicLayoutPar, WritesAndAppliesTheElevenFields)
{
    PicBox box;
    box.move(1500, 750, 3000, 600);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(12);
    f.setBold(true);
    box.setFont(f);
    box.setForeColor(255);
    box.setBackColor(-2147483633); // a system colour stays as it is stored
    // Writing with scale 2 doubles each: 1500 becomes 3000, 600 becomes 1200, and the 12-point
    // font becomes 24.
    EXPECT_EQ(PicLayoutPar(box, true, QStringLiteral("3"), 2, 2, false),
              QStringLiteral("3000,1500,6000,1200,宋体,24,1,0,255,-2147483633,3"));
    // With factors 2 and 3 the font takes the smaller, 12 x 2 = 24, not 36.
    EXPECT_EQ(PicLayoutPar(box, true, QStringLiteral("x"), 2, 3, false).section(QLatin1Char(','), 5, 5),
              QStringLiteral("24"))
        << "writing scales the font by the smaller factor";

    PicBox target;
    // Applying at 0.5 halves the geometry to 1500,750,3000,600 and the font 24 to 12, and returns
    // the eleventh field.
    EXPECT_EQ(PicLayoutPar(target, false, QStringLiteral("3000,1500,6000,1200,Arial,24,1,0,255,16777215,3"),
                           0.5f, 0.5f, true),
              QStringLiteral("3"));
    EXPECT_EQ(QRect(target.left(), target.top(), target.width(), target.height()),
              QRect(1500, 750, 3000, 600));
    EXPECT_EQ(target.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(target.font().pointSizeF(), 12);
    EXPECT_TRUE(target.font().bold());
    EXPECT_FALSE(target.font().italic());
    EXPECT_EQ(target.foreColor(), 255);
    EXPECT_EQ(target.backColor(), 16777215);
    // 3000 twips wide gives 200 pixels, the same scale as the widget test.
    EXPECT_EQ(target.scaleWidth(), 200) << "the drawing surface follows the size";
}

TEST(PicLayoutPar, ApplyingBadFields)
{
    struct Case {
        const char* text;
        const char* result;
        QRect geometry;
        double points;
        bool bold;
        bool italic;
        qint32 fore;
        qint32 back;
    };
    const QRect start(10, 20, 30, 40);
    // Start values the box keeps when a field does not apply: the geometry start, the default
    // 9-point size, colours 7 and 8.
    const Case cases[] = {
        {"1,2,3,4,Arial,24,1,0,255,0", "", start, 9, false, false, 7, 8},     // ten fields
        {"1,2,3,4,Arial,24,1,0,255,0,x,y", "", start, 9, false, false, 7, 8}, // twelve
        {"1,2,3,4,Arial,20,01,true,,abc,t", "t", QRect(1, 2, 3, 4), 20, false, false, 0, 0},
        {"a,2,b,4,Arial,big,1, 1,12px,3e2,t", "t", QRect(0, 2, 0, 4), 9, true, false, 12, 300},
        {"1,2,3,4,Arial,0,0,1,99999999999,-5,t", "t", QRect(1, 2, 3, 4), 9, false, true, 7, -5},
        {"2.5,3.5,-2.5,0.5,Arial,10.5,1,1,1.5,2.5,", "", QRect(2, 4, -2, 0), 10, true, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PicBox box;
        box.move(start.x(), start.y(), start.width(), start.height());
        box.setForeColor(7);
        box.setBackColor(8);
        EXPECT_EQ(PicLayoutPar(box, false, QString::fromUtf8(c.text), 1, 1, true),
                  QString::fromUtf8(c.result));
        EXPECT_EQ(QRect(box.left(), box.top(), box.width(), box.height()), c.geometry);
        EXPECT_EQ(box.font().pointSizeF(), c.points);
        EXPECT_EQ(box.font().bold(), c.bold);
        EXPECT_EQ(box.font().italic(), c.italic);
        EXPECT_EQ(box.foreColor(), c.fore);
        EXPECT_EQ(box.backColor(), c.back);
    }
}

TEST(PicLayoutPar, DesignCanvasScaledToScreensKeepsProportions)
{
    const QString design = QStringLiteral("1500,2250,9000,1800,宋体,24,1,0,255,16777215,0");
    struct Screen {
        int w, h;
        double fontPoints;
    };
    for (const Screen s : {Screen{1024, 768, 24}, Screen{1920, 1080, 45}, Screen{1280, 1024, 32}}) {
        SCOPED_TRACE(s.w);
        QWidget screen;
        screen.resize(s.w, s.h);
        TextElement element(&screen);
        // Each factor is the screen's size in twips over the design canvas's, the same for
        // position and size.
        const float sx = float(s.w * kTwipsPerPixel) / kDesignWidthTwips;
        const float sy = float(s.h * kTwipsPerPixel) / kDesignHeightTwips;
        EXPECT_EQ(PicLayoutPar(element.box(), false, design, sx, sy, true), QStringLiteral("0"));

        // the box takes the same share of the screen as of the canvas
        const PicBox& b = element.box();
        EXPECT_NEAR(double(b.left()) / (s.w * kTwipsPerPixel), 1500.0 / kDesignWidthTwips, 1e-3);
        EXPECT_NEAR(double(b.top()) / (s.h * kTwipsPerPixel), 2250.0 / kDesignHeightTwips, 1e-3);
        EXPECT_NEAR(double(b.width()) / (s.w * kTwipsPerPixel), 9000.0 / kDesignWidthTwips, 1e-3);
        EXPECT_NEAR(double(b.height()) / (s.h * kTwipsPerPixel), 1800.0 / kDesignHeightTwips, 1e-3);
        EXPECT_NEAR(double(element.width()) / s.w, 9000.0 / kDesignWidthTwips, 2.0 / s.w);
        EXPECT_NEAR(double(element.height()) / s.h, 1800.0 / kDesignHeightTwips, 2.0 / s.h);
        EXPECT_NEAR(element.x(), s.w * 1500.0 / kDesignWidthTwips, 1);
        // fonts follow the larger ratio, so a wide screen does not shrink them
        EXPECT_EQ(b.font().pointSizeF(), s.fontPoints);

        // and written back for the canvas it is the design again
        EXPECT_EQ(PicLayoutPar(element.box(), true, QStringLiteral("0"), float(kDesignWidthTwips) / (s.w * 15),
                               float(kDesignHeightTwips) / (s.h * 15), false),
                  design);
    }
}

// The 430-pixel box leaves W = 400 between 15-pixel margins; the widest texts, 4 and 12
// characters, split it 100 : 300.
TEST(PrintAryTable, ColumnsShareTheWidthByTheirWidestText)
{
    test::Boxes().clear();
    PicBox box;
    Prepare(box, 430, 130);
    PrintAryTable(
        box, {{QStringLiteral("abcd"), QStringLiteral("abcdefghijkl")}, {QStringLiteral("x"), QString()}});
    // The tag holds the first row only, each cell followed by two spaces.
    EXPECT_EQ(box.tag(), QStringLiteral("abcd  abcdefghijkl  "));
    // W = 400 splits 100 : 300; the columns start at 15 and 115 and centre their cells
    const QRect left = Ink(box.image().copy(0, 0, 115, 50));
    const QRect right = Ink(box.image().copy(115, 0, 315, 50));
    EXPECT_NEAR(left.center().x(), 15 + 50, 2);
    EXPECT_NEAR(115 + right.center().x(), 115 + 150, 2);
    // row 1 starts at rowH = 100 / 2
    const QRect second = Ink(box.image().copy(0, 50, 430, 80));
    // "x" is centred in the left column, at 15 + 100 / 2 = 65.
    EXPECT_NEAR(second.center().x(), 65, 3);
    EXPECT_LT(second.top(), 8);
    // the back colour's shadow vanishes on the plain back colour: the ink is the fore colour's
    EXPECT_FALSE(DarkInk(box.image()).isNull());
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST(PrintAryTable, CellsCastAShadowTwoPixelsDownRightAndNoRing)
{
    // Over a picture the back colour shows: the shadow copies lie at (1, 1)
    // and (2, 2) from the text, nothing above or left of it.
    const QStringList texts = {QStringLiteral("H"), QStringLiteral("表决"), QStringLiteral("A\r\nW")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        PicBox box;
        Prepare(box, 230, 130);
        QFont f = box.font();
        f.setPointSizeF(28);
        f.setStyleStrategy(QFont::NoAntialias);
        box.setFont(f);
        box.setBackColor(kRed);
        // A white picture under the box shows where the red back colour is drawn as the shadow.
        QImage under(box.scaleWidth(), box.scaleHeight(), QImage::Format_RGB32);
        under.fill(Qt::white);
        box.setPicture(under);
        PrintAryTable(box, {{text}});
        const QRect dark = DarkInk(box.image());
        const QRect red = RedInk(box.image());
        ASSERT_FALSE(dark.isNull());
        ASSERT_FALSE(red.isNull());
        EXPECT_GE(red.left(), dark.left() + 1);
        EXPECT_GE(red.top(), dark.top() + 1);
        // Right and bottom edges exactly 2 pixels past the text, and left and top at least 1 past,
        // mean copies at (1, 1) and (2, 2) only.
        EXPECT_EQ(red.right(), dark.right() + 2);
        EXPECT_EQ(red.bottom(), dark.bottom() + 2);
    }
}

TEST(PrintAryTable, EmptyTablesBadTextsAndOverflow)
{
    test::Boxes().clear();
    PicBox box;
    Prepare(box, 430, 130);
    PrintTxt(box, QStringLiteral("old"));
    const QImage printed = box.image();

    PrintTableText(box, QStringLiteral("no table here"));
    EXPECT_EQ(box.image(), printed) << "an unreadable text leaves even the drawing";
    EXPECT_EQ(box.tag(), QStringLiteral("old"));

    // "1,1" gives rows and columns 0 to 1, a 2 x 2 table, with "||" between rows and "//" between
    // cells.
    PrintTableText(box, QStringLiteral("1,1>>//||//"));
    EXPECT_TRUE(Ink(box.image()).isNull()) << "all cells empty: erased, nothing drawn";
    EXPECT_EQ(box.tag(), QStringLiteral("old")) << "and the tag kept";

    // "/\" stands for a literal "/" inside a cell, so the first cell reads "a/b".
    PrintTableText(box, QStringLiteral("0,1>>a/\\b//c"));
    EXPECT_EQ(box.tag(), QStringLiteral("a/b  c  ")) << "escaped delimiters inside a cell";
    PrintTableText(box, QStringLiteral("1,1>>a//b||c//d//e"));
    // The second row has three cells against two columns, so only row 0 is filled.
    EXPECT_EQ(box.tag(), QStringLiteral("a  b  ")) << "a row of the wrong size stays empty";

    EXPECT_TRUE(test::Boxes().boxes.empty());
    PrintAryTable(box, {{QString(100, QLatin1Char('w'))}});
    // 100 characters at 400 pixels each is 40000, past 32767.
    ASSERT_EQ(test::Boxes().boxes.size(), 1u) << "100 bytes x 400 pixels leaves 16 bits";
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("PrintAryTable"));

    PrintTableText(box, QStringLiteral("2>>a||b||c"));
    ASSERT_EQ(test::Boxes().boxes.size(), 2u) << "a one-dimensional array is no table";
    EXPECT_EQ(test::Boxes().boxes[1].title, QStringLiteral("PrintAryTable"));
}

TEST(TextElement, CopyTextStyleBothWays)
{
    TextElement element;
    PicBox& box = element.box();
    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(20);
    f.setItalic(true);
    box.setFont(f);
    box.setForeColor(kRed);
    box.setTag(QStringLiteral("第一行\r\n第二行"));

    QPlainTextEdit edit;
    // Arguments as used: back colour, whether the copy goes from box to editor, and on the way
    // back whether to take the text as typed rather than as shown.
    CopyTextStyle(box, &edit, 0x00FF00, true, false);
    EXPECT_EQ(edit.font().family(), QStringLiteral("黑体"));
    EXPECT_EQ(edit.font().pointSizeF(), 20);
    EXPECT_TRUE(edit.font().italic());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0, 255, 0));
    // The box's CRLF line ends become single LFs in the editor.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("第一行\n第二行"));

    // back from a narrow editor: as typed, or as shown with its soft breaks
    edit.setPlainText(QStringLiteral("alpha beta gamma delta\nend"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSize(10);
    edit.setFont(small);
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // 90 pixels forces wrapping; showing the editor and processing events lets it lay out before
    // its shown lines are read.
    edit.resize(90, 200);
    edit.show();
    QApplication::processEvents();
    CopyTextStyle(box, &edit, -1, false, true);
    EXPECT_EQ(box.tag(), QStringLiteral("alpha beta gamma delta\r\nend"));
    EXPECT_EQ(box.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(box.foreColor(), kRed);
    const qint32 back = box.backColor();
    CopyTextStyle(box, &edit, 0x00FFFF, false, false);
    const QStringList shown = box.tag().split(QStringLiteral("\r\n"));
    EXPECT_GT(shown.size(), 2) << box.tag().toStdString();
    // Joined without spaces the shown lines give back every word, since the soft breaks may drop
    // the spaces where they fall.
    EXPECT_EQ(shown.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("alphabetagammadeltaend"));
    EXPECT_EQ(box.backColor(), 0x00FFFF);
    EXPECT_NE(back, 0x00FFFF);
}

TEST(TextElement, WidgetFollowsTheBoxInTwips)
{
    QWidget screen;
    screen.resize(400, 300);
    TextElement element(&screen);
    element.box().move(1500, 750, 3000, 600);
    // The box's twips divide by 15 into the widget's pixels: 1500, 750, 3000, 600 become 100, 50,
    // 200, 40.
    EXPECT_EQ(element.geometry(), QRect(100, 50, 200, 40));
    element.box().setBackColor(0x00FF00);
    PrintTxt(element.box(), QStringLiteral("投票"));
    const QImage shot = element.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(200, 40));
    // A corner pixel of the grabbed widget shows the box's back colour, so the widget paints the
    // box's image.
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(0, 255, 0));

    QPlainTextEdit edit(&screen);
    SetWindowTransparent(&edit);
    EXPECT_FALSE(edit.viewport()->autoFillBackground());
    EXPECT_EQ(edit.viewport()->palette().color(QPalette::Base).alpha(), 0);
}
