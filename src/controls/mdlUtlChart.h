#pragma once
// Filling a chart control from what a display screen knows about an item:
// option names, legend colours, counts, the result show style and the text
// styles a display template stores.
//
// ChartTextPar, the text style of one text kind, is six fields joined by ","
// without escaping: face name, size in points times the caller's scale
// (whole number), "1"/"0" bold, "1"/"0" italic, text colour, shadow colour
// (negative: no shadow). Legend colours travel as a plain "," list.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt {

class utlChart;

// Option names of the chart last prepared by IniChart (after a dropped
// trailing "未按"); column i is named gsChartNames[i - 1].
inline QStringList gsChartNames;
// False when the last IniChart dropped a trailing "未按", and before the first.
inline bool gbNoneDropped = false;

// Result show styles of a display; 1, 2 and 3 concern the chart.
enum ShowStyle : int32_t { ssCaption = 0, ssBars = 1, ssPie = 2, ssBarsLabelled = 3, ssGrid = 4 };

QString MakeLegendText(const QString& name, const QString& value);
// One row, one column per name (a "|" escaped list), values 0; colours from
// the "," list where it has entries. Not redrawn.
void IniChart(utlChart& chart, const QString& sNames, const QString& sColors, bool bKeepNoKey);
// Fills the values (and labels) of the columns IniChart named and redraws.
// A dropped "未按" still has its count at the end of the value list.
void SetMschartValue(utlChart& chart, const QString& sValues, const QString& sLabels, int16_t iMode,
                     bool bLabels, int16_t iScaleMax);
void SetLegendColors(utlChart& chart, int16_t iFlag, const QList<int32_t>& aryColors, bool bRefresh);
// iPart: 0 the legend texts, 1 the second column texts, 2 the column texts.
void SetChartTextFont(utlChart& chart, int16_t iPart, const QFont& font, int32_t lColor, int32_t lShadow,
                      bool bRefresh);
// Reads (bGet) or applies the ChartTextPar of part 1 legend texts, 2 column
// texts, 3 second column texts, or part 0 the legend colour list.
QString GetLetChartSet(utlChart& chart, bool bGet, int32_t iPart, const QString& sPar, float sngScale);
// False for a show style other than bars, pie or labelled bars.
bool LetChartStyle(utlChart& chart, int32_t iShowStyle, bool bRefresh);

} // namespace vt
