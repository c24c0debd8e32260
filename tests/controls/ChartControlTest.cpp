// The chart control's properties: values of a new control, the setters'
// rules, the table and cursor, notifications and the property bag.
#include "controls/utlChart.h"

#include "common/TestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vt;

namespace {

// Gives the first argument of each recorded emission as text, in emission order, so that a test
// can compare the keys a series of setters announced against one list.
QStringList Changes(const QSignalSpy& spy)
{
    QStringList keys;
    for (const auto& args : spy)
        keys << args.at(0).toString();
    return keys;
}

// Each test gets a new control. The box log behind test::Boxes() is shared by every test, so SetUp
// empties it and each box count and index below starts from zero.
class ChartControl : public ::testing::Test {
protected:
    void SetUp() override { test::Boxes().clear(); }
    utlChart chart;
};

} // namespace

TEST_F(ChartControl, NewControlValues)
{
    EXPECT_EQ(chart.ChartType(), 1);
    EXPECT_EQ(chart.ChartStyle(), 0);
    EXPECT_EQ(chart.RowCount(), 1);
    EXPECT_EQ(chart.ColumnCount(), 6);
    EXPECT_EQ(chart.Row(), 1);
    EXPECT_EQ(chart.Column(), 1);
    EXPECT_EQ(chart.PieBeginArc(), 90);
    EXPECT_EQ(chart.ScaleMax(), 100);
    EXPECT_EQ(chart.ScaleCount(), 5);
    EXPECT_TRUE(chart.ScaleAuto() && chart.ScaleVisible() && chart.ScaleVisible2() && chart.ShowLegend());
    EXPECT_EQ(chart.BorderStyle(), 0);
    EXPECT_EQ(chart.BackColor(), 0xFFFFFF);
    // The seven sizes follow ChartText's values 0 to 6, because the loop casts its index with
    // ChartText(k).
    const float sizes[] = {35, 25, 16, 20, 20, 20, 15};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(chart.Font(ChartText(k)).family(), QStringLiteral("黑体"));
        EXPECT_FLOAT_EQ(chart.Font(ChartText(k)).pointSizeF(), sizes[k]);
        EXPECT_EQ(chart.TextColor(ChartText(k)), 0);
        EXPECT_EQ(chart.ShadowColor(ChartText(k)), 0xFFFFFF);
    }
    // Columns 1 to 6 start with these colours in order. Their data is only required to be a whole
    // number from 0 to 100, so the test does not fix a value.
    const int32_t palette[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    for (int c = 1; c <= 6; ++c) {
        chart.SetColumn(int16_t(c));
        EXPECT_EQ(chart.LegendColor(), palette[c - 1]);
        EXPECT_EQ(chart.LegendText(), QStringLiteral("Legend%1").arg(c));
        EXPECT_GE(chart.Data(), 0);
        EXPECT_LE(chart.Data(), 100);
        EXPECT_EQ(chart.Data(), std::floor(chart.Data()));
    }
    EXPECT_EQ(chart.RowText(), QStringLiteral("R1"));
    EXPECT_EQ(chart.width(), 538);
    EXPECT_EQ(chart.height(), 421);
}

// The counts never go below 1, and the row and column cursors stay within 1..count. Shrinking a
// count pulls the cursor in: with row 4 of 4, a row count of 2 leaves row 2.
TEST_F(ChartControl, SettersKeepValuesInRange)
{
    chart.SetRowCount(0);
    EXPECT_EQ(chart.RowCount(), 1);
    chart.SetRowCount(-5);
    EXPECT_EQ(chart.RowCount(), 1);
    chart.SetColumnCount(0);
    EXPECT_EQ(chart.ColumnCount(), 1);

    chart.SetRowCount(4);
    chart.SetRow(0);
    EXPECT_EQ(chart.Row(), 1);
    chart.SetRow(9);
    EXPECT_EQ(chart.Row(), 4);
    chart.SetRowCount(2);
    EXPECT_EQ(chart.Row(), 2);
    chart.SetColumnCount(6);
    chart.SetColumn(5);
    chart.SetColumnCount(3);
    EXPECT_EQ(chart.Column(), 3);

    // The type is held to 0..2 (5 gives 2, -1 gives 0). The style is held to the styles of the
    // current type: 9 gives 6 under type 2, which has 7 styles. Under type 0, which has 1 style, 9
    // gives 0.
    chart.SetChartType(5);
    EXPECT_EQ(chart.ChartType(), 2);
    chart.SetChartStyle(9);
    EXPECT_EQ(chart.ChartStyle(), 6);
    chart.SetChartType(-1);
    EXPECT_EQ(chart.ChartType(), 0);
    EXPECT_EQ(chart.ChartStyle(), 6) << "changing the type leaves the style";
    chart.SetChartStyle(9);
    EXPECT_EQ(chart.ChartStyle(), 0);

    // The begin arc is brought into 0..359 as an angle: -30 gives 330, 450 gives 90 and 720 gives
    // 0.
    const std::pair<int, int> arcs[] = {{-30, 330}, {450, 90}, {720, 0}, {359, 359}};
    for (auto [in, out] : arcs) {
        chart.SetPieBeginArc(int16_t(in));
        EXPECT_EQ(chart.PieBeginArc(), out) << in;
    }

    // With a minimum of 0, a maximum of 0 reads back as 1 whichever of the two is set last.
    chart.SetScaleMin(0);
    chart.SetScaleMax(0);
    EXPECT_EQ(chart.ScaleMax(), 1);
    chart.SetScaleMax(0);
    chart.SetScaleMin(0);
    EXPECT_EQ(chart.ScaleMax(), 1);

    chart.SetColorTitle(0x123456);
    chart.SetColorTitle(-1);
    EXPECT_EQ(chart.ColorTitle(), 0x123456) << "a negative text colour is ignored";
    // A background colour (the names ending in B) keeps -1, while a legend colour below zero is
    // stored as 0.
    chart.SetColorTitleB(-1);
    EXPECT_EQ(chart.ColorTitleB(), -1);
    chart.SetColumn(1);
    chart.SetLegendColor(-5);
    EXPECT_EQ(chart.LegendColor(), 0);
}

TEST_F(ChartControl, ResizingKeepsCellsAndNamesNewOnes)
{
    chart.SetRowCount(3);
    // Each cell holds its own position: row 2, column 3 holds 23, "c23" and "u23".
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 6; ++c) {
            chart.SetRow(r);
            chart.SetColumn(int16_t(c));
            chart.SetData(r * 10 + c);
            chart.SetColText(QStringLiteral("c%1%2").arg(r).arg(c));
            chart.SetColText2(QStringLiteral("u%1%2").arg(r).arg(c));
        }
    chart.SetColumn(2);
    chart.SetLegendText(QStringLiteral("mine"));
    chart.SetColumnCount(8);
    chart.SetRowCount(5);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 8; ++c) {
            chart.SetRow(r);
            chart.SetColumn(int16_t(c));
            // Only cells of the old 3-by-6 table keep what was set. For example, row 4 column 1
            // and row 2 column 7 read 0 with empty texts.
            const bool old = r <= 3 && c <= 6;
            EXPECT_EQ(chart.Data(), old ? r * 10 + c : 0) << r << "," << c;
            EXPECT_EQ(chart.ColText(), old ? QStringLiteral("c%1%2").arg(r).arg(c) : QString());
            EXPECT_EQ(chart.ColText2(), old ? QStringLiteral("u%1%2").arg(r).arg(c) : QString());
        }
    // New rows and columns get generated names, while column 2 keeps the legend text set before
    // the resize.
    chart.SetRow(5);
    EXPECT_EQ(chart.RowText(), QStringLiteral("R5"));
    chart.SetColumn(2);
    EXPECT_EQ(chart.LegendText(), QStringLiteral("mine"));
    chart.SetColumn(8);
    EXPECT_EQ(chart.LegendText(), QStringLiteral("Legend8"));
    chart.SetRowCount(2);
    chart.SetRowCount(3);
    chart.SetRow(3);
    chart.SetColumn(1);
    EXPECT_EQ(chart.Data(), 0) << "shrinking drops the removed rows";
    // None of the resizes or cursor moves above shows a message box.
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(ChartControl, TableOfOtherBoundsWarnsAndCursorReportsOutside)
{
    // A table whose bounds are not the control's row and column counts.
    chart::ChartGrid g;
    g.resize(1, 2);
    chart.SetChartData(g);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].text, QStringLiteral("数组范围越界"));
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("utlChart_Let_ChartData"));
    EXPECT_EQ(chart.ChartData().ub2, 2) << "the table is taken all the same";
    // Moving the cursor to column 5 shows no box. Reading the cell and then writing it each show
    // one, in that order, and the read gives 0.
    chart.SetColumn(5);
    EXPECT_EQ(chart.Data(), 0);
    chart.SetData(3);
    ASSERT_EQ(test::Boxes().boxes.size(), 3u);
    EXPECT_EQ(test::Boxes().boxes[1].title, QStringLiteral("utlChart_Get_Data"));
    EXPECT_EQ(test::Boxes().boxes[2].title, QStringLiteral("utlChart_Let_Data"));
}

TEST_F(ChartControl, NotificationsNameThePersistedKey)
{
    QSignalSpy spy(&chart, &utlChart::PropertyChanged);
    chart.SetChartType(0);
    chart.SetScaleMin(-5);
    chart.SetColorLegendText(-1); // ignored: nothing stored, nothing told
    chart.SetColorLegendText(255);
    chart.SetColorColText2B(-1);
    chart.SetFontTitle(QFont(QStringLiteral("宋体")));
    chart.SetData(4);
    chart.SetLegendText(QStringLiteral("x"));
    chart.SetsTag(QStringLiteral("1,2"));
    // SetData and SetLegendText announce nothing, a colour of -1 for ColorLegendText is dropped
    // without a signal, and SetScaleMin announces ScaleMax before its own key.
    EXPECT_EQ(Changes(spy), (QStringList{"ChartType", "ScaleMax", "ScaleMin", "ColorLegendText",
                                         "ColorColText2B", "FontTitle", "sTag"}));
}

TEST_F(ChartControl, FontGetterSharesSetterCopies)
{
    // The setter stores a copy, so the later change to `mine` leaves 12. The getter must hand back
    // the stored font itself for setBold on its result to show up through Font().
    QFont mine(QStringLiteral("宋体"));
    mine.setPointSizeF(12);
    chart.SetFontLegendText(mine);
    mine.setPointSizeF(40);
    EXPECT_FLOAT_EQ(chart.FontLegendText().pointSizeF(), 12);
    chart.FontLegendText().setBold(true);
    EXPECT_TRUE(chart.Font(ChartText::LegendText).bold());
}

TEST_F(ChartControl, EmptyBagLoadsDefaults)
{
    PropertyBag bag;
    QFont ambient(QStringLiteral("宋体"));
    ambient.setPointSizeF(9);
    chart.SetChartType(0);
    chart.SetTitle(QStringLiteral("x"));
    chart.ReadProperties(bag, ambient);
    EXPECT_EQ(chart.ChartType(), 1);
    EXPECT_EQ(chart.RowCount(), 1);
    EXPECT_EQ(chart.ColumnCount(), 6);
    EXPECT_EQ(chart.BorderStyle(), 1);
    EXPECT_EQ(chart.Title(), QString());
    EXPECT_EQ(chart.ScaleMax(), 100);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(chart.Font(ChartText(k)), ambient);
}

TEST_F(ChartControl, SavingANewControlWritesOnlyWhatDiffers)
{
    PropertyBag bag;
    // Three of the seven default fonts are 黑体 20 like this ambient font, so they stay out. The
    // four of other sizes are written, and so is BorderStyle, whose 0 differs from its load
    // default of 1.
    const QFont ambient = chart.FontRowText(); // 黑体 20: that font key stays out
    chart.WriteProperties(bag, ambient);
    EXPECT_EQ(bag.Keys(),
              (QStringList{"BorderStyle", "FontTitle", "FontFootnote", "FontLegendText", "FontScaleText"}));
    // The stored 0 comes back rather than the fallback 1, although the key is spelt in lower case.
    EXPECT_EQ(bag.Read(QStringLiteral("borderstyle"), 1).toInt(), 0) << "keys are compared without case";
}

TEST_F(ChartControl, PropertyRoundTrip)
{
    chart.SetChartType(2);
    chart.SetChartStyle(4);
    chart.SetPieBeginArc(30);
    chart.SetRowCount(3);
    chart.SetColumnCount(4);
    chart.SetRow(2);
    chart.SetColumn(3);
    chart.SetColTextRotation(1);
    chart.SetColTextRotation2(2);
    chart.SetShowLegend(false);
    chart.SetScaleAuto(false);
    chart.SetScaleMax(250.5);
    chart.SetScaleMin(-20);
    chart.SetScaleCount(7);
    chart.SetScaleVisible(false);
    chart.SetScaleVisible2(false);
    chart.SetTitle(QStringLiteral("标题"));
    chart.SetFootnote(QStringLiteral("脚注"));
    chart.SetTitleAlignment(2);
    chart.SetFootnoteAlignment(0);
    chart.SetHBarLengendByCol(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(11);
    f.setItalic(true);
    chart.SetFontColText(f);
    chart.SetColorColText(0x00FF00);
    chart.SetColorScaleTextB(-1);
    chart.SetColorScale(-1);
    chart.SetColorScaleLine(0x808080);
    chart.SetBorderStyle(1);
    chart.SetsTag(QStringLiteral("3,4"));

    PropertyBag bag;
    // With a default QFont as ambient, every changed font travels in the bag. FontTitle must still
    // come back equal to the source control's own font.
    const QFont ambient;
    chart.WriteProperties(bag, ambient);
    utlChart loaded;
    loaded.ReadProperties(bag, ambient);
    EXPECT_EQ(loaded.ChartType(), 2);
    EXPECT_EQ(loaded.ChartStyle(), 4);
    EXPECT_EQ(loaded.PieBeginArc(), 30);
    EXPECT_EQ(loaded.RowCount(), 3);
    EXPECT_EQ(loaded.ColumnCount(), 4);
    EXPECT_EQ(loaded.Row(), 2);
    EXPECT_EQ(loaded.Column(), 3);
    EXPECT_EQ(loaded.ColTextRotation(), 1);
    EXPECT_EQ(loaded.ColTextRotation2(), 2);
    EXPECT_FALSE(loaded.ShowLegend());
    EXPECT_FALSE(loaded.ScaleAuto());
    EXPECT_EQ(loaded.ScaleMax(), 250.5);
    EXPECT_EQ(loaded.ScaleMin(), -20);
    EXPECT_EQ(loaded.ScaleCount(), 7);
    EXPECT_FALSE(loaded.ScaleVisible() || loaded.ScaleVisible2());
    EXPECT_EQ(loaded.Title(), QStringLiteral("标题"));
    EXPECT_EQ(loaded.Footnote(), QStringLiteral("脚注"));
    EXPECT_EQ(loaded.TitleAlignment(), 2);
    EXPECT_EQ(loaded.FootnoteAlignment(), 0);
    EXPECT_FALSE(loaded.HBarLengendByCol());
    EXPECT_EQ(loaded.FontColText(), f);
    EXPECT_EQ(loaded.FontTitle(), chart.FontTitle());
    EXPECT_EQ(loaded.ColorColText(), 0x00FF00);
    EXPECT_EQ(loaded.ColorScaleTextB(), -1);
    EXPECT_EQ(loaded.ColorScale(), -1);
    EXPECT_EQ(loaded.ColorScaleLine(), 0x808080);
    EXPECT_EQ(loaded.BorderStyle(), 1);
    EXPECT_EQ(loaded.sTag(), QStringLiteral("3,4"));
    // The table is not persisted: fresh names, default palette, empty texts.
    loaded.SetRow(3);
    loaded.SetColumn(4);
    EXPECT_EQ(loaded.RowText(), QStringLiteral("R3"));
    EXPECT_EQ(loaded.LegendText(), QStringLiteral("Legend4"));
    // Column 4 returns to the fourth colour of the palette checked in NewControlValues.
    EXPECT_EQ(loaded.LegendColor(), 0x00FFFF);
    EXPECT_EQ(loaded.ColText(), QString());
}

TEST_F(ChartControl, LoadedCursorOutsideTheCountsReportsOnRead)
{
    PropertyBag bag;
    // Only counts and cursor are given, with the row cursor past the row count.
    bag.Write(QStringLiteral("RowCount"), 3, 1);
    bag.Write(QStringLiteral("Row"), 5, 1);
    chart.ReadProperties(bag, QFont());
    // Loading does not clamp the cursor as SetRow does, so the read of the cell is what shows the
    // box and gives 0.
    EXPECT_EQ(chart.Row(), 5);
    EXPECT_EQ(chart.Data(), 0);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("utlChart_Get_Data"));
}

TEST_F(ChartControl, HelperMethods)
{
    // The number of styles of each chart type; any type outside 0..2 has none.
    EXPECT_EQ(utlChart::ChartStyleCount(0), 1);
    EXPECT_EQ(utlChart::ChartStyleCount(1), 7);
    EXPECT_EQ(utlChart::ChartStyleCount(2), 7);
    EXPECT_EQ(utlChart::ChartStyleCount(3), 0);
    EXPECT_EQ(utlChart::ChartStyleCount(-1), 0);

    chart.SetColumnCount(3);
    chart.ClearDatas();
    chart.SetColumn(1);
    chart.SetData(3);
    chart.SetColumn(2);
    chart.SetData(7);
    // Row 1 holds 3 and 7, which total 10, so column 1 is 30% and column 2 is 70%. The fourth
    // argument adds the value before the bracket, and the fifth puts a line break before the
    // bracket.
    EXPECT_EQ(chart.GetPercent(1, 1, 2, true, false), QStringLiteral("3(30%)"));
    EXPECT_EQ(chart.GetPercent(1, 2, 2, true, true), QStringLiteral("7\r\n(70%)"));
    EXPECT_EQ(chart.GetPercent(1, 1, 2, false, false), QStringLiteral("30%"));
    chart.SetData(-2);
    chart.SetColumn(1);
    chart.SetData(5);
    // Row 1 now holds 5, -2 and 0. With true the total counts the -2 as 2 (5 + 2 = 7); with false
    // it is the plain sum 3.
    EXPECT_EQ(chart.GetTotalData(1, true), 7);
    EXPECT_EQ(chart.GetTotalData(1, false), 3);
    bool ok = true;
    // Row 2 is outside a one-row table, so ok is set to false.
    chart.GetTotalData(2, false, &ok);
    EXPECT_FALSE(ok);
    chart.ClearDatas();
    // A zero total gives 0% rather than a failure.
    EXPECT_EQ(chart.GetPercent(1, 1, 2, true, false), QStringLiteral("0(0%)"));

    chart.SetColumnCount(16);
    chart.DefColors(false);
    chart.SetColumn(14);
    EXPECT_EQ(chart.LegendColor(), 0x7F0000);
    chart.SetColumnCount(25);
    chart.DefColors(true);
    QSet<int32_t> seen;
    // With 25 columns, DefColors(true) gives each column its own colour, and none of them is black
    // (0) or white (0xFFFFFF).
    for (int c = 1; c <= 25; ++c) {
        chart.SetColumn(int16_t(c));
        seen.insert(chart.LegendColor());
    }
    EXPECT_EQ(seen.size(), 25);
    EXPECT_FALSE(seen.contains(0) || seen.contains(0xFFFFFF));
}
