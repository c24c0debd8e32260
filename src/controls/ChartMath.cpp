/*
 * Holds the chart control's arithmetic that needs no drawing surface, as free functions that share
 * no state; only the palette table and the palette levels are static. Colours are packed integers
 * with red in the low byte: SplitRGB unpacks them and RGB packs them again with clamping, and the
 * other colour helpers go through that pair. The scale path runs from CalcScaleRange, which widens
 * a range over the data table and rounds each end with NiceStep, to label texts made by
 * FormatNumStr. The legend, pie and bar helpers turn counts and sizes into grid shapes, slice
 * angles, shading shifts and pixel positions, each rounded by Nearest.
 */
#include "controls/ChartMath.h"

#include "core/GeneralHelpers.h"
#include "core/mdlPicEffect.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace vt::chart {

namespace {
constexpr double kPi = 3.14159265358979;

int Clamp255(int v) { return std::clamp(v, 0, 255); }
} // namespace

int Nearest(double v) { return static_cast<int>(vt::RoundHalfEven(v)); }

void SplitRGB(int32_t colour, int& red, int& green, int& blue)
{
    // Read as unsigned because system colours have the top bit set and would be negative as int32.
    const uint32_t u = static_cast<uint32_t>(colour);
    if (u >= 0x80000000u && u <= 0x80000018u)
        colour = VbFromColor(ColorFromVb(colour));
    // Anything outside 0..0xFFFFFF leaves the outputs as the caller set them. The callers here
    // start them at 0, so InverseColor of such a value traces to RGB(255, 255, 255) = 0xFFFFFF.
    if (colour < 0 || colour > 0xFFFFFF)
        return;
    red = colour & 0xFF;
    green = (colour >> 8) & 0xFF;
    blue = (colour >> 16) & 0xFF;
}

int32_t RGB(int red, int green, int blue)
{
    // Clamp255 makes out-of-range channels saturate rather than spill into the next byte:
    // ShiftColor(0xFFFFFF, 20) stays 0xFFFFFF, and ShiftColor(0, -20) stays 0.
    return int32_t(Clamp255(red)) | (int32_t(Clamp255(green)) << 8) | (int32_t(Clamp255(blue)) << 16);
}

int32_t InverseColor(int32_t colour)
{
    int r = 0, g = 0, b = 0;
    SplitRGB(colour, r, g, b);
    return RGB(255 - r, 255 - g, 255 - b);
}

int32_t ShiftColor(int32_t colour, int amount)
{
    int r = 0, g = 0, b = 0;
    SplitRGB(colour, r, g, b);
    return RGB(r + amount, g + amount, b + amount);
}

int16_t ToColor16(uint8_t channel)
{
    // The low half maps to channel x 256 and the high half to channel x 256 + 255, so 0 gives 0
    // and 255 gives 0xFFFF. Going through uint16_t keeps that bit pattern, so channels of 128 and
    // up read as negative: 255 is held as -1.
    const int v = channel < 128 ? channel * 256 : channel * 256 + 255;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int32_t RndColor()
{
    auto* g = QRandomGenerator::global();
    const int r = int(g->bounded(256)), gr = int(g->bounded(256)), b = int(g->bounded(256));
    return RGB(r, gr, b);
}

// bounded(101) draws from 0..100, both ends included.
double RndData() { return double(QRandomGenerator::global()->bounded(101)); }

QString DefaultName(int index, const QString& prefix)
{
    if (!prefix.isEmpty())
        return prefix + QString::number(index);
    // The character code 64 + index, so index 1 gives "A" and index 2 gives "B".
    return QString(QChar(64 + index));
}

const std::vector<int32_t>& DefaultPalette()
{
    // A function-local static, so the returned reference stays valid for the program's life.
    static const std::vector<int32_t> palette{0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                              0xFFFF00, 0xFF007F, 0x007FFF, 0xFF7F00, 0x007F7F,
                                              0x7F007F, 0x007F00, 0x00007F, 0x7F0000};
    return palette;
}

std::vector<int32_t> MixedPalette()
{
    static const int level[3] = {0, 127, 255};
    // Slot 0 is never a target because j is at least 1; the return drops it.
    std::vector<int32_t> p(26, 0); // 1..25
    auto* gen = QRandomGenerator::global();
    for (int i = 1; i <= 25; ++i) {
        // Index i is read as three base-3 digits, one per channel. i = 0 (black) and i = 26
        // (white) fall outside the loop.
        const int32_t c = RGB(level[i % 3], level[(i / 3) % 3], level[i / 9]);
        // Inside-out shuffle: entry i lands on a random place j <= i.
        const int j = int(std::floor(i * gen->generateDouble() + 1));
        // A zero entry means "empty": no colour in the loop is 0, because black is excluded. When
        // j == i, p[i] is still empty, so nothing is moved.
        if (p[size_t(j)] != 0)
            p[size_t(i)] = p[size_t(j)];
        p[size_t(j)] = c;
    }
    return std::vector<int32_t>(p.begin() + 1, p.end());
}

QString FormatNumStr(float value, const QString& format)
{
    QString s;
    if (format.isEmpty()) {
        // With no pattern, 'g' gives at most 7 significant digits, the precision a float holds.
        s = QString::number(double(value), 'g', 7);
    } else {
        const int dot = format.indexOf(QLatin1Char('.'));
        int maxDec = 0, fixedDec = 0;
        if (dot >= 0) {
            // maxDec counts every placeholder after the point. fixedDec ends at the position of
            // the last '0'. For "0.0#" that gives 2 and 1.
            for (int i = dot + 1; i < format.size(); ++i) {
                if (format[i] == QLatin1Char('0')) {
                    ++maxDec;
                    fixedDec = maxDec;
                } else if (format[i] == QLatin1Char('#')) {
                    ++maxDec;
                }
            }
        }
        s = QString::number(double(value), 'f', maxDec);
        // Trailing zeros past the fixed digits are dropped. With "0.0#": 2.5 gives "2.50", then
        // "2.5"; 3 gives "3.00", then "3.0". With "0.##": 3 gives "3.00", then "3.", then "3" once
        // the bare point is cut.
        if (maxDec > fixedDec) {
            int keep = s.size();
            const int point = s.indexOf(QLatin1Char('.'));
            while (keep > point + 1 + fixedDec && s[keep - 1] == QLatin1Char('0'))
                --keep;
            if (keep == point + 1)
                --keep;
            s.truncate(keep);
        }
        const QString intPart = dot >= 0 ? format.left(dot) : format;
        if (!intPart.contains(QLatin1Char('0')) && s.startsWith(QLatin1String("0.")))
            s.remove(0, 1);
    }
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    return s;
}

QString FormatPercent(double value, int decimals, bool fixedLength)
{
    const double q = value * 100.0;
    // A negative decimals count means 2 decimals.
    const QString s = vt::FormatDecimals(q, decimals < 0 ? 2 : decimals);
    if (fixedLength)
        return s + QLatin1Char('%');
    // Without fixed length, the formatted text is parsed back to a number and handed to NumToStr0.
    return vt::NumToStr0(s.toDouble()) + QLatin1Char('%');
}

double NiceStep(double v, double& step)
{
    // n counts the digits before the point and d is the leading digit; unit is 10^(n-2). For 347:
    // n = 3, d = 3, unit = 10, step 50.
    const QString t = QString::number(std::fabs(v), 'g', 15).toUpper();
    const int dot = int(t.indexOf(QLatin1Char('.')));
    const int n = dot < 0 ? int(t.size()) : dot;
    int d = 0;
    for (QChar ch : t) {
        if (ch.isDigit()) {
            d = ch.digitValue();
            break;
        }
    }
    const double unit = std::pow(10.0, n - 2);
    // d is 0 only when |v| < 1, including 0, so the step is then 1 and the bound is 1.
    if (d == 0)
        step = 1;
    else if (d == 1)
        step = 2 * unit;
    else if (d <= 3)
        step = 5 * unit;
    else if (d <= 8)
        step = 10 * unit;
    else
        step = 20 * unit;
    double bound = 0;
    // The bound climbs in whole steps, at most eleven. For 347 it reaches 350 on the seventh step;
    // for 95 (step 20) it reaches 100 on the fifth.
    for (int i = 0; i < 11; ++i) {
        bound += step;
        // The comparison is made in float, so a bound that equals |v| up to double noise counts as
        // reaching it.
        if (!(float(std::fabs(v)) > float(bound)))
            break;
    }
    return v < 0 ? -bound : bound;
}

ScaleResult CalcScaleRange(bool scaleAuto, double scaleMin, double scaleMax, const ChartGrid& data, int rows,
                           int cols)
{
    ScaleResult s;
    // Both counts must be at least 1 and lie inside the table's bounds. Otherwise ok is false and
    // the other fields keep their defaults.
    if (!data.contains(rows, cols) || rows < 1 || cols < 1) {
        s.ok = false;
        return s;
    }
    double lo = scaleMin, hi = scaleMax;
    // In auto mode the given limits are ignored and the range starts from cell (1, 1). Otherwise
    // the data can only widen the given range.
    if (scaleAuto)
        lo = hi = data.at(1, 1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const double v = data.at(r, c);
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
    }
    double step = 1;
    // A range that does not cross zero is pinned to zero on its other end. All zeros in auto mode
    // give 0..1 with step 1 and one division.
    if (lo >= 0) {
        hi = NiceStep(hi, step);
        lo = 0;
    } else if (hi <= 0) {
        lo = NiceStep(lo, step);
        hi = 0;
    } else {
        double stepLo = 1, stepHi = 1;
        const double l = NiceStep(lo, stepLo);
        const double h = NiceStep(hi, stepHi);
        // The step comes from the end of larger size. For -30..347: the low end gives -30 (step 5)
        // and the high end gives 350 (step 50). The step is 50, and the count is Nearest(380 / 50)
        // = 8.
        step = std::fabs(l) < std::fabs(h) ? stepHi : stepLo;
        lo = l;
        hi = h;
    }
    s.min = lo;
    s.max = hi;
    // At least one division, so the label loop never divides by zero.
    s.count = std::max(1, Nearest((hi - lo) / step));
    for (int i = 0; i <= s.count; ++i) {
        double value = lo + (hi - lo) * i / s.count;
        value = QString::number(value, 'g', 15).toDouble(); // drops floating-point noise
        s.texts << FormatNumStr(float(value), QString());
    }
    return s;
}

void LegendGrid(int legendHeight, int rowHeight, int count, int& rows, int& cols)
{
    // The rows that fit, capped at the entry count. A non-positive row height counts as no room.
    rows = rowHeight > 0 ? legendHeight / rowHeight : 0;
    if (count < rows)
        rows = count;
    if (rows <= 0) {
        rows = 0;
        cols = 1;
        return;
    }
    // The columns needed, rounded up. The rows are then recounted to even the columns out: 7
    // entries with room for 5 rows give 2 columns of 4 rows.
    cols = count / rows + (count % rows > 0 ? 1 : 0);
    if (cols > 1)
        rows = count / cols + (count % cols > 0 ? 1 : 0);
}

bool ArrangePies(int rows, int W, int H, int rowTextHeight, PieArrangement& out)
{
    out = PieArrangement{};
    // Tries every line count, with the pies spread as evenly as possible. Only a strictly larger
    // size replaces the best, so ties keep fewer lines. For 3 rows in 600 x 400 with 20 for text:
    // one line gives 200, two give 180, three give about 113. One line wins, and R = 95.
    for (int L = 1; L <= rows; ++L) {
        const int p = (rows + L - 1) / L;
        const float cw = float(W) / float(p);
        const float ch = float(H) / float(L) - float(rowTextHeight);
        const float size = std::min(cw, ch);
        if (size > out.size) {
            out.lines = L;
            out.perLine = p;
            out.cw = cw;
            out.ch = ch;
            out.size = size;
        }
    }
    // Zero rows, or no pie size above 0, leave the lines at 0.
    if (out.lines == 0)
        return false;
    out.R = out.size / 2 - 5;
    return true;
}

std::vector<PieSlice> PieSlices(const std::vector<double>& values, int beginArc)
{
    std::vector<PieSlice> slices;
    double total = 0;
    for (double v : values)
        total += std::fabs(v);
    // Signs are ignored throughout; an all-zero set yields no slices.
    if (total == 0)
        return slices;
    double a = beginArc;
    // Walks the columns from the last one, so the last column starts at beginArc. For {1, 3} from
    // 90: column 2 gets 90 + 270 (mid 225), then column 1 gets 360 + 90. Angles are not reduced
    // below 360.
    for (int c = int(values.size()); c >= 1; --c) {
        const double v = std::fabs(values[size_t(c - 1)]);
        const double span = 360.0 * v / total;
        // Zero values get no slice, but the running angle still passes them by their span of 0.
        if (v != 0)
            slices.push_back({c, a, span, a + span / 2});
        a += span;
    }
    return slices;
}

int BarShadeShift(int style, int l, int n)
{
    const int m = Nearest(n / 2.0);
    const int d = std::abs(l - m);
    switch (style) {
    case 3:
        return Nearest(30 - 150 * (double(d) / n * 2));
    case 4: {
        int K = 90;
        if (l != 1 && l != n) {
            const int half = std::max(m, n - m);
            const double r = double(d) / half;
            const double q = std::sqrt(std::fabs(1 - r * r));
            K = q == 0 ? 90 : Nearest(std::atan(r / q) * 180 / kPi);
        }
        return Nearest(30 - 150 * (K / 90.0));
    }
    case 5:
        return Nearest(30 - 150 * (std::atan(double(d) / n * 2) * 4 / kPi));
    default:
        return 0;
    }
}

int GroupStart(double start, float groupSize, int group)
{
    return Nearest(start + (group - 1) * double(groupSize));
}

int BarThickness(float groupSize, int cols)
{
    // A group is cut into 3 x cols + 1 units and each bar is 2 units thick. For size 70 and 2
    // columns, a unit is 10 and a bar is 20.
    return Nearest(double(float(groupSize / float(3 * cols + 1))) * 2);
}

int BarCentre(float groupSize, int cols, int col, int groupStart)
{
    // Bar c is centred at unit 3c - 1 from the group start. With units of 10, that is 20 and 50,
    // so the bars cover 10..30 and 40..60.
    return Nearest(double(float(groupSize / float(3 * cols + 1))) * (3 * col - 1) + groupStart);
}

int BarExtent(double value, double scaleMax, int plot)
{
    // Values above scaleMax are cut to the full plot. 347 of 350 on 200 pixels gives 198.
    return std::min(Nearest(value / scaleMax * plot), plot);
}

} // namespace vt::chart
