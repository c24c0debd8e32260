// Pies, one per row, each slice in its column's legend colour; the pies'
// areas follow the rows' shares of the grand total.
#include "controls/utlChart.h"

#include "core/MsgBox.h"
#include "core/mdlPicEffect.h"

#include <QPainter>
#include <cmath>

namespace vt {

// Draws one pie per data row, each slice a column's share of that row, into the area left of the
// legend and between title and footnote; it relies on drawLayout having filled layout_.
void utlChart::drawPie()
{
    using chart::Nearest;
    const ChartLayout& L = layout_;
    // With no rows or no columns there is nothing to draw.
    if (rowCount_ * colCount_ == 0)
        return;
    if (!data_.contains(rowCount_, colCount_)) {
        MsgBox(QStringLiteral("下标越界"), vbInformation, QStringLiteral("utlChart_Draw2DPie"));
        return;
    }
    // totals[r] holds row r's total and totals[0] the sum of all rows.
    std::vector<double> totals(size_t(rowCount_) + 1, 0.0);
    for (int r = 1; r <= rowCount_; ++r) {
        totals[size_t(r)] = GetTotalData(int16_t(r), true);
        totals[0] += totals[size_t(r)];
    }
    const double T = totals[0];
    // A grand total of 0 would make every pie's share a division by zero.
    if (T == 0)
        return;
    const int top = L.TitleHeight + 20;
    // The drawing area keeps 20 pixels on each side and leaves out the legend's width.
    const int W = L.SurfaceWidth - L.LegendWidth - 20 - 20;
    const int H = L.SurfaceHeight - L.TitleHeight - L.FootnoteHeight - 40;
    if (W < 0 || H < 0)
        return;
    chart::PieArrangement a;
    // ArrangePies decides how many lines of pies there are, how many pies go on each line, the
    // cell size (cw, ch) and the largest radius R; when it fails, a message is shown and nothing
    // is drawn.
    if (!chart::ArrangePies(rowCount_, W, H, L.RowTextHeight, a)) {
        MsgBox(QStringLiteral("无效的过程调用或参数"), vbInformation, QStringLiteral("utlChart_Draw2DPie"));
        return;
    }
    const double kRad = 3.14159265358979 / 180;
    const TextStyle& ct = texts_[size_t(ChartText::ColText)];
    const TextStyle& ct2 = texts_[size_t(ChartText::ColText2)];
    const TextStyle& rt = texts_[size_t(ChartText::RowText)];
    int k = 1;
    for (int j = 0; j < a.lines && k <= rowCount_; ++j) {
        const int remaining = rowCount_ - k + 1;
        // A last line with fewer pies than perLine is centred; e.g. W 600, cw 200, 2 remaining
        // gives an offset of 100.
        const int offset = remaining < a.perLine ? Nearest((W - remaining * double(a.cw)) / 2) : 0;
        for (int i = 0; i < a.perLine && k <= rowCount_; ++i, ++k) {
            const int cx = Nearest(a.cw / 2.0 + 20 + i * double(a.cw) + offset);
            const int cy = Nearest((L.RowTextHeight + double(a.ch)) * j + a.ch / 2.0 + top + L.RowTextHeight);
            // Pie areas follow row shares, so the radius grows with the square root of the share,
            // shrunk by the outer label height; e.g. R 100 and share 0.25 give 50 minus
            // ColText2Height.
            const double r = std::sqrt(double(a.R) * a.R * totals[size_t(k)] / T) - L.ColText2Height;
            // A pie whose radius comes out at 0 or less is skipped, but its row text below is
            // still printed.
            if (r > 0) {
                std::vector<double> values;
                for (int c = 1; c <= colCount_; ++c)
                    values.push_back(data_.at(k, c));
                const std::vector<chart::PieSlice> slices = chart::PieSlices(values, pieBeginArc_);
                const QRectF disc(cx - r, cy - r, 2 * r, 2 * r);
                for (const chart::PieSlice& s : slices) {
                    const int32_t colour = legendColors_[size_t(s.column)];
                    painter_->setPen(ColorFromVb(colour));
                    painter_->setBrush(ColorFromVb(colour));
                    // Whole sixteenths of a degree from the running sum, so the slices close the disc.
                    const int a16 = Nearest(s.startDeg * 16), b16 = Nearest((s.startDeg + s.spanDeg) * 16);
                    // 5760 sixteenths is a full circle; a slice covering all of it is drawn as a
                    // whole ellipse.
                    if (b16 - a16 >= 5760)
                        painter_->drawEllipse(disc);
                    else
                        painter_->drawPie(disc, a16, b16 - a16);
                }
                painter_->setBrush(Qt::NoBrush);
                for (const chart::PieSlice& s : slices) {
                    const double m = s.midDeg * kRad;
                    useFont(ChartText::ColText2);
                    const QString& outer = colTexts2_[size_t(k)][size_t(s.column)];
                    // The outer label is pushed out by half its width where the slice points
                    // sideways and half its height where it points up or down, so the text clears
                    // the disc.
                    const double d = r + std::fabs(std::cos(m)) * textW(outer) / 2 +
                                     std::fabs(std::sin(m)) * textH(outer) / 2;
                    useFont(ChartText::ColText);
                    // Inner labels sit at 70% of the radius along the slice's middle angle; y is
                    // subtracted because screen y grows downward.
                    PrintTxt(colTexts_[size_t(k)][size_t(s.column)], Nearest(cx + 0.7 * r * std::cos(m)),
                             Nearest(cy - 0.7 * r * std::sin(m)), 0, 0, ct.color, ct.shadow, 1, 1, 0);
                    useFont(ChartText::ColText2);
                    PrintTxt(outer, Nearest(cx + d * std::cos(m)), Nearest(cy - d * std::sin(m)), 0, 0,
                             ct2.color, ct2.shadow, 1, 1, 0);
                }
            }
            useFont(ChartText::RowText);
            // The row's text is printed across the full cell width, on the band above its pie.
            PrintTxt(rowTexts_[size_t(k)], Nearest(i * double(a.cw) + 20 + offset),
                     Nearest((L.RowTextHeight + double(a.ch)) * j + top), Nearest(a.cw), 0, rt.color,
                     rt.shadow, 1, 0, 0);
        }
    }
}

} // namespace vt
