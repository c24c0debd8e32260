// Aligned, shadowed and outlined text and font copies.
#include "core/mdlText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <tuple>
#include <vector>

using namespace vt;

namespace {

// Records every text output; a character is 10 units wide and a line 20 high.
class Recorder : public TextSurface {
public:
    struct Out {
        double x, y;
        QString text;
        int32_t colour;
        bool operator==(const Out& o) const = default;
    };
    // The current colour is stored with every TextOut, so a test sees which colour each copy was
    // drawn in.
    int32_t ForeColor() const override { return fore; }
    void setForeColor(int32_t c) override { fore = c; }
    void TextOut(double x, double y, const QString& t) override { outs.push_back({x, y, t, fore}); }
    // Any of \r\n, \r or \n ends a line; the width is that of the widest line at 10 per character.
    double TextWidth(const QString& t) const override
    {
        qsizetype widest = 0;
        for (const QString& l :
             QString(t).replace(QLatin1String("\r\n"), QLatin1String("\r")).replace('\n', '\r').split('\r'))
            widest = std::max(widest, l.size());
        return 10.0 * double(widest);
    }
    double TextHeight(const QString& t) const override
    {
        return 20.0 * double(QString(t)
                                 .replace(QLatin1String("\r\n"), QLatin1String("\r"))
                                 .replace('\n', '\r')
                                 .split('\r')
                                 .size());
    }
    // PrintText compares line positions with this height to skip lines below the surface.
    double ScaleHeight() const override { return height; }

    int32_t fore = 0x123456;
    double height = 500;
    std::vector<Out> outs;
};

constexpr int32_t kText = 0x0000FF;
constexpr int32_t kLine = 0x00FF00;

} // namespace

TEST(TextLine, ShadowThenOutlineThenTheLine)
{
    Recorder s;
    // With depth 1 the three shadow copies sit 2 to the right, 2 below and both; with width 1 the
    // four outline copies sit at the diagonal corners 1 away; the line itself comes last.
    PrintTextLine(s, QStringLiteral("ab"), 100, 50, kText, kLine, 1, 1);
    const std::vector<Recorder::Out> want = {
        {100, 52, "ab", kLine}, {102, 50, "ab", kLine}, {102, 52, "ab", kLine}, // shadow
        {99, 49, "ab", kLine},  {99, 51, "ab", kLine},  {101, 49, "ab", kLine},
        {101, 51, "ab", kLine}, {100, 50, "ab", kText},
    };
    EXPECT_EQ(s.outs, want);
    // The surface is left with the text colour current.
    EXPECT_EQ(s.fore, kText);
}

TEST(TextLine, CostAndColoursForEveryDepthAndWidth)
{
    for (int depth = 0; depth <= 3; ++depth)
        for (int width = 0; width <= 3; ++width) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " width " << width);
            Recorder s;
            PrintTextLine(s, QStringLiteral("x"), 0, 0, kText, kLine, depth, width);
            // Depth 2 and width 3, for example, give 2 * 7 + 36 + 1 = 51 outputs.
            ASSERT_EQ(int(s.outs.size()), depth * (2 * width + 1) + 4 * width * width + 1);
            for (size_t i = 0; i + 1 < s.outs.size(); ++i) {
                EXPECT_EQ(s.outs[i].colour, kLine);
                EXPECT_FALSE(s.outs[i].x == 0 && s.outs[i].y == 0); // no copy hides under the line
            }
            EXPECT_EQ(s.outs.back().colour, kText);
        }
    // Without a text colour the line itself is drawn in the outline colour.
    Recorder s;
    // A text colour of -1 means none: with depth and width 0 only the line is drawn, in the
    // outline colour.
    PrintTextLine(s, QStringLiteral("x"), 0, 0, -1, kLine, 0, 0);
    ASSERT_EQ(s.outs.size(), 1u);
    EXPECT_EQ(s.outs[0].colour, kLine);
    EXPECT_EQ(s.fore, kLine);
}

TEST(PrintText, NothingToDrawLeavesTheSurfaceAlone)
{
    // Texts made only of line breaks draw nothing and leave the colour at the Recorder's starting
    // value.
    for (const QString& text : {QString(), QStringLiteral("\r\n"), QStringLiteral("\n\r\n\r")}) {
        Recorder s;
        PrintText(s, text, 0, 0, 100, 100, kText, kLine, 2, 1, 0, 0);
        EXPECT_TRUE(s.outs.empty());
        EXPECT_EQ(s.fore, 0x123456);
    }
}

TEST(PrintText, LineBreaksEmptyLinesAndPitch)
{
    struct Case {
        QString text;
        std::vector<std::pair<QString, double>> lines; // text, top
    };
    // The empty middle line of the first case still takes its 20 units, so "b" sits at 10 + 40;
    // \r, \n and \r\n each count as one break.
    const Case cases[] = {
        {QStringLiteral("a\r\n\r\nb"), {{"a", 10}, {"b", 50}}},
        {QStringLiteral("a\rb"), {{"a", 10}, {"b", 30}}},
        {QStringLiteral("a\nb"), {{"a", 10}, {"b", 30}}},
        {QStringLiteral("a\r\nb"), {{"a", 10}, {"b", 30}}},
        {QStringLiteral("one"), {{"one", 10}}},
    };
    for (const Case& c : cases) {
        Recorder s;
        PrintText(s, c.text, 5, 10, 200, 100, kText, kLine, 0, 0, 0, 0);
        ASSERT_EQ(s.outs.size(), c.lines.size()) << c.text.toStdString();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(s.outs[i].text, c.lines[i].first);
            EXPECT_EQ(s.outs[i].y, c.lines[i].second);
            EXPECT_EQ(s.outs[i].x, 5);
        }
    }
}

TEST(PrintText, AlignmentCodes)
{
    // Lines "a" (10 wide) and "abcd" (40 wide) in a box at (100, 200) of 91 by 100;
    // halves go to the even neighbour.
    struct Case {
        int h, v;
        double x1, x2; // left edges of the two lines
        double y1;     // top of the first line
    };
    // Code 1 aligns each line to the right edge (100 + 91 - 10 = 181); code 3 centres the 40-wide
    // block and left-aligns its lines in it; code 4 centres the block and right-aligns its lines
    // in it (125.5 + 40 - 10 = 155.5). Codes 9 and -1 act as 0; vertical code 1 centres the
    // 40-high block and code 2 puts it at the bottom.
    const Case cases[] = {
        {0, 0, 100, 100, 200},  {1, 0, 181, 151, 200}, {2, 0, 140, 126, 200}, // 140.5 -> 140, 125.5 -> 126
        {3, 0, 126, 126, 200},                                                // 125.5 -> 126
        {4, 0, 156, 126, 200},                                                // 155.5 -> 156, 125.5 -> 126
        {9, 1, 100, 100, 230},                                                // (100 - 40) / 2
        {-1, 2, 100, 100, 260}, // the block ends at the bottom: 200 + 100 - 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "codes " << c.h << "," << c.v);
        Recorder s;
        PrintText(s, QStringLiteral("a\r\nabcd"), 100, 200, 91, 100, kText, kLine, 0, 0, c.h, c.v);
        ASSERT_EQ(s.outs.size(), 2u);
        EXPECT_EQ(s.outs[0].x, c.x1);
        EXPECT_EQ(s.outs[1].x, c.x2);
        EXPECT_EQ(s.outs[0].y, c.y1);
        EXPECT_EQ(s.outs[1].y, c.y1 + 20);
    }
}

TEST(PrintText, LinesOffTheSurfaceAreSkippedLinesAcrossItsEdgesDrawnWhole)
{
    Recorder s;
    s.height = 100;
    // Lines at -39, -19, 1, ... 81, 101: the first lies wholly above, the last starts below.
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QString::number(i);
    // The line at -19 crosses the top edge and the line at 81 ends at 101, past the bottom; both
    // are drawn whole.
    PrintText(s, lines.join(QStringLiteral("\r\n")), 0, -39, 10, 10, kText, kLine, 0, 0, 0, 0);
    std::vector<double> tops;
    for (const auto& o : s.outs)
        tops.push_back(o.y);
    EXPECT_EQ(tops, (std::vector<double>{-19, 1, 21, 41, 61, 81}));

    Recorder edge;
    edge.height = 100;
    // A line that starts exactly at the height counts as off the surface.
    PrintText(edge, QStringLiteral("x"), 0, 100, 10, 10, kText, kLine, 0, 0, 0, 0);
    EXPECT_TRUE(edge.outs.empty());
}

TEST(PrintText, PainterSurfaceDrawsShadowBelowRightOfTheText)
{
    QImage img(200, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        QFont f;
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        PainterSurface s(p);
        // The outline colour 0x0000FF shows up as red in the scan below, so colour values carry
        // red in their low byte; depth 4 gives a shadow and width 0 gives no outline.
        PrintText(s, QStringLiteral("HH"), 0, 0, 200, 80, 0x000000, 0x0000FF, 4, 0, 2, 1);
        EXPECT_EQ(s.ForeColor(), 0);
    }
    // The rightmost and lowest dark pixels belong to the text, the red ones to the shadow; the
    // shadow must reach further on both axes.
    int blackRight = -1, redRight = -1, blackBottom = -1, redBottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60) {
                blackRight = std::max(blackRight, x);
                blackBottom = std::max(blackBottom, y);
            } else if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) {
                redRight = std::max(redRight, x);
                redBottom = std::max(redBottom, y);
            }
        }
    ASSERT_GE(blackRight, 0);
    EXPECT_GT(redRight, blackRight);
    EXPECT_GT(redBottom, blackBottom);
}

TEST(TextFonts, CopyFontCopiesEveryAttributeIntoTheTargetItself)
{
    QFont source(QStringLiteral("Noto Sans CJK SC"));
    source.setPointSizeF(17);
    source.setItalic(true);
    source.setUnderline(true);
    source.setStrikeOut(true);
    source.setWeight(QFont::DemiBold);
    QFont target(QStringLiteral("Serif"), 9);
    CopyFont(target, source);
    // Compared with source.family() rather than the literal, so the check holds whatever family
    // name the system resolves.
    EXPECT_EQ(target.family(), source.family());
    EXPECT_EQ(target.pointSizeF(), 17);
    EXPECT_TRUE(target.italic());
    EXPECT_TRUE(target.underline());
    EXPECT_TRUE(target.strikeOut());
    EXPECT_EQ(target.weight(), QFont::DemiBold);
}
