// Drawing of the chart: every kind renders into its image, the layout
// measures, bar positions, empty and negative data, the legend swap of
// horizontal bars, text shadows and backgrounds. Set VT_CHART_PNG to a
// folder to keep the pictures.
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"

#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/VbColor.h"
#include "core/mdlString.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vt;

namespace {

// Writes a PNG only when the variable names a folder, creating the folder first; otherwise the
// test writes nothing.
void Keep(const utlChart& chart, const QString& name)
{
    const QString dir = qEnvironmentVariable("VT_CHART_PNG");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        chart.Image().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

// Pixels in the rectangle that differ from the colour.
int Differing(const QImage& img, const QRect& r, QRgb colour)
{
    int n = 0;
    // Clipping to the image means a rectangle reaching past the edge counts only the pixels inside
    // it, and the mask drops the alpha byte so only RGB is compared.
    const QRect clip = r.intersected(img.rect());
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        for (int x = clip.left(); x <= clip.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                ++n;
    return n;
}

// Masks off alpha so the expected values can be written as plain 0xRRGGBB.
QRgb Pixel(const utlChart& chart, int x, int y) { return chart.Image().pixel(x, y) & 0xFFFFFF; }

class ChartRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Message boxes are recorded for the whole process, so clearing them lets each test count
        // only its own; gSysPar is global as well, so both flags are set again for every test.
        test::Boxes().clear();
        chart.resize(600, 420);
        gSysPar.scalevisible = true;
        gSysPar.scalevisible2 = true;
    }
    // The chart of a vote result as a display screen fills it.
    void FillVote(int32_t showStyle)
    {
        // Legend names are joined with '|' and the colours given as decimal colour numbers in the
        // same order.
        IniChart(chart, JoinEsc(QStringList{"赞成", "反对", "弃权", "未按"}, QLatin1Char('|')),
                 QStringLiteral("255,65280,16711680,65535"), false);
        LetChartStyle(chart, showStyle, false);
        SetMschartValue(chart, QStringLiteral("48,17,9,6"), QString(), showStyle == 3 ? 1 : 0, false, 0);
    }
    utlChart chart;
};

} // namespace

TEST_F(ChartRender, EveryShowStyleDrawsItsPlot)
{
    for (int32_t style : {1, 2, 3}) {
        FillVote(style);
        Keep(chart, QStringLiteral("showstyle%1").arg(style));
        const ChartLayout& L = chart.Layout();
        // The plot area excludes the title band at the top and the legend at the right.
        const QRect plot(0, L.TitleHeight, L.SurfaceWidth - L.LegendWidth, L.SurfaceHeight - L.TitleHeight);
        // More than 2000 non-white pixels show that something was drawn, and no message box shows
        // that nothing failed.
        EXPECT_GT(Differing(chart.Image(), plot, 0xFFFFFF), 2000) << style;
        EXPECT_TRUE(test::Boxes().boxes.empty()) << style;
    }
}

TEST_F(ChartRender, EveryBarStyleOfBothKindsDraws)
{
    chart.SetTitle(QStringLiteral("表决结果"));
    chart.SetFootnote(QStringLiteral("应到 80 人"));
    chart.SetRowCount(2);
    chart.SetColumnCount(3);
    for (int type : {1, 2}) {
        for (int16_t style = 0; style <= 6; ++style) {
            chart.SetChartType(type);
            chart.SetChartStyle(style);
            chart.Refresh();
            if (style == 1 || style == 4)
                Keep(chart, QStringLiteral("bars_type%1_style%2").arg(type).arg(style));
            const ChartLayout& L = chart.Layout();
            // The checked area runs from under the title down to the footnote, across the full
            // width.
            EXPECT_GT(Differing(chart.Image(),
                                QRect(0, L.TitleHeight, L.SurfaceWidth,
                                      L.SurfaceHeight - L.TitleHeight - L.FootnoteHeight),
                                0xFFFFFF),
                      2000)
                << type << "/" << style;
        }
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(ChartRender, VerticalBarsStandOnTheBaseLineUpToTheirValue)
{
    chart.SetShowLegend(false);
    chart.SetColumnCount(2);
    chart.SetColumn(1);
    chart.SetData(50);
    chart.SetColumn(2);
    chart.SetData(100);
    chart.Refresh();
    const ChartLayout& L = chart.Layout();
    // Data 50 and 100 give the axis 0..100 in 5 steps of 20, as in the "0..100" scale case.
    EXPECT_EQ(chart.ScaleMax(), 100);
    EXPECT_EQ(chart.ScaleCount(), 5);
    EXPECT_EQ(L.ScaleTexts, (QStringList{"0", "20", "40", "60", "80", "100"}));
    // The plot edges are rebuilt from the layout: scale labels take ScaleTextWidth at both sides,
    // the row captions take RowTextHeight at the bottom, and P is the plot height above the base
    // line yB.
    const int xL = L.ChartMargin + L.ScaleTextWidth;
    const int xR = L.SurfaceWidth - L.ScaleTextWidth - L.ChartMargin;
    const int yB = L.SurfaceHeight - L.RowTextHeight - L.ChartMargin;
    const int P = yB - L.ChartMargin;
    const float G = float(xR - xL);
    const int c1 = chart::BarCentre(G, 2, 1, xL), c2 = chart::BarCentre(G, 2, 2, xL);
    // The bar of 50 covers the lowest quarter of the plot but not the quarter below the top.
    EXPECT_EQ(Pixel(chart, c1, yB - P / 4), QRgb(0xFF0000)) << "legend colour 0x0000FF is red";
    EXPECT_EQ(Pixel(chart, c1, yB - 3 * P / 4), QRgb(0xFFFFFF)) << "half a scale stays below";
    EXPECT_EQ(Pixel(chart, c2, yB - 3 * P / 4), QRgb(0x00FF00));
    // yB - P + 2 lies just inside the top grid line, and yB - P - 3 is above it, so bar 2 ends
    // exactly at the value 100.
    EXPECT_EQ(Pixel(chart, c2, yB + 1 - P + 1), QRgb(0x00FF00)) << "the full value reaches the top grid line";
    EXPECT_NE(Pixel(chart, c2, yB - P - 3), QRgb(0x00FF00));
    Keep(chart, QStringLiteral("bars_geometry"));
}

TEST_F(ChartRender, LegendStandsAtTheRightInBalancedColumns)
{
    chart.SetColumnCount(7);
    chart.resize(500, 150);
    chart.Refresh();
    const ChartLayout& L = chart.Layout();
    int rows = 0, cols = 0;
    // Recomputing the grid from the measured height must give the same rows and columns the chart
    // used.
    chart::LegendGrid(L.LegendHeight, L.LegendRowHeight, 7, rows, cols);
    EXPECT_EQ(L.LegendRows, rows);
    EXPECT_EQ(L.LegendCols, cols);
    EXPECT_GT(L.LegendCols, 1);
    EXPECT_EQ(L.LegendWidth, L.LegendColWidth * L.LegendCols);
    EXPECT_EQ(L.ChartMargin, 12);
    // The first marker is filled with column 1's colour.
    const int top = chart::Nearest((L.LegendHeight - L.LegendRowHeight * L.LegendRows) / 2.0 + L.TitleHeight);
    const int markTop = chart::Nearest((L.LegendRowHeight - L.LegendMarkSize) / 2.0);
    const int left = L.SurfaceWidth - L.LegendWidth;
    EXPECT_EQ(Pixel(chart, left + L.LegendMarkSize / 2, top + markTop + L.LegendMarkSize / 2),
              QRgb(0xFF0000));
    Keep(chart, QStringLiteral("legend_columns"));

    // Hiding the legend zeroes its box, but the column width is still measured.
    chart.SetShowLegend(false);
    chart.Refresh();
    EXPECT_EQ(chart.Layout().LegendWidth, 0);
    EXPECT_EQ(chart.Layout().LegendHeight, 0);
    EXPECT_GT(chart.Layout().LegendColWidth, 0) << "measured even without a legend";
}

TEST_F(ChartRender, EmptyZeroAndNegativeData)
{
    // All zero: the pie draws nothing in its plot; the bars draw an axis 0..1.
    chart.SetShowLegend(false);
    chart.SetColumnCount(3);
    chart.ClearDatas();
    // With all data cleared the pie draws nothing, and the whole image stays white.
    chart.SetChartType(0);
    chart.Refresh();
    EXPECT_EQ(Differing(chart.Image(), chart.Image().rect(), 0xFFFFFF), 0) << "not even the row captions";
    chart.SetChartType(1);
    chart.Refresh();
    // The bar axis falls back to 0..1 with one division, as the "all zero" scale case does.
    EXPECT_EQ(chart.ScaleMax(), 1);
    EXPECT_EQ(chart.ScaleCount(), 1);

    // Negative values hang below the base line; the axis starts below 0.
    chart.SetColumn(1);
    chart.SetData(-30);
    chart.SetColumn(2);
    chart.SetData(80);
    for (int type : {1, 2}) {
        chart.SetChartType(type);
        chart.Refresh();
        // -30 and 80 give the axis -30..80 in 11 steps of 10 for both bar kinds.
        EXPECT_EQ(chart.ScaleMin(), -30);
        EXPECT_EQ(chart.ScaleMax(), 80);
        EXPECT_EQ(chart.ScaleCount(), 11);
        Keep(chart, QStringLiteral("negative_type%1").arg(type));
    }
    // Values -30 and 70 make the same pie as 30 and 70.
    chart.SetChartType(0);
    // Column 2 is still selected after the loop, so this changes 80 to 70 and leaves -30 in column
    // 1.
    chart.SetData(70);
    chart.Refresh();
    const QImage negative = chart.Image();
    chart.SetColumn(1);
    chart.SetData(30);
    chart.Refresh();
    // The pie uses the size of each value, so -30 and 30 draw identical pictures.
    EXPECT_EQ(negative, chart.Image());

    // Only negative data leave no positive scale end: reported, not crashed.
    chart.SetChartType(1);
    // Column 3 still holds 0 from ClearDatas and is set to -1 here, so every value is negative.
    chart.SetColumn(2);
    chart.SetData(-5);
    chart.SetColumn(1);
    chart.SetData(-30);
    chart.SetColumn(3);
    chart.SetData(-1);
    chart.Refresh();
    EXPECT_EQ(chart.ScaleMax(), 0);
    // The failure is reported through exactly one message box, titled after the vertical bar
    // routine.
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("utlChart_Draw2DBarV"));
}

TEST_F(ChartRender, PieOfSeveralRowsAndTooTallCaptions)
{
    chart.SetChartType(0);
    chart.SetRowCount(3);
    chart.SetColumnCount(3);
    for (int r = 1; r <= 3; ++r) {
        chart.SetRow(r);
        chart.SetRowText(QStringLiteral("第%1组").arg(r));
        for (int c = 1; c <= 3; ++c) {
            chart.SetColumn(int16_t(c));
            chart.SetData(r * 10.0 * c);
            chart.SetColText(QString::number(r * 10 * c));
            chart.SetColText2(QStringLiteral("%1%").arg(c * 100 / 6));
        }
    }
    chart.Refresh();
    Keep(chart, QStringLiteral("pie_rows"));
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // A 400-point row caption is taller than the plot, so no pie fits, matching the ArrangePies
    // case that returns false.
    QFont huge(QStringLiteral("黑体"));
    huge.setPointSizeF(400);
    chart.SetFontRowText(huge);
    chart.Refresh();
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("utlChart_Draw2DPie"));
}

TEST_F(ChartRender, HorizontalBarsLabelBarsWithLegendTextsForOneDrawing)
{
    chart.SetChartType(2);
    chart.SetColumnCount(2);
    chart.SetColumn(1);
    chart.SetColText(QStringLiteral("own"));
    chart.SetLegendText(QStringLiteral("一个很长的图例文字"));
    chart.Refresh();
    // The swap is undone after drawing: the legend setting and the column text are back to what
    // was set.
    EXPECT_TRUE(chart.ShowLegend());
    EXPECT_EQ(chart.ColText(), QStringLiteral("own"));
    EXPECT_EQ(chart.Layout().LegendWidth, 0) << "no legend box during the drawing";
    // During the drawing the long legend text is measured as the bar label; with the swap turned
    // off the short column text is measured, so the width shrinks.
    const int byLegend = chart.Layout().ColTextWidth;
    Keep(chart, QStringLiteral("hbars_legend_by_col"));
    chart.SetHBarLengendByCol(false);
    chart.Refresh();
    EXPECT_GT(chart.Layout().LegendWidth, 0);
    EXPECT_LT(chart.Layout().ColTextWidth, byLegend);
}

TEST_F(ChartRender, TextShadowAndAlignment)
{
    chart.SetShowLegend(false);
    chart.ClearDatas();
    chart.SetChartType(0); // nothing but the texts
    chart.SetTitle(QStringLiteral("AAAA"));
    chart.SetColorTitle(0xFFFFFF);
    // With -1 as the shadow colour no shadow is drawn, so white text on the white background
    // leaves no ink.
    chart.SetColorTitleB(-1);
    chart.Refresh();
    EXPECT_EQ(Differing(chart.Image(), chart.Image().rect(), 0xFFFFFF), 0) << "white on white, no shadow";
    chart.SetColorTitleB(0);
    chart.Refresh();
    EXPECT_GT(Differing(chart.Image(), chart.Image().rect(), 0xFFFFFF), 50) << "the shadow shows";

    // Left, centred and right titles: the ink moves across.
    auto inkLeft = [&](int32_t align) {
        chart.SetTitleAlignment(align);
        chart.SetColorTitle(0);
        chart.SetColorTitleB(-1);
        chart.Refresh();
        for (int x = 0; x < chart.Image().width(); ++x)
            if (Differing(chart.Image(), QRect(x, 0, 1, chart.Layout().TitleHeight), 0xFFFFFF))
                return x;
        return -1;
    };
    const int left = inkLeft(0), centre = inkLeft(1), right = inkLeft(2);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 10);
    EXPECT_GT(centre, left + 100);
    EXPECT_GT(right, centre + 100);
}

TEST_F(ChartRender, BackgroundsStayUnderEveryRefresh)
{
    chart.SetShowLegend(false);
    chart.ClearDatas();
    chart.SetChartType(0);
    // The third argument runs the gradient from the first colour at the top to the second at the
    // bottom.
    chart.SetBackColor(0xFF0000, 0x00FF00, true); // blue at the top, green at the bottom
    chart.Refresh();
    const QImage img = chart.Image();
    EXPECT_GT(QColor(img.pixel(5, 0)).blue(), 250);
    EXPECT_LT(QColor(img.pixel(5, 0)).green(), 5);
    EXPECT_GT(QColor(img.pixel(5, img.height() - 1)).green(), 245);
    chart.SetBackColor(0xFFFFFF, 0, false);
    // No Refresh before this check: setting the back colour repaints the image by itself.
    EXPECT_EQ(Differing(chart.Image(), chart.Image().rect(), 0xFFFFFF), 0);

    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    host.setPalette(pal);
    utlChart onHost(&host);
    onHost.SetShowLegend(false);
    onHost.ClearDatas();
    onHost.SetChartType(0);
    // With no picture on the host, the chart takes the host's window colour and reports it as its
    // BackColor.
    onHost.SetBackPicture();
    EXPECT_EQ(onHost.BackColor(), ToVbColor(QColor(10, 20, 30)));
    EXPECT_EQ(onHost.Image().pixel(3, 3) & 0xFFFFFF, QColor(10, 20, 30).rgb() & 0xFFFFFF);

    // The host's "picture" property takes over from its colour once it is set.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    host.setProperty("picture", picture);
    onHost.move(10, 10);
    onHost.SetBackPicture();
    EXPECT_EQ(onHost.Image().pixel(3, 3) & 0xFFFFFF, QColor(200, 100, 50).rgb() & 0xFFFFFF);
}

TEST_F(ChartRender, RedrawsOnlyWhenAskedAtRunTime)
{
    // In user mode new data, a new type and a new size leave the picture as it was until Refresh,
    // so the first 600×420 pixels keep the old drawing.
    chart.Refresh();
    const QImage drawn = chart.Image();
    chart.SetColumn(1);
    chart.SetData(chart.Data() + 37);
    chart.SetChartType(0);
    chart.resize(640, 420);
    EXPECT_EQ(chart.Image().copy(0, 0, 600, 420), drawn) << "a running screen keeps the previous picture";

    // Outside user mode the type change redraws at once, and at the new width of 640.
    chart.SetUserMode(false); // being designed: the type redraws at once
    chart.SetChartType(1);
    EXPECT_NE(chart.Image().copy(0, 0, 600, 420), drawn);
    EXPECT_EQ(chart.Image().width(), 640);
}

TEST_F(ChartRender, MouseEventsReachTheHost)
{
    QSignalSpy dbl(&chart, &utlChart::DblClick);
    QSignalSpy down(&chart, &utlChart::MouseDown);
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dbl.count(), 1);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 34));
    ASSERT_GE(down.count(), 1);
    // MouseDown carries the button and the shift state as 1 each for the left button with Shift,
    // then x and y as floats.
    EXPECT_EQ(down[0][0].value<int16_t>(), 1);
    EXPECT_EQ(down[0][1].value<int16_t>(), 1);
    EXPECT_FLOAT_EQ(down[0][2].toFloat(), 12);
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), 34);
}

TEST_F(ChartRender, TurnedColumnTextsTakeTheirWidthUnderTheBars)
{
    chart.SetShowLegend(false);
    chart.SetColumnCount(3);
    const QString names[] = {QStringLiteral("赞成票"), QStringLiteral("反对"), QStringLiteral("弃权票数")};
    for (int c = 1; c <= 3; ++c) {
        chart.SetColumn(int16_t(c));
        chart.SetData(20.0 * c);
        chart.SetColText(names[c - 1]);
        chart.SetColText2(QString::number(20 * c));
    }
    // Ink rows of the lowest grid label tell where the base line lies.
    auto lowestLabelBottom = [&] {
        const QImage img = chart.Image();
        const int x = chart.Layout().ChartMargin;
        for (int y = img.height() - 1; y >= 0; --y)
            if (Differing(img, QRect(x, y, chart.Layout().ScaleTextWidth - 5, 1), 0xFFFFFF))
                return y;
        return -1;
    };
    chart.Refresh();
    const int flat = lowestLabelBottom();
    for (int32_t rotation : {1, 2}) {
        chart.SetColTextRotation(rotation);
        chart.SetColTextRotation2(rotation);
        chart.Refresh();
        Keep(chart, QStringLiteral("turned_texts_%1").arg(rotation));
        // Turned column texts need more height under the bars, so the base line and its label move
        // up by more than 20 pixels.
        EXPECT_LT(lowestLabelBottom(), flat - 20) << rotation;
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
}
