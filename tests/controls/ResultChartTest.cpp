// Filling a chart from an item's options and counts, show styles, text
// styles and legend colours, and the chart settings dialog.
#include "controls/frmSetChart.h"
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"

#include "common/TestSupport.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "core/widgets/CommonDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vt;

namespace {

// Fixture with one chart per test; SetUp resets the globals that IniChart and SetMschartValue read
// and write, so no test inherits names, flags or message boxes from another.
class ResultChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message boxes recorded by the test support accumulate across tests, and clearing
        // them lets the error test expect exactly one.
        test::Boxes().clear();
        // Each test starts with no chart names prepared, which is the state the error test relies
        // on when it sets columns directly.
        gsChartNames.clear();
        // IniChart sets this flag to true when it keeps the no-key column, and SetMschartValue
        // reads it, as the error test shows.
        gbNoneDropped = false;
        // IniChart copies these two settings into the chart's ScaleVisible and ScaleVisible2,
        // which the first test checks as true and false.
        gSysPar.scalevisible = true;
        gSysPar.scalevisible2 = false;
    }
    // Selects column c (columns count from 1) and returns its legend text; column c stays selected
    // afterwards.
    QString Legend(int c)
    {
        chart.SetColumn(int16_t(c));
        return chart.LegendText();
    }
    utlChart chart;
};

} // namespace

// Four names and four colours with the no-key column dropped: the last name and the fourth colour
// go unused, leaving three columns in one row, each coloured in order and holding 0.
TEST_F(ResultChart, IniChartDropsOrKeepsTheNoKeyColumn)
{
    const QString names = JoinEsc(QStringList{"赞成", "反对", "弃权", "未按"}, QLatin1Char('|'));
    IniChart(chart, names, QStringLiteral("255,65280,16711680,65535"), false);
    EXPECT_EQ(chart.ColumnCount(), 3);
    EXPECT_EQ(chart.RowCount(), 1);
    EXPECT_FALSE(gbNoneDropped);
    EXPECT_FALSE(chart.ScaleAuto());
    EXPECT_TRUE(chart.ScaleVisible());
    EXPECT_FALSE(chart.ScaleVisible2());
    const int32_t colours[] = {255, 65280, 16711680};
    for (int c = 1; c <= 3; ++c) {
        chart.SetColumn(int16_t(c));
        EXPECT_EQ(chart.LegendColor(), colours[c - 1]);
        EXPECT_EQ(chart.Data(), 0);
    }
    // Right after IniChart a legend reads "name:0" followed by three spaces; once counts are
    // filled the spaces are gone, as "反对:5" shows below.
    EXPECT_EQ(Legend(1), QStringLiteral("赞成:0   "));
    // With the no-key column kept, all four names become columns and the flag turns true; an empty
    // colour list is accepted.
    IniChart(chart, names, QString(), true);
    EXPECT_EQ(chart.ColumnCount(), 4);
    EXPECT_TRUE(gbNoneDropped);
    EXPECT_EQ(Legend(4), QStringLiteral("未按:0   "));
}

// Names with no real option leave the column count alone but clear the tag; with no names at all
// the tag survives and automatic scaling is switched on.
TEST_F(ResultChart, IniChartWithoutRealOptionsChangesLittle)
{
    chart.SetColumnCount(2);
    chart.SetsTag(QStringLiteral("old"));
    IniChart(chart, QStringLiteral("未按"), QString(), false);
    EXPECT_EQ(chart.ColumnCount(), 2);
    EXPECT_EQ(chart.sTag(), QString());
    EXPECT_FALSE(chart.ScaleAuto());

    utlChart fresh;
    fresh.SetsTag(QStringLiteral("keep"));
    IniChart(fresh, QString(), QStringLiteral("1,2"), false);
    EXPECT_EQ(fresh.sTag(), QStringLiteral("keep"));
    EXPECT_TRUE(fresh.ScaleAuto());
    // A fresh chart still reports six columns after this call, so IniChart did not resize it.
    EXPECT_EQ(fresh.ColumnCount(), 6);
}

// Column 3 gets a colour before IniChart grows the chart from three to five columns; the two-entry
// list then sets only columns 1 and 2, and column 3 keeps 0x123456.
TEST_F(ResultChart, IniChartColoursOnlyWhereTheListHasEntries)
{
    chart.SetColumnCount(3);
    chart.SetColumn(3);
    chart.SetLegendColor(0x123456);
    IniChart(chart, JoinEsc(QStringList{"a", "b", "c", "d", "e"}, QLatin1Char('|')), QStringLiteral("1,2"),
             false);
    ASSERT_EQ(chart.ColumnCount(), 5);
    chart.SetColumn(1);
    EXPECT_EQ(chart.LegendColor(), 1);
    chart.SetColumn(2);
    EXPECT_EQ(chart.LegendColor(), 2);
    chart.SetColumn(3);
    EXPECT_EQ(chart.LegendColor(), 0x123456);
}

// Four counts for three columns: the fourth is the dropped no-key count. It still goes into the
// tag and into ScaleMax (10+5+3+2 = 20), but only the first three reach the columns.
TEST_F(ResultChart, SetMschartValueFillsCountsAndScale)
{
    IniChart(chart, JoinEsc(QStringList{"赞成", "反对", "弃权", "未按"}, QLatin1Char('|')), QString(), false);
    SetMschartValue(chart, QStringLiteral("10,5,3,2"), QString(), 0, false, 0);
    EXPECT_EQ(chart.sTag(), QStringLiteral("10,5,3,2"));
    EXPECT_EQ(chart.ScaleMax(), 20) << "the drawing keeps the sum, a rounded bound";
    const double want[] = {10, 5, 3};
    for (int c = 1; c <= 3; ++c) {
        chart.SetColumn(int16_t(c));
        EXPECT_EQ(chart.Data(), want[c - 1]);
        EXPECT_EQ(chart.ColText(), QString());
    }
    EXPECT_EQ(Legend(2), QStringLiteral("反对:5"));

    // Three values do not match: nothing filled, but the scale and tag change.
    SetMschartValue(chart, QStringLiteral("9,6,3"), QString(), 0, false, 0);
    // Three counts do not match the four expected, yet the tag takes the new string and ScaleMax
    // becomes 9+6+3 = 18, while the legends keep the old counts.
    EXPECT_EQ(chart.sTag(), QStringLiteral("9,6,3"));
    EXPECT_EQ(Legend(1), QStringLiteral("赞成:10"));
    EXPECT_EQ(chart.ScaleMax(), 18);
}

// Two names with the no-key column kept give two columns. Mode 1 puts "name CRLF label" in
// ColText, the count in ColText2 and "name:count" in the legend; mode 0 clears ColText and moves
// the label into the legend as "name:count(label)".
TEST_F(ResultChart, SetMschartValueLabelsByMode)
{
    IniChart(chart, JoinEsc(QStringList{"甲", "乙"}, QLatin1Char('|')), QString(), true);
    SetMschartValue(chart, QStringLiteral("4,6"), QStringLiteral("40%,60%"), 1, true, 10);
    chart.SetColumn(1);
    EXPECT_EQ(chart.ColText(), QStringLiteral("甲\r\n40%"));
    EXPECT_EQ(chart.ColText2(), QStringLiteral("4"));
    EXPECT_EQ(chart.LegendText(), QStringLiteral("甲:4"));
    SetMschartValue(chart, QStringLiteral("4,6"), QStringLiteral("40%,60%"), 0, true, 10);
    EXPECT_EQ(Legend(2), QStringLiteral("乙:6(60%)"));
    chart.SetColumn(2);
    EXPECT_EQ(chart.ColText(), QString());

    // Labels of another length: nothing at all changes.
    SetMschartValue(chart, QStringLiteral("1,2"), QStringLiteral("x"), 0, true, 0);
    // One label for two counts leaves even the tag unchanged, unlike the count mismatch above.
    EXPECT_EQ(chart.sTag(), QStringLiteral("4,6"));
    EXPECT_EQ(Legend(1), QStringLiteral("甲:4(40%)"));
}

TEST_F(ResultChart, SetMschartValueErrorsAreReported)
{
    test::TempApp app;
    // Columns filled before any names were prepared.
    chart.SetColumnCount(2);
    // The flag is set and columns exist, but no names are prepared, so SetMschartValue reports
    // exactly one message box with the title checked below.
    gbNoneDropped = true;
    SetMschartValue(chart, QStringLiteral("1,2"), QString(), 0, false, 0);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlUtlChart_SetMschartValue"));
}

// Two options of 20,000 votes: the scale is their sum and the chart shows
// the counts, with no overflow box and no stale chart.
TEST_F(ResultChart, SetMschartValueSumsLargeCountsWide)
{
    // Three names with the no-key column dropped give two columns; mode 1 also writes the count
    // "20000" into ColText2.
    IniChart(chart, JoinEsc(QStringList{"赞成", "反对", "未按"}, QLatin1Char('|')), QString(), false);
    SetMschartValue(chart, QStringLiteral("20000,20000,5"), QString(), 1, false, 0);
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(chart.sTag(), QStringLiteral("20000,20000,5"));
    // The sum is 20000+20000+5 = 40005, and the test asks only that ScaleMax reach it, since the
    // drawn bound may be rounded.
    EXPECT_GE(chart.ScaleMax(), 40005) << "the scale covers the sum";
    chart.SetColumn(2);
    EXPECT_DOUBLE_EQ(chart.Data(), 20000);
    EXPECT_EQ(chart.ColText2(), QStringLiteral("20000"));
}

// Show styles 0 and 4 return false and leave type 1 and style 4 as they were. Style 2 sets type 0
// and keeps the style; style 3 sets type 1 and style 1 and hides the legend. iColStyle stays 1
// until style 1 is applied with true, which sets it to 0 and shows the legend.
TEST_F(ResultChart, LetChartStyleByShowStyle)
{
    chart.SetChartStyle(4);
    chart.iColStyle = 1;
    EXPECT_FALSE(LetChartStyle(chart, 0, false));
    EXPECT_FALSE(LetChartStyle(chart, 4, false));
    EXPECT_EQ(chart.ChartType(), 1);
    EXPECT_EQ(chart.ChartStyle(), 4);
    EXPECT_TRUE(LetChartStyle(chart, 2, false));
    EXPECT_EQ(chart.ChartType(), 0);
    EXPECT_EQ(chart.iColStyle, 1);
    EXPECT_EQ(chart.ChartStyle(), 4) << "the pie keeps the style it had";
    EXPECT_TRUE(LetChartStyle(chart, 3, false));
    EXPECT_EQ(chart.ChartType(), 1);
    EXPECT_EQ(chart.iColStyle, 1);
    EXPECT_FALSE(chart.ShowLegend());
    EXPECT_EQ(chart.ChartStyle(), 1);
    EXPECT_TRUE(LetChartStyle(chart, 1, true));
    EXPECT_EQ(chart.iColStyle, 0);
    EXPECT_TRUE(chart.ShowLegend());
}

// Reading (true) with part 1 returns the legend's "family,size,bold,italic,colour,background". The
// size is multiplied by the scale: 26.25 x 0.5 gives 13, while a scale of 0 or -1 acts as 1 and
// gives 26.
TEST_F(ResultChart, ChartTextParReadAndApply)
{
    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(26.25);
    f.setBold(true);
    chart.SetFontLegendText(f);
    chart.SetColorLegendText(0);
    chart.SetColorLegendTextB(16777215);
    EXPECT_EQ(GetLetChartSet(chart, true, 1, QString(), 0.5f), QStringLiteral("黑体,13,1,0,0,16777215"));
    EXPECT_EQ(GetLetChartSet(chart, true, 1, QString(), 0), QStringLiteral("黑体,26,1,0,0,16777215"));
    EXPECT_EQ(GetLetChartSet(chart, true, 1, QString(), -1), QStringLiteral("黑体,26,1,0,0,16777215"));

    // Writing (false) to part 3 sets ColText2: size 10 x 2.0 = 20, bold 0, italic 1, colour 255,
    // background -1.
    GetLetChartSet(chart, false, 3, QStringLiteral("宋体,10,0,1,255,-1"), 2.0f);
    EXPECT_EQ(chart.FontColText2().family(), QStringLiteral("宋体"));
    EXPECT_FLOAT_EQ(chart.FontColText2().pointSizeF(), 20);
    EXPECT_TRUE(chart.FontColText2().italic());
    EXPECT_FALSE(chart.FontColText2().bold());
    EXPECT_EQ(chart.ColorColText2(), 255);
    EXPECT_EQ(chart.ColorColText2B(), -1);
    const QFont before = chart.FontColText();
    GetLetChartSet(chart, false, 2, QStringLiteral("宋体,10,0,1,255"), 1);
    EXPECT_EQ(chart.FontColText(), before) << "five fields change nothing";

    // Part 0 holds the legend colours, one per column. A list with fewer entries than columns (two
    // for three) is ignored, an exact list is applied, and writing back a string that was read
    // restores it.
    chart.SetColumnCount(3);
    const QString colours = GetLetChartSet(chart, true, 0, QString(), 1);
    EXPECT_EQ(colours.split(',').size(), 3);
    GetLetChartSet(chart, false, 0, QStringLiteral("1,2"), 1);
    EXPECT_EQ(GetLetChartSet(chart, true, 0, QString(), 1), colours);
    GetLetChartSet(chart, false, 0, QStringLiteral("1,2,3"), 1);
    EXPECT_EQ(GetLetChartSet(chart, true, 0, QString(), 1), QStringLiteral("1,2,3"));
    GetLetChartSet(chart, false, 0, colours, 1);
    EXPECT_EQ(GetLetChartSet(chart, true, 0, QString(), 1), colours);
}

// SetLegendColors changes the legend colours only for part 0 with exactly one colour per column;
// three colours for two columns, or part 1, change nothing.
TEST_F(ResultChart, LegendColoursAndTextFontsFromTheDialogSide)
{
    chart.SetColumnCount(2);
    SetLegendColors(chart, 0, {11, 22, 33}, false);
    EXPECT_NE(GetLetChartSet(chart, true, 0, QString(), 1), QStringLiteral("11,22,33"));
    SetLegendColors(chart, 1, {11, 22}, false);
    EXPECT_NE(GetLetChartSet(chart, true, 0, QString(), 1), QStringLiteral("11,22"));
    SetLegendColors(chart, 0, {11, 22}, false);
    EXPECT_EQ(GetLetChartSet(chart, true, 0, QString(), 1), QStringLiteral("11,22"));

    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(14);
    // Part 1 sets ColText2's font, colour and background. Part 2 sets ColText, where a background
    // of -2 is stored as given.
    SetChartTextFont(chart, 1, f, 0x0000FF, 0x00FF00, false);
    EXPECT_EQ(chart.FontColText2(), f);
    EXPECT_EQ(chart.ColorColText2(), 0x0000FF);
    EXPECT_EQ(chart.ColorColText2B(), 0x00FF00);
    SetChartTextFont(chart, 2, f, -1, -2, false);
    EXPECT_EQ(chart.ColorColText(), 0) << "a negative text colour is ignored";
    EXPECT_EQ(chart.ColorColTextB(), -2);
}

// ---- the settings dialog ------------------------------------------------------

namespace {

// The hooks record each templetEnabled call and count the legend colour refreshes. The chart gets
// three names and three colours, with the no-key column kept.
class SetChartDialog : public ResultChart {
protected:
    void SetUp() override
    {
        ResultChart::SetUp();
        gCurFormIdx = FormNo::VoteTemplet;
        gSetChartHooks = {};
        gSetChartHooks.templetEnabled = [this](bool on) { enabledCalls.push_back(on); };
        gSetChartHooks.templetRefreshLegendColor = [this] { ++refreshed; };
        IniChart(chart, JoinEsc(QStringList{"赞成", "反对", "弃权"}, QLatin1Char('|')),
                 QStringLiteral("255,65280,16711680"), true);
    }
    // Closes a dialog that is still open, runs its deferred deletion, and clears the handlers and
    // hooks, whose lambdas capture this fixture and must not outlive it.
    void TearDown() override
    {
        if (frmSetChart::exists())
            frmSetChart::instance()->close();
        // A closed dialog is deleted through a posted deferred delete; the Esc test sees its
        // pointer become null only after this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetColorDialogHandler({});
        SetFontDialogHandler({});
        gSetChartHooks = {};
        gCurFormIdx = FormNo::Login;
    }
    // Looks the table up by object name on the current instance, so it is fetched again after each
    // ShowSet; it returns null when no such table exists.
    QTableWidget* grid(const char* name) { return frmSetChart::instance()->findChild<QTableWidget*>(name); }
    std::vector<bool> enabledCalls;
    int refreshed = 0;
};

} // namespace

TEST_F(SetChartDialog, OpensWithTheChartsColoursAndTextRows)
{
    // Opening calls templetEnabled(false). Menu 0 then calls it with true and triggers no refresh,
    // while menu 1 below also refreshes once.
    frmSetChart::instance()->ShowSet(&chart);
    EXPECT_EQ(enabledCalls, std::vector<bool>{false});
    QTableWidget* colours = grid("mshColor");
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->rowCount(), 3);
    EXPECT_EQ(colours->item(0, 1)->text(), QStringLiteral("赞成"));
    // Column 2 paints the stored colour as its background, so 65280 shows as pure green; the text
    // grid shows fonts as "family/size".
    EXPECT_EQ(colours->item(1, 2)->background().color(), QColor(0, 255, 0));
    QTableWidget* texts = grid("mshFontColor");
    ASSERT_EQ(texts->rowCount(), 1);
    EXPECT_EQ(texts->item(0, 0)->text(), QStringLiteral("图例"));
    EXPECT_EQ(texts->item(0, 1)->text(), QStringLiteral("黑体/16"));
    frmSetChart::instance()->cmdMenu_Click(0);
    EXPECT_EQ(enabledCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(refreshed, 0);

    // After show style 3 hides the legend, the text grid lists the two column texts instead. A
    // background of -1 shows "<透明>" and -2 shows "<无>", and 26.25 points shows as 26.
    LetChartStyle(chart, 3, false);
    QFont f = chart.FontColText2();
    f.setPointSizeF(26.25);
    chart.SetFontColText2(f);
    chart.SetColorColText2B(-1);
    chart.SetColorColTextB(-2);
    // Lets the dialog closed by menu 0 be deleted before it is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmSetChart::instance()->ShowSet(&chart);
    texts = grid("mshFontColor");
    ASSERT_EQ(texts->rowCount(), 2);
    EXPECT_EQ(texts->item(0, 0)->text(), QStringLiteral("列上标"));
    EXPECT_EQ(texts->item(1, 0)->text(), QStringLiteral("列下标"));
    EXPECT_EQ(texts->item(0, 1)->text(), QStringLiteral("黑体/26"));
    EXPECT_EQ(texts->item(0, 3)->text(), QStringLiteral("<透明>"));
    EXPECT_EQ(texts->item(1, 3)->text(), QStringLiteral("<无>"));

    // "<无>" cannot be changed; "<透明>" starts the colour dialog at black.
    std::vector<int32_t> offered;
    // Records the colour each colour dialog starts from and always picks 0x00FFFF.
    SetColorDialogHandler([&](const ColorDialogRequest& r) -> std::optional<int32_t> {
        offered.push_back(r.color);
        return 0x00FFFF;
    });
    // Double-clicking "<无>" opens no dialog. "<透明>" opens one starting at 0, and after the pick
    // the cell still reads "<透明>", though OK applies the picked colour.
    texts->setCurrentCell(1, 3);
    frmSetChart::instance()->mshFontColor_DblClick();
    EXPECT_TRUE(offered.empty());
    texts->setCurrentCell(0, 3);
    frmSetChart::instance()->mshFontColor_DblClick();
    EXPECT_EQ(offered, std::vector<int32_t>{0});
    EXPECT_EQ(texts->item(0, 3)->text(), QStringLiteral("<透明>"));

    // OK applies the grid: ColText2 at 26 points, the picked background and the untouched -2, plus
    // one legend colour refresh.
    frmSetChart::instance()->cmdMenu_Click(1);
    EXPECT_FLOAT_EQ(chart.FontColText2().pointSizeF(), 26);
    EXPECT_EQ(chart.ColorColText2B(), 0x00FFFF) << "the picked colour";
    EXPECT_EQ(chart.ColorColTextB(), -2) << "an untouched <无> keeps its own value";
    EXPECT_EQ(refreshed, 1);
}

// Every way of closing re-enables the designer, Esc included; OK on untouched
// "<透明>"/"<无>" cells keeps what the chart had.
TEST_F(SetChartDialog, EscUnloadsAndUntouchedShadowsKeepTheirValues)
{
    frmSetChart::instance()->ShowSet(&chart);
    QPointer<frmSetChart> dlg = frmSetChart::instance();
    // Esc alone calls templetEnabled(true), and the dialog is deleted once the posted events run.
    QTest::keyClick(dlg.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(enabledCalls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(dlg.isNull());

    LetChartStyle(chart, 3, false);
    // For each of the two negative values, OK on an untouched dialog writes that same value back
    // to both text backgrounds.
    for (const int32_t shadow : {-1, -2}) {
        chart.SetColorColText2B(shadow);
        chart.SetColorColTextB(shadow);
        frmSetChart::instance()->ShowSet(&chart);
        frmSetChart::instance()->cmdMenu_Click(1);
        // Runs the deferred deletion each round, so the dialog closed by OK is gone before the
        // next ShowSet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(chart.ColorColText2B(), shadow);
        EXPECT_EQ(chart.ColorColTextB(), shadow);
    }
}

TEST_F(SetChartDialog, PickedLegendColourReachesTheDesignersChart)
{
    // The colour cells are in column 2, so a double-click in column 1 does nothing. One on row 1
    // sets 0x7F7F7F (8355711), and a cancelled dialog on row 2 keeps 16711680.
    frmSetChart::instance()->ShowSet(&chart);
    SetColorDialogHandler([](const ColorDialogRequest&) -> std::optional<int32_t> { return 0x7F7F7F; });
    QTableWidget* colours = grid("mshColor");
    colours->setCurrentCell(1, 1);
    frmSetChart::instance()->mshColor_DblClick(); // not the colour column: nothing
    colours->setCurrentCell(1, 2);
    frmSetChart::instance()->mshColor_DblClick();
    SetColorDialogHandler([](const ColorDialogRequest&) -> std::optional<int32_t> { return std::nullopt; });
    colours->setCurrentCell(2, 2);
    frmSetChart::instance()->mshColor_DblClick(); // cancelled: unchanged

    QFont chosen(QStringLiteral("宋体"));
    chosen.setPointSizeF(30);
    chosen.setItalic(true);
    // The font dialog is offered the legend font, 16 points here, and returns a 30-point italic
    // font; the grid shows "宋体/30" before OK.
    SetFontDialogHandler([&](const FontDialogRequest& r) -> std::optional<FontDialogResult> {
        EXPECT_FLOAT_EQ(r.font.pointSizeF(), 16);
        return FontDialogResult{chosen, 0};
    });
    grid("mshFontColor")->setCurrentCell(0, 1);
    frmSetChart::instance()->mshFontColor_DblClick();
    EXPECT_EQ(grid("mshFontColor")->item(0, 1)->text(), QStringLiteral("宋体/30"));

    // OK writes the three colours in column order and the picked legend font, refreshes once and
    // calls templetEnabled(true) once.
    frmSetChart::instance()->cmdMenu_Click(1);
    EXPECT_EQ(GetLetChartSet(chart, true, 0, QString(), 1), QStringLiteral("255,8355711,16711680"));
    EXPECT_EQ(chart.FontLegendText().family(), QStringLiteral("宋体"));
    EXPECT_TRUE(chart.FontLegendText().italic());
    EXPECT_FLOAT_EQ(chart.FontLegendText().pointSizeF(), 30);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(enabledCalls, (std::vector<bool>{false, true}));
}
