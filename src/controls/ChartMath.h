#pragma once
// The arithmetic of the chart control that needs no surface: colours, the
// value scale, number texts, legend and pie arrangement, bar geometry and the
// shading of bars. Every conversion to whole pixels takes the nearest whole
// number, a half going to the even neighbour.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vt::chart {

// Nearest whole number, a half to the even neighbour.
int Nearest(double v);

// Colours (red in the low byte). A system colour (0x80000000..0x80000018) is
// resolved first; a value that is no colour leaves the outputs untouched.
void SplitRGB(int32_t colour, int& red, int& green, int& blue);
int32_t RGB(int red, int green, int blue);
int32_t InverseColor(int32_t colour);
// Each channel plus amount, clamped to 0..255.
int32_t ShiftColor(int32_t colour, int amount);
// 8-bit channel to the 16-bit gradient vertex channel (held signed).
int16_t ToColor16(uint8_t channel);
int32_t RndColor();
double RndData();
// prefix + index, or the letter 64 + index when the prefix is empty.
QString DefaultName(int index, const QString& prefix);

// The 14 colours of a new chart.
const std::vector<int32_t>& DefaultPalette();
// The 25 colours of three levels per channel (no black, no white), shuffled.
std::vector<int32_t> MixedPalette();

// Number texts.
// Shortest text of a single-precision value ("0.5", "20"); with a pattern of
// "0" and "#" placeholders the value formatted by it.
QString FormatNumStr(float value, const QString& format);
// value x 100 with `decimals` decimals and "%"; without fixed length the
// shortest form (12.5%, 30%).
QString FormatPercent(double value, int decimals, bool fixedLength);

// Value scale. Returns the first multiple of the step that reaches |v|,
// negative for a negative v.
double NiceStep(double v, double& step);

// A table of values, row and column from 0; only 1.. are used.
struct ChartGrid {
    int ub1 = -1, ub2 = -1;
    std::vector<double> cells;
    void resize(int rows, int cols) // upper bounds
    {
        ub1 = rows;
        ub2 = cols;
        cells.assign(size_t(std::max(rows + 1, 0)) * size_t(std::max(cols + 1, 0)), 0.0);
    }
    bool contains(int r, int c) const { return r >= 0 && c >= 0 && r <= ub1 && c <= ub2; }
    double& at(int r, int c) { return cells[size_t(r) * size_t(ub2 + 1) + size_t(c)]; }
    double at(int r, int c) const { return cells[size_t(r) * size_t(ub2 + 1) + size_t(c)]; }
};

struct ScaleResult {
    double min = 0, max = 1;
    int count = 1;
    QStringList texts; // index 0..count, lowest first
    bool ok = true;    // false when the table is smaller than the counts
};
// The drawn axis: range widened to the data, rounded by NiceStep, divisions
// and labels.
ScaleResult CalcScaleRange(bool scaleAuto, double scaleMin, double scaleMax, const ChartGrid& data, int rows,
                           int cols);

// Legend arrangement: entries in `count` cells of a grid filled column by
// column; rows 0 means no row fits.
void LegendGrid(int legendHeight, int rowHeight, int count, int& rows, int& cols);

// Pies of `rows` rows in a W x H plot: lines, pies per line, cell size and
// full radius. False when no arrangement leaves a pie size above 0.
struct PieArrangement {
    int lines = 0, perLine = 0;
    float cw = 0, ch = 0, size = 0, R = 0;
};
bool ArrangePies(int rows, int W, int H, int rowTextHeight, PieArrangement& out);

// One slice: start direction and extent in degrees, counter-clockwise from
// 3 o'clock; the columns follow each other clockwise from the start in
// column order (the last column drawn first).
struct PieSlice {
    int column = 0;
    double startDeg = 0, spanDeg = 0, midDeg = 0;
};
std::vector<PieSlice> PieSlices(const std::vector<double>& values, int beginArc);

// Bar shading: the colour shift of shading line l (1..n) of style 3, 4 or 5.
int BarShadeShift(int style, int l, int n);

// Bar geometry shared by both bar charts (along the axis that holds groups).
// Group g (1..) starts at nearest(start + (g - 1) x size); bars c (1..) take
// units 3c - 2..3c of 3 x cols + 1.
int GroupStart(double start, float groupSize, int group);
int BarThickness(float groupSize, int cols);
int BarCentre(float groupSize, int cols, int col, int groupStart);
// Bar extent of a value on a plot of `plot` pixels, cut to plot above.
int BarExtent(double value, double scaleMax, int plot);

} // namespace vt::chart
