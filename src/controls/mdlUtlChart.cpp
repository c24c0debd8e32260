/*
 * Fills and styles a utlChart for a display screen. IniChart names the columns and sets their
 * colours, and records the names in gsChartNames and whether a trailing "未按" was dropped in
 * gbNoneDropped; SetMschartValue relies on both when it later writes counts and texts. The other
 * functions copy legend colours, text fonts and colours, and the chart kind into the chart, or
 * read them out as strings. Values for each column are written by moving the chart's current
 * column with SetColumn, so these calls leave that cursor changed unless they restore it.
 */
#include "controls/mdlUtlChart.h"

#include "controls/utlChart.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/mdlText.h"
#include "data/mdlFlowEdit.h"

#include <cmath>

namespace vt {

namespace {
const QString kNoKey = QStringLiteral("未按");

// Records the error first, then shows it.
void Report(const QString& location, int number, const QString& description)
{
    SetLastError(number, description, location);
    ShowErr(location, QString(), true, true);
}

// Converts a colour field to an integer through LeadingNumber and Nearest.
int32_t ColourOf(const QString& field) { return int32_t(Nearest(LeadingNumber(field))); }

// The chart's text kind of a GetLetChartSet part (1 legend, 2 column texts,
// 3 second column texts).
bool KindOfSetPart(int32_t part, ChartText& kind)
{
    switch (part) {
    case 1:
        kind = ChartText::LegendText;
        return true;
    case 2:
        kind = ChartText::ColText;
        return true;
    case 3:
        kind = ChartText::ColText2;
        return true;
    // Part 0 and any other value are not text kinds.
    default:
        return false;
    }
}
} // namespace

// frmSetChart's load shows only the part before the first ':'.
QString MakeLegendText(const QString& name, const QString& value) { return name + QLatin1Char(':') + value; }

void IniChart(utlChart& chart, const QString& sNames, const QString& sColors, bool bKeepNoKey)
{
    // A result of -1 leaves the chart untouched. Otherwise n is the index of the last name, so the
    // chart gets n + 1 columns.
    int n = SplitEsc(gsChartNames, sNames, QLatin1Char('|'));
    const QStringList colours = sColors.isEmpty() ? QStringList() : sColors.split(QLatin1Char(','));
    if (n == -1)
        return;
    chart.SetsTag(QString());
    chart.SetScaleAuto(false);
    chart.SetScaleVisible(gSysPar.scalevisible);
    chart.SetScaleVisible2(gSysPar.scalevisible2);
    // With bKeepNoKey, every name, "未按" included, becomes a column.
    if (bKeepNoKey) {
        gbNoneDropped = true;
    } else if (gsChartNames.last() == kNoKey) {
        gbNoneDropped = false;
        // If "未按" is the only name, nothing is set up and gbNoneDropped stays false.
        if (n == 0)
            return;
        // Example: "A|B|未按" gives n 2; the name is dropped and two columns remain.
        gsChartNames.removeLast();
        --n;
    } else {
        gbNoneDropped = true;
    }
    chart.SetColumnCount(int16_t(n + 1));
    chart.SetRowCount(1);
    for (int i = 1; i <= n + 1; ++i) {
        chart.SetColumn(int16_t(i));
        chart.SetData(0);
        // A column without a colour entry keeps the colour it had; columns that SetColumnCount
        // added have random ones.
        if (colours.size() >= i)
            chart.SetLegendColor(ColourOf(colours[i - 1]));
        chart.SetLegendText(MakeLegendText(gsChartNames[i - 1], PadStr(QStringLiteral("0"), 4, 0)));
    }
}

void SetMschartValue(utlChart& chart, const QString& sValues, const QString& sLabels, int16_t iMode,
                     bool bLabels, int16_t iScaleMax)
{
    // An empty list becomes " " so the split has one entry; m is the index of the last value.
    const QString values = sValues.isEmpty() ? QStringLiteral(" ") : sValues;
    const QString labelText = sLabels.isEmpty() ? QStringLiteral(" ") : sLabels;
    const QStringList vals = values.split(QLatin1Char(','));
    const int m = int(vals.size()) - 1;
    QStringList labels;
    if (bLabels) {
        labels = labelText.split(QLatin1Char(','));
        // A label count that differs from the value count returns without any change or redraw.
        if (labels.size() - 1 != m)
            return;
    }
    // Counts of a large meeting pass 16 bits together: the sum is wide.
    double s = iScaleMax;
    // With iScaleMax 0, the top of the scale is the sum of the values, rounded half to even at
    // each step: "3,4,5" gives 12.
    if (iScaleMax == 0) {
        double sum = 0;
        for (const QString& v : vals)
            sum = RoundHalfEven(sum + LeadingNumber(v));
        s = sum;
    }
    chart.SetsTag(values);
    chart.SetScaleMax(s);
    chart.SetRow(1);
    // When "未按" was dropped, its count still ends the list, so one more value than columns is
    // expected. Two columns with "5,3,1" give m 2 and match, and the final 1 is not shown. On a
    // mismatch the columns are skipped, but the tag, the scale and the redraw still happen.
    const int expected = gbNoneDropped ? m : m - 1;
    if (expected == chart.ColumnCount() - 1) {
        for (int i = 1; i <= chart.ColumnCount(); ++i) {
            const int k = i - 1;
            if (k >= gsChartNames.size()) {
                // Columns filled before IniChart named them.
                Report(QStringLiteral("mdlUtlChart_SetMschartValue"), 9, QStringLiteral("下标越界"));
                return;
            }
            chart.SetColumn(int16_t(i));
            chart.SetData(LeadingNumber(vals[k]));
            // The shown number is taken from the stored value, not from the raw field.
            const QString number = NumToStr0(chart.Data());
            const QString legend = MakeLegendText(gsChartNames[k], number);
            // Mode 1 puts the name, plus the label on a second line, under each column and the
            // number above it. Other modes fold an optional label in brackets into the legend and
            // clear both column texts.
            if (iMode == 1) {
                chart.SetLegendText(legend);
                QString col = gsChartNames[k];
                if (bLabels)
                    col += QStringLiteral("\r\n") + labels[k];
                chart.SetColText(col);
                chart.SetColText2(number);
            } else {
                chart.SetLegendText(bLabels ? legend + WrapParen(labels[k]) : legend);
                chart.SetColText(QString());
                chart.SetColText2(QString());
            }
        }
    }
    chart.Refresh();
}

void SetLegendColors(utlChart& chart, int16_t iFlag, const QList<int32_t>& aryColors, bool bRefresh)
{
    // Colours are copied only for iFlag 0 with exactly one colour per column; the redraw does not
    // depend on that.
    if (iFlag == 0 && chart.ColumnCount() == aryColors.size()) {
        for (int i = 0; i < aryColors.size(); ++i) {
            chart.SetColumn(int16_t(i + 1));
            chart.SetLegendColor(aryColors[i]);
        }
    }
    if (bRefresh)
        chart.Refresh();
}

void SetChartTextFont(utlChart& chart, int16_t iPart, const QFont& font, int32_t lColor, int32_t lShadow,
                      bool bRefresh)
{
    ChartText kind;
    bool known = true;
    switch (iPart) {
    // Part numbers here differ from GetLetChartSet's: 0 legend, 1 second column texts, 2 column
    // texts.
    case 0:
        kind = ChartText::LegendText;
        break;
    case 1:
        kind = ChartText::ColText2;
        break;
    case 2:
        kind = ChartText::ColText;
        break;
    default:
        known = false;
        break;
    }
    if (known) {
        // The font is copied into the chart's own font object, without the notify that SetFont
        // sends.
        CopyFont(chart.Font(kind), font);
        // SetTextColor ignores a negative text colour, while SetShadowColor stores a negative
        // shadow.
        chart.SetTextColor(kind, lColor);
        chart.SetShadowColor(kind, lShadow);
    }
    if (bRefresh)
        chart.Refresh();
}

QString GetLetChartSet(utlChart& chart, bool bGet, int32_t iPart, const QString& sPar, float sngScale)
{
    // A scale of zero or less counts as 1.
    const double scale = sngScale <= 0 ? 1.0 : double(sngScale);
    ChartText kind = ChartText::LegendText;
    const bool textPart = KindOfSetPart(iPart, kind);
    if (bGet) {
        if (textPart) {
            const QFont& f = chart.Font(kind);
            // Example: a 16-point bold face with scale 1.5 gives "face,24,1,0,text,shadow".
            return QStringList{f.family(),
                               QString::number(Nearest(f.pointSizeF() * scale)),
                               f.bold() ? QStringLiteral("1") : QStringLiteral("0"),
                               f.italic() ? QStringLiteral("1") : QStringLiteral("0"),
                               QString::number(chart.TextColor(kind)),
                               QString::number(chart.ShadowColor(kind))}
                .join(QLatin1Char(','));
        }
        if (iPart == 0) {
            QStringList out;
            // Reading the colours moves the current column, so it is restored afterwards.
            const int16_t keep = chart.Column();
            for (int c = 1; c <= chart.ColumnCount(); ++c) {
                chart.SetColumn(int16_t(c));
                out << QString::number(chart.LegendColor());
            }
            chart.SetColumn(keep);
            return out.join(QLatin1Char(','));
        }
        return QString();
    }
    const QStringList fields = sPar.split(QLatin1Char(','));
    if (textPart) {
        // A style string without exactly six fields changes nothing.
        if (fields.size() != 6)
            return QString();
        QFont& f = chart.Font(kind);
        f.setFamily(fields[0]);
        // Writing also multiplies the size by the scale; a resulting size of zero or less keeps
        // the current one.
        const double size = LeadingNumber(fields[1]) * scale;
        if (size > 0)
            f.setPointSizeF(size);
        f.setBold(fields[2] == QLatin1String("1"));
        f.setItalic(fields[3] == QLatin1String("1"));
        chart.SetTextColor(kind, ColourOf(fields[4]));
        chart.SetShadowColor(kind, ColourOf(fields[5]));
    } else if (iPart == 0 && fields.size() == chart.ColumnCount()) {
        for (int i = 0; i < fields.size(); ++i) {
            chart.SetColumn(int16_t(i + 1));
            chart.SetLegendColor(ColourOf(fields[i]));
        }
    }
    return QString();
}

bool LetChartStyle(utlChart& chart, int32_t iShowStyle, bool bRefresh)
{
    switch (iShowStyle) {
    case ssBars:
        chart.SetChartType(1);
        chart.iColStyle = 0;
        chart.SetShowLegend(true);
        chart.SetChartStyle(1);
        break;
    case ssBarsLabelled:
        chart.SetChartType(1);
        // iColStyle 1 with the legend hidden is what frmSetChart checks before offering rows for
        // the column texts.
        chart.iColStyle = 1;
        chart.SetShowLegend(false);
        chart.SetChartStyle(1);
        break;
    case ssPie:
        // A pie keeps iColStyle as it was.
        chart.SetChartType(0);
        chart.SetShowLegend(true);
        break;
    default:
        // Other styles return without any change or redraw.
        return false;
    }
    if (bRefresh)
        chart.Refresh();
    return true;
}

} // namespace vt
