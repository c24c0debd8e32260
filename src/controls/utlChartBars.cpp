// The value scale, the bar painter with its seven styles and the vertical
// and horizontal bar charts.
#include "controls/utlChart.h"

#include "core/MsgBox.h"
#include "core/mdlPicEffect.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vt {

namespace {
const QString kDivByZero = QStringLiteral("除数为零");
const QString kSubscript = QStringLiteral("下标越界");
constexpr double kArrowUp = 4.612389;     // 3pi/2 - 0.1: a wedge whose apex points up
constexpr double kArrowRight = 3.0415926; // pi - 0.1: apex points right
} // namespace

// Takes the range, step count and label texts from chart::CalcScaleRange and, when it reports
// failure, leaves the previous scale and measures untouched. On success it overwrites scaleMin_,
// scaleMax_ and scaleCount_, so an automatic scale replaces whatever values the host set. Heights
// are measured on "A" in the scale font.
void utlChart::calcScale()
{
    const chart::ScaleResult s =
        chart::CalcScaleRange(scaleAuto_, scaleMin_, scaleMax_, data_, rowCount_, colCount_);
    if (!s.ok)
        return;
    scaleMin_ = s.min;
    scaleMax_ = s.max;
    scaleCount_ = int16_t(s.count);
    layout_.ScaleTexts = s.texts;
    useFont(ChartText::ScaleText);
    layout_.ScaleTextHeight = textHPad(QStringLiteral("A"), 0.5f);
    std::vector<QString> labels(s.texts.begin(), s.texts.end()); // label 0 is not measured
    layout_.ScaleTextWidth = maxTextWPad(labels, 2.0f);
}

// Paints one bar of w by h pixels from (x, y). A negative w or h extends the bar left or up,
// because the corners are taken as min/max of the two ends. It needs painter_, so it works only
// while Refresh draws, and a zero extent draws nothing.
void utlChart::bar(int x, int y, int w, int h, bool vertical, int32_t colour, int style)
{
    if (!painter_ || w * h == 0)
        return;
    QPainter& p = *painter_;
    const int x0 = std::min(x, x + w - 1), x1 = std::max(x, x + w - 1);
    const int y0 = std::min(y, y + h - 1), y1 = std::max(y, y + h - 1);
    const QRect outline(x0, y0, x1 - x0, y1 - y0); // a 1-pixel pen covers both edges
    // n is the thickness across the bar, the width for vertical bars and the height for horizontal
    // ones. m is half of it, rounded, where style 6 splits its two gradients.
    const int n = vertical ? w : h;
    const int m = chart::Nearest(n / 2.0);
    int R = 0, G = 0, B = 0;
    chart::SplitRGB(colour, R, G, B);
    auto shift = [&](int k) { return chart::ShiftColor(colour, k); };
    auto frame = [&](int32_t c) {
        p.setPen(ColorFromVb(c));
        p.setBrush(Qt::NoBrush);
        p.drawRect(outline);
    };
    p.setBrush(Qt::NoBrush);
    // An out-of-range style draws nothing for horizontal bars. Vertical bars get a solid fill,
    // framed in the bar colour above 6 and in the 180-shifted colour below 0.
    if (style < 0 || style > 6) {
        if (!vertical)
            return;
        p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), ColorFromVb(colour));
        frame(style > 6 ? colour : shift(180));
        return;
    }
    switch (style) {
    case 0:
        p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), ColorFromVb(colour));
        frame(shift(180));
        break;
    case 1:
    case 2: {
        const bool reversed = style == 2;
        if (vertical)
            gradientRect(x, y, w, h, shift(reversed ? -100 : 150), shift(reversed ? 150 : -100), true);
        else
            gradientRect(x, y, w, h, shift(reversed ? 150 : -100), shift(reversed ? -100 : 150), false);
        // The inverting raster op keeps the frame visible over any gradient. The mode must be
        // reset afterwards, or every later drawing on the shared painter would keep inverting.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        frame(0);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case 3:
    case 4:
    case 5: {
        // Each 1-pixel line across the thickness gets its own shade, and the frame takes the last
        // shade. With a negative extent n is negative, no line is drawn and the frame keeps the
        // bar colour.
        int32_t last = colour;
        for (int l = 1; l <= n; ++l) {
            const int s = chart::BarShadeShift(style, l, n);
            last = chart::RGB(R + s, G + s, B + s);
            p.setPen(ColorFromVb(last));
            if (vertical)
                p.drawLine(x0 + l - 1, y0, x0 + l - 1, y1);
            else
                p.drawLine(x0, y0 + l - 1, x1, y0 + l - 1);
        }
        frame(last);
        break;
    }
    // Two mirrored gradients meet dark-light-dark across the thickness, split at m.
    case 6:
        if (vertical) {
            gradientRect(x, y, m, h, shift(-150), shift(30), false);
            gradientRect(x + m, y, w - m, h, shift(30), shift(-150), false);
        } else {
            gradientRect(x, y, w, m, shift(-150), shift(30), true);
            gradientRect(x, y + m, w, h - m, shift(30), shift(-150), true);
        }
        frame(shift(-150));
        break;
    }
}

// Computes the scale first, because the plot depends on scaleMax_. It stops with a message box
// when the data grid does not cover RowCount by ColumnCount, or when scaleMax_ is zero, since bar
// heights are divided by it.
void utlChart::drawBarV()
{
    using chart::Nearest;
    calcScale();
    if (!data_.contains(rowCount_, colCount_)) {
        MsgBox(kSubscript, vbInformation, QStringLiteral("utlChart_Draw2DBarV"));
        return;
    }
    if (scaleMax_ == 0) {
        MsgBox(kDivByZero, vbInformation, QStringLiteral("utlChart_Draw2DBarV"));
        return;
    }
    const ChartLayout& L = layout_;
    // Leaves room on the left for the margin and the scale labels. The right edge xR also leaves
    // room for the legend and the second scale.
    const int xL = L.ChartMargin + L.ScaleTextWidth;
    const int xR = L.SurfaceWidth - L.LegendWidth - L.ScaleTextWidth - L.ChartMargin;
    const bool rot1 = colTextRotation_ == 1 || colTextRotation_ == 2;
    const bool rot2 = colTextRotation2_ == 1 || colTextRotation2_ == 2;
    // A column text turned by 90 or -90 takes up its width vertically, so the band under the
    // baseline uses the width then.
    const int cb = rot1 ? L.ColTextWidth : L.ColTextHeight;
    const int ub = rot2 ? L.ColText2Width : L.ColText2Height;
    const int yB = L.SurfaceHeight - L.FootnoteHeight - L.RowTextHeight - cb -
                   (L.FootnoteHeight == 0 ? L.ChartMargin : 0);
    // The margin is added only where no footnote or title takes its place. P is the plot height
    // from the baseline up to below the upper column texts.
    const int P = yB - L.TitleHeight - ub - (L.TitleHeight == 0 ? L.ChartMargin : 0);
    const int count = std::max<int>(1, scaleCount_);
    std::vector<int> gy(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        gy[size_t(i)] = Nearest(yB - double(int16_t(P * i)) / count + 1);
    // G is the width of one row group: 600 pixels over 3 rows gives 200.
    const float G = float(xR - xL) / float(rowCount_);
    const bool scaleShown = scaleVisible_ || scaleVisible2_;

    // Gridline 0 is skipped because the baseline is drawn last over it. A colour of -1 means that
    // line is not drawn.
    if (scaleShown && colorScaleLine_ != -1)
        for (int i = 1; i <= count; ++i)
            drawLine(xL, gy[size_t(i)], xR, gy[size_t(i)], colorScaleLine_, true);
    useFont(ChartText::ScaleText);
    const TextStyle& st = texts_[size_t(ChartText::ScaleText)];
    const int aw = textW(QStringLiteral("A"));
    // The bound on ScaleTexts covers a failed calcScale, whose older texts may be fewer than
    // count.
    for (int i = 0; i <= count && i < L.ScaleTexts.size(); ++i) {
        if (scaleVisible_)
            PrintTxt(L.ScaleTexts[i], xL - aw, gy[size_t(i)], 0, 0, st.color, st.shadow, 2, 1, 0);
        if (scaleVisible2_)
            PrintTxt(L.ScaleTexts[i], xR + aw, gy[size_t(i)], 0, 0, st.color, st.shadow, 0, 1, 0);
    }
    if (scaleShown) {
        if (colorScale_ != -1) {
            // The axis runs 16 pixels above the plot top, with the arrow 24 pixels above it.
            drawLine(xL, yB, xL, yB - P - 16, colorScale_);
            drawArrow(xL, yB - P - 24, kArrowUp, colorScale_);
        }
        if (colorScale2_ != -1) {
            drawLine(xR, yB, xR, yB - P - 15, colorScale2_);
            drawArrow(xR, yB - P - 24, kArrowUp, colorScale2_);
        }
    }
    // Dividers between row groups start at group 2. They depend only on colorScale_, not on
    // whether the scale is shown.
    if (colorScale_ != -1)
        for (int r = 2; r <= rowCount_; ++r) {
            const int gx = chart::GroupStart(xL, G, r);
            drawLine(gx, yB, gx, yB - P, colorScale_);
        }

    const int bw = chart::BarThickness(G, colCount_);
    const TextStyle& ct = texts_[size_t(ChartText::ColText)];
    const TextStyle& ct2 = texts_[size_t(ChartText::ColText2)];
    const TextStyle& rt = texts_[size_t(ChartText::RowText)];
    for (int r = 1; r <= rowCount_; ++r) {
        const int gx = chart::GroupStart(xL, G, r);
        for (int c = 1; c <= colCount_; ++c) {
            const int cx = chart::BarCentre(G, colCount_, c, gx);
            // ty is the top of the bar, so the bar's rows ty..ty+h-1 end exactly on the baseline
            // yB.
            const int h = chart::BarExtent(data_.at(r, c), scaleMax_, P);
            const int ty = yB + 1 - h;
            bar(Nearest(cx - bw / 2.0), ty, bw, h, true, legendColors_[size_t(c)], chartStyle_);

            useFont(ChartText::ColText);
            const QString& t1 = colTexts_[size_t(r)][size_t(c)];
            const int a1 = textW(QStringLiteral("A"));
            // At rotation 90 the text reads upwards, starting its width plus 0.3 "A" below the
            // baseline so it ends just under it. At -90 it reads downwards from 0.3 "A" below.
            // Otherwise it is centred on the bar with its top at yB.
            if (colTextRotation_ == 1)
                PrintTxt(t1, Nearest(cx - textH(t1) / 2.0), Nearest(yB + textW(t1) + 0.3 * a1), 0, 0,
                         ct.color, ct.shadow, 0, 0, 90);
            else if (colTextRotation_ == 2)
                PrintTxt(t1, Nearest(cx + textH(t1) / 2.0), Nearest(yB + 0.3 * a1), 0, 0, ct.color, ct.shadow,
                         0, 0, -90);
            else
                PrintTxt(t1, cx, yB, 0, 0, ct.color, ct.shadow, 1, 0, 0);

            useFont(ChartText::ColText2);
            const QString& t2 = colTexts2_[size_t(r)][size_t(c)];
            const int a2 = textW(QStringLiteral("A"));
            // The upper text ends just above the bar top. Unrotated, it is bottom-aligned, either
            // on the plot top line for every bar when iColStyle is 1, or on the bar's own top.
            if (colTextRotation2_ == 1)
                PrintTxt(t2, Nearest(cx - textH(t2) / 2.0), Nearest(ty - 0.3 * a2), 0, 0, ct2.color,
                         ct2.shadow, 0, 0, 90);
            else if (colTextRotation2_ == 2)
                PrintTxt(t2, Nearest(cx + textH(t2) / 2.0), Nearest(ty - textW(t2) - 0.3 * a2), 0, 0,
                         ct2.color, ct2.shadow, 0, 0, -90);
            else
                PrintTxt(t2, cx, iColStyle == 1 ? yB + 1 - P : yB - h, 0, 0, ct2.color, ct2.shadow, 1, 3, 0);
        }
        useFont(ChartText::RowText);
        const QString& rtxt = rowTexts_[size_t(r)];
        // The row text is centred across the whole group width and within its own height, below
        // the column text band.
        PrintTxt(rtxt, gx, yB + cb, Nearest(G), textH(rtxt), rt.color, rt.shadow, 1, 1, 0);
    }
    // The baseline is drawn last so it lies over the bar bottoms and gridline 0.
    drawLine(xL, yB, xR, yB, colorScaleBase_);
}

void utlChart::drawBarH()
{
    using chart::Nearest;
    calcScale();
    if (!data_.contains(rowCount_, colCount_)) {
        MsgBox(kSubscript, vbInformation, QStringLiteral("utlChart_Draw2DBarH"));
        return;
    }
    if (scaleMax_ == 0) {
        MsgBox(kDivByZero, vbInformation, QStringLiteral("utlChart_Draw2DBarH"));
        return;
    }
    const ChartLayout& L = layout_;
    // In horizontal bars the row texts are turned -90, so their height sets a width on the left,
    // followed by the right-aligned column texts.
    const int xL = L.ChartMargin + L.RowTextHeight + L.ColTextWidth;
    const int yB =
        L.SurfaceHeight - L.FootnoteHeight - L.ScaleTextHeight - (L.FootnoteHeight == 0 ? L.ChartMargin : 0);
    const int yT = L.ScaleTextHeight + L.TitleHeight + (L.TitleHeight == 0 ? L.ChartMargin : 0);
    // The legend width is subtracted only when the legend is shown. Upper texts to the right of
    // the bars also take ColText2Width.
    const int PW = L.SurfaceWidth - xL - L.ColText2Width - (showLegend_ ? L.LegendWidth : 0) - L.ChartMargin;
    const int count = std::max<int>(1, scaleCount_);
    std::vector<int> gx(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        gx[size_t(i)] = Nearest(xL + double(int16_t(PW * i)) / count - 1);
    const float GH = float(yB - yT) / float(rowCount_);
    const bool scaleShown = scaleVisible_ || scaleVisible2_;

    if (scaleShown && colorScaleLine_ != -1)
        for (int i = 1; i <= count; ++i)
            drawLine(gx[size_t(i)], yB, gx[size_t(i)], yT, colorScaleLine_, true);
    useFont(ChartText::ScaleText);
    const TextStyle& st = texts_[size_t(ChartText::ScaleText)];
    for (int i = 0; i <= count && i < L.ScaleTexts.size(); ++i) {
        if (scaleVisible_)
            PrintTxt(L.ScaleTexts[i], gx[size_t(i)], yB, 0, 0, st.color, st.shadow, 1, 0, 0);
        if (scaleVisible2_)
            PrintTxt(L.ScaleTexts[i], gx[size_t(i)], yT, 0, 0, st.color, st.shadow, 1, 3, 0);
    }
    if (scaleShown) {
        if (colorScale_ != -1) {
            // The axis runs 16 pixels past the plot width, and the arrow sits 32 pixels past it.
            drawLine(xL, yB, xL + PW + 16, yB, colorScale_);
            drawArrow(xL + PW + 32, yB, kArrowRight, colorScale_);
        }
        if (colorScale2_ != -1) {
            drawLine(xL, yT, xL + PW + 16, yT, colorScale2_);
            drawArrow(xL + PW + 32, yT, kArrowRight, colorScale2_);
        }
    }
    if (colorScale_ != -1)
        for (int r = 2; r <= rowCount_; ++r) {
            const int gy = chart::GroupStart(yT, GH, r);
            drawLine(xL, gy, xL + PW, gy, colorScale_);
        }

    const int bt = chart::BarThickness(GH, colCount_);
    const TextStyle& ct = texts_[size_t(ChartText::ColText)];
    const TextStyle& ct2 = texts_[size_t(ChartText::ColText2)];
    const TextStyle& rt = texts_[size_t(ChartText::RowText)];
    for (int r = 1; r <= rowCount_; ++r) {
        const int gy = chart::GroupStart(yT, GH, r);
        for (int c = 1; c <= colCount_; ++c) {
            const int cy = chart::BarCentre(GH, colCount_, c, gy);
            const int len = chart::BarExtent(data_.at(r, c), scaleMax_, PW);
            // Every bar starts at xL and grows right by len. The column text is right-aligned just
            // left of xL, and the upper text starts just past the bar's end.
            bar(xL, Nearest(cy - bt / 2.0), len, bt, false, legendColors_[size_t(c)], chartStyle_);
            useFont(ChartText::ColText);
            PrintTxt(colTexts_[size_t(r)][size_t(c)], Nearest(xL - 0.3 * textH(QStringLiteral("A"))), cy, 0,
                     0, ct.color, ct.shadow, 2, 1, 0);
            useFont(ChartText::ColText2);
            PrintTxt(colTexts2_[size_t(r)][size_t(c)], Nearest(xL + len + 0.3 * textH(QStringLiteral("A"))),
                     cy, 0, 0, ct2.color, ct2.shadow, 0, 1, 0);
        }
        useFont(ChartText::RowText);
        const QString& rtxt = rowTexts_[size_t(r)];
        // The rotated row text takes up its width vertically, so it is centred in the group by
        // starting at gy + (GH - width) / 2.
        PrintTxt(rtxt, xL - L.ColTextWidth, Nearest(gy + (GH - textW(rtxt)) / 2.0), 0, 0, rt.color, rt.shadow,
                 0, 0, -90);
    }
    // The vertical base axis at xL is drawn last, over the bar starts.
    drawLine(xL, yB, xL, yT, colorScaleBase_);
}

} // namespace vt
