// Arithmetic of the chart: colours, the value scale, number texts, legend and
// pie arrangement, bar geometry and shading.
#include "controls/ChartMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace vt::chart;

namespace {

// Builds a one-row grid whose cells are addressed from 1, the way the chart code indexes rows and
// columns, so the first value lands in column 1 and the last in column values.size().
ChartGrid OneRow(std::initializer_list<double> values)
{
    ChartGrid g;
    g.resize(1, int(values.size()));
    int c = 1;
    for (double v : values)
        g.at(1, c++) = v;
    return g;
}

} // namespace

TEST(ChartColour, SplitShiftInverse)
{
    // Shifting adds the amount to every channel and clamps each to 0..255: 100+180 and 200+180
    // stop at 255, while 100-150 stops at 0 and 250-150 gives 100.
    EXPECT_EQ(ShiftColor(RGB(100, 200, 250), 180), RGB(255, 255, 255));
    EXPECT_EQ(ShiftColor(RGB(100, 200, 250), -150), RGB(0, 50, 100));
    // No colour leaves the channels at 0, so it acts as black.
    EXPECT_EQ(InverseColor(-1), 0xFFFFFF);
    EXPECT_EQ(ShiftColor(-1, 180), RGB(180, 180, 180));
    EXPECT_EQ(ShiftColor(0x1000000, 10), RGB(10, 10, 10));
    // Each channel is clamped on its own: red is already 255 and stays there, while the empty
    // green and blue channels rise to 180.
    EXPECT_EQ(ShiftColor(RGB(255, 0, 0), 180), RGB(255, 180, 180));
    int r = 7, g = 7, b = 7;
    SplitRGB(int32_t(0x80000005), r, g, b); // a system colour resolves to a real one
    EXPECT_TRUE(r >= 0 && r <= 255 && g >= 0 && b >= 0);
    // The expected values put the channel in the high byte and fill the low byte with 0x00 for 127
    // but 0xFF for 128 and 255, so 255 gives 0xFFFF, which as int16_t is -1.
    EXPECT_EQ(ToColor16(127), int16_t(0x7F00));
    EXPECT_EQ(ToColor16(128), int16_t(0x80FF));
    EXPECT_EQ(ToColor16(255), int16_t(-1));
}

// Three levels per channel give 27 colours; without black and white 25 remain, so the size check
// together with the duplicate and level checks requires each of those colours exactly once.
TEST(ChartColour, PalettesAndNames)
{
    const auto& def = DefaultPalette();
    ASSERT_EQ(def.size(), 14u);
    EXPECT_EQ(def[0], 0x0000FF);
    EXPECT_EQ(def[5], 0xFFFF00);
    EXPECT_EQ(def[13], 0x7F0000);
    auto mixed = MixedPalette();
    ASSERT_EQ(mixed.size(), 25u);
    // Sorting first puts equal colours side by side, so adjacent_find finds any duplicate.
    std::sort(mixed.begin(), mixed.end());
    EXPECT_EQ(std::adjacent_find(mixed.begin(), mixed.end()), mixed.end()) << "each colour exactly once";
    for (int32_t c : mixed) {
        EXPECT_NE(c, 0);
        EXPECT_NE(c, 0xFFFFFF);
        for (int shift : {0, 8, 16}) {
            const int level = (c >> shift) & 0xFF;
            EXPECT_TRUE(level == 0 || level == 127 || level == 255);
        }
    }
    // With a prefix the number is appended to it; with an empty prefix the number becomes a
    // letter, 2 giving "B".
    EXPECT_EQ(DefaultName(3, QStringLiteral("Legend")), QStringLiteral("Legend3"));
    EXPECT_EQ(DefaultName(2, QString()), QStringLiteral("B"));
}

TEST(ChartNumbers, FormatNumStrAndPercent)
{
    // With an empty format only the digits the float needs are written: 20 loses its decimal point
    // and -78.33333 keeps five decimals.
    EXPECT_EQ(FormatNumStr(0.5f, QString()), QStringLiteral("0.5"));
    EXPECT_EQ(FormatNumStr(20.0f, QString()), QStringLiteral("20"));
    EXPECT_EQ(FormatNumStr(0.6f, QString()), QStringLiteral("0.6"));
    EXPECT_EQ(FormatNumStr(-78.33333f, QString()), QStringLiteral("-78.33333"));
    EXPECT_EQ(FormatNumStr(0.5f, QStringLiteral("#.##")), QStringLiteral("0.5"));
    EXPECT_EQ(FormatNumStr(2.5f, QStringLiteral("0.00")), QStringLiteral("2.50"));
    // The third argument keeps trailing zeros: 0.125 gives "12.50%" with it and "12.5%" without,
    // and 0 gives "0.00%" against "0%".
    EXPECT_EQ(FormatPercent(0.125, 2, true), QStringLiteral("12.50%"));
    EXPECT_EQ(FormatPercent(0.125, 2, false), QStringLiteral("12.5%"));
    EXPECT_EQ(FormatPercent(0.3, 2, false), QStringLiteral("30%"));
    EXPECT_EQ(FormatPercent(0, 2, false), QStringLiteral("0%"));
    EXPECT_EQ(FormatPercent(0, 2, true), QStringLiteral("0.00%"));
}

TEST(ChartScale, NiceStep)
{
    // Each case is the largest value, the step NiceStep must choose and the axis end it must
    // return; 73 with step 10 rounds up to 80, 90 with step 20 to 100, while 0 and 0.5 both get
    // the unit axis.
    struct Case {
        double v, step, bound;
    } cases[] = {{90, 20, 100}, {100, 20, 100}, {35, 5, 35}, {7, 1, 7},      {1, 0.2, 1}, {0.5, 1, 1},
                 {0, 1, 1},     {-30, 5, -30},  {12, 2, 12}, {140, 20, 140}, {73, 10, 80}};
    for (const Case& c : cases) {
        double step = 0;
        // EXPECT_NEAR rather than an exact compare because fractional steps such as 0.2 are not
        // exact in binary.
        EXPECT_NEAR(NiceStep(c.v, step), c.bound, 1e-9) << c.v;
        EXPECT_NEAR(step, c.step, 1e-9) << c.v;
    }
}

TEST(ChartScale, AxisFromData)
{
    // setMin and setMax are the range the host asks for; count is the number of divisions, so the
    // axis has count + 1 labels.
    struct Case {
        const char* what;
        bool autoOn;
        double setMin, setMax;
        std::vector<double> data;
        double min, max;
        int count;
        QStringList labels; // empty: not checked
    } cases[] = {
        {"0..100", true, 0, 100, {0, 50, 100}, 0, 100, 5, {"0", "20", "40", "60", "80", "100"}},
        {"largest 90", true, 0, 100, {10, 90}, 0, 100, 5, {}},
        {"largest 12", true, 0, 100, {12, 3}, 0, 12, 6, {}},
        {"largest 7", true, 0, 100, {7}, 0, 7, 7, {}},
        {"largest 1", true, 0, 100, {1, 0}, 0, 1, 5, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {"all zero", true, 0, 100, {0, 0, 0}, 0, 1, 1, {"0", "1"}},
        {"host range widened", false, 0, 50, {73}, 0, 80, 8, {}},
        {"positive min ignored", false, 20, 50, {30}, 0, 50, 5, {}},
        {"all negative", true, 0, 100, {-30, -10}, -30, 0, 6, {}},
        {"both signs", true, 0, 100, {-30, 80}, -30, 80, 11, {}},
        {"uneven",
         true,
         0,
         100,
         {-100, 30},
         -100,
         30,
         6,
         {"-100", "-78.33334", "-56.66667", "-35", "-13.33333", "8.333333", "30"}},
    };
    // Each case fills one row, with the data in columns 1 to data.size().
    for (const Case& c : cases) {
        ChartGrid g;
        g.resize(1, int(c.data.size()));
        for (size_t i = 0; i < c.data.size(); ++i)
            g.at(1, int(i) + 1) = c.data[i];
        const ScaleResult s = CalcScaleRange(c.autoOn, c.setMin, c.setMax, g, 1, int(c.data.size()));
        ASSERT_TRUE(s.ok) << c.what;
        EXPECT_DOUBLE_EQ(s.min, c.min) << c.what;
        EXPECT_DOUBLE_EQ(s.max, c.max) << c.what;
        EXPECT_EQ(s.count, c.count) << c.what;
        // One label per grid line, which is one more than the number of divisions.
        EXPECT_EQ(s.texts.size(), c.count + 1) << c.what;
        // The "uneven" case divides -100..30 into 6 parts of 130/6, about 21.667, so the labels
        // are not round: -100 + 21.667 gives -78.33334.
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(s.texts, c.labels) << c.what;
        }
        // A drawn axis draws the same axis again.
        const ScaleResult again = CalcScaleRange(c.autoOn, s.min, s.max, g, 1, int(c.data.size()));
        EXPECT_DOUBLE_EQ(again.max, s.max) << c.what;
        EXPECT_EQ(again.count, s.count) << c.what;
    }
}

TEST(ChartScale, TableSmallerThanCountsIsAFailure)
{
    // The grid has one row, so asking for two rows must report failure through ok rather than read
    // past the table.
    const ChartGrid g = OneRow({1, 2});
    EXPECT_FALSE(CalcScaleRange(true, 0, 100, g, 2, 2).ok);
}

TEST(ChartLegend, GridOfEntries)
{
    struct Case {
        // Entries fill rows before columns: height / rowHeight rows fit, the columns needed follow
        // from count, and the rows are then evened out over those columns.
        int height, rowHeight, count, rows, cols;
    } cases[] = {
        {100, 25, 6, 3, 2},                    // room for 4 rows: 2 columns of 3
        {75, 25, 7, 3, 3},                     // room for 3 rows: 3 columns of 3
        {250, 25, 5, 5, 1},                    // room for 10 rows: one column of 5
        {230, 24, 6, 6, 1}, {20, 25, 6, 0, 1}, // no row fits
        {-10, 25, 3, 0, 1},
    };
    for (const Case& c : cases) {
        // Started at -1 so the compare shows LegendGrid wrote both outputs; no case expects -1.
        int rows = -1, cols = -1;
        LegendGrid(c.height, c.rowHeight, c.count, rows, cols);
        EXPECT_EQ(rows, c.rows) << c.height << "/" << c.count;
        EXPECT_EQ(cols, c.cols) << c.height << "/" << c.count;
    }
}

TEST(ChartPie, ArrangementPicksLargestPies)
{
    PieArrangement a;
    // Three pies take a 2×2 layout. The expected sizes equal the line height less the fourth
    // argument: 400/2 - 20 = 180 here, and 100 - 10 = 90 for the single pie below.
    ASSERT_TRUE(ArrangePies(3, 400, 400, 20, a));
    EXPECT_EQ(a.lines, 2);
    EXPECT_EQ(a.perLine, 2);
    EXPECT_FLOAT_EQ(a.size, 180);
    EXPECT_FLOAT_EQ(a.R, 85);
    ASSERT_TRUE(ArrangePies(1, 300, 100, 10, a));
    EXPECT_EQ(a.lines, 1);
    EXPECT_FLOAT_EQ(a.size, 90);
    // Captions taller than the plot leave no pie.
    EXPECT_FALSE(ArrangePies(2, 400, 30, 40, a));
}

TEST(ChartPie, SlicesCloseTheCircle)
{
    struct Case {
        std::vector<double> values;
        int begin;
    } cases[] = {{{30, 70}, 90},
                 {{-30, 70}, 90},
                 {{1, 1, 1}, 0},
                 {{3, 7, 11, 13, 17}, 45},
                 {{0, 50, 0}, 90},
                 {{5}, 270},
                 {{1, 2, 3, 4, 5, 6, 7}, 359}};
    for (const Case& c : cases) {
        // Rounding each start and each end and summing their differences telescopes to 5760 only
        // when every slice starts exactly where the previous one ended, so the second check tests
        // the shared edges, not just the spans.
        const auto slices = PieSlices(c.values, c.begin);
        double sum = 0;
        int sixteenths = 0;
        for (const PieSlice& s : slices) {
            sum += s.spanDeg;
            const int a16 = int(std::lround(s.startDeg * 16)),
                      b16 = int(std::lround((s.startDeg + s.spanDeg) * 16));
            sixteenths += b16 - a16;
        }
        EXPECT_NEAR(sum, 360.0, 1e-9);
        EXPECT_EQ(sixteenths, 360 * 16) << "whole sixteenths of a degree still close the disc";
    }
    // Seen clockwise from 12 o'clock column 1 comes first: it ends at the start.
    const auto s = PieSlices({30, 70}, 90);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].column, 2);
    EXPECT_NEAR(s[0].startDeg, 90, 1e-9);
    EXPECT_NEAR(s[0].spanDeg, 252, 1e-9);
    EXPECT_EQ(s[1].column, 1);
    EXPECT_NEAR(s[1].spanDeg, 108, 1e-9);
    EXPECT_NEAR(std::fmod(s[1].startDeg + s[1].spanDeg, 360), 90, 1e-9);
    // Negative values count by their size; a lone non-zero value is the full
    // disc with its captions opposite the start.
    EXPECT_NEAR(PieSlices({-30, 70}, 90)[1].spanDeg, 108, 1e-9);
    // The zero columns get no slice, and the one remaining slice has its middle at 90 + 180 = 270.
    const auto full = PieSlices({0, 50, 0}, 90);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_NEAR(full[0].midDeg, 270, 1e-9);
    EXPECT_TRUE(PieSlices({0, 0}, 90).empty());
}

TEST(ChartBars, ShadingShiftsPerStyle)
{
    const int n = 10;
    // Expected shift per layer for ten layers; all three styles reach their peak of 30 at layer 5
    // and end at -120 at layer 10.
    const int s3[] = {-90, -60, -30, 0, 30, 0, -30, -60, -90, -120};
    const int s4[] = {-120, -32, -10, 10, 30, 10, -10, -32, -58, -120};
    const int s5[] = {-99, -73, -43, -8, 30, -8, -43, -73, -99, -120};
    for (int l = 1; l <= n; ++l) {
        EXPECT_EQ(BarShadeShift(3, l, n), s3[l - 1]) << l;
        EXPECT_EQ(BarShadeShift(4, l, n), s4[l - 1]) << l;
        EXPECT_EQ(BarShadeShift(5, l, n), s5[l - 1]) << l;
    }
    const int odd[] = {-30, 30, -30, -90, -150};
    for (int l = 1; l <= 5; ++l)
        EXPECT_EQ(BarShadeShift(3, l, 5), odd[l - 1]);
    // A single layer gets a different value for each style.
    EXPECT_EQ(BarShadeShift(3, 1, 1), -270);
    EXPECT_EQ(BarShadeShift(4, 1, 1), -120);
    EXPECT_EQ(BarShadeShift(5, 1, 1), -181);
}

TEST(ChartBars, GroupAndBarGeometry)
{
    // Vertical: xL 40, xR 360, one row of three columns.
    const float G = 320;
    // The first group starts at the plot edge; the horizontal case below shows that group 2 starts
    // one group width later, 30 + 100 = 130.
    EXPECT_EQ(GroupStart(40, G, 1), 40);
    EXPECT_EQ(BarThickness(G, 3), 64);
    // The three centres lie 96 apart and symmetric about the group's middle, 40 + 320/2 = 200.
    EXPECT_EQ(BarCentre(G, 3, 1, 40), 104);
    EXPECT_EQ(BarCentre(G, 3, 2, 40), 200);
    EXPECT_EQ(BarCentre(G, 3, 3, 40), 296);
    // One column: the bar is centred in its group.
    EXPECT_EQ(BarCentre(G, 1, 1, 40), 200);
    // Horizontal: yT 30, yB 230, two rows of two columns.
    const float GH = 100;
    EXPECT_EQ(BarThickness(GH, 2), 29);
    EXPECT_EQ(BarCentre(GH, 2, 1, GroupStart(30, GH, 1)), 59);
    EXPECT_EQ(BarCentre(GH, 2, 2, GroupStart(30, GH, 1)), 101);
    EXPECT_EQ(GroupStart(30, GH, 2), 130);
    EXPECT_EQ(BarCentre(GH, 2, 1, 130), 159);
    EXPECT_EQ(BarCentre(GH, 2, 2, 130), 201);
    // Both inputs are exact halves, 59 - 14.5 = 44.5 and 101 - 14.5 = 86.5, and each lands on its
    // even neighbour below.
    EXPECT_EQ(Nearest(59 - 29 / 2.0), 44); // a half goes to the even neighbour
    EXPECT_EQ(Nearest(101 - 29 / 2.0), 86);
    // Extents: scaled to the plot, cut at its end, unlimited below zero.
    EXPECT_EQ(BarExtent(60, 100, 200), 120);
    EXPECT_EQ(BarExtent(20, 50, 200), 80);
    EXPECT_EQ(BarExtent(150, 100, 200), 200);
    EXPECT_EQ(BarExtent(-80, 100, 200), -160);
    EXPECT_EQ(BarExtent(0, 100, 200), 0);
}
