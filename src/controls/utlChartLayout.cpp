// Text measuring, the drawing primitives and the layout of title, footnote
// and legend.
#include "controls/utlChart.h"

#include "core/mdlPicEffect.h"
#include "core/mdlString.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace vt {

namespace {
// Measures are taken on an image device, so they are those of the 96-dpi surface.
const QPaintDevice* MeasureDevice()
{
    // Built once on the first call and shared by every later measure, so measuring needs neither a
    // painter nor the chart's own surface.
    static const QImage device(1, 1, QImage::Format_RGB32);
    return &device;
}

// Returns m unchanged when factor or m is not above 0, so empty measures stay 0; otherwise m grows
// by factor units, e.g. factor 0.2, unit 16, m 16 gives Nearest(19.2).
int Pad(float factor, int unit, int m)
{
    return (factor > 0 && m > 0) ? chart::Nearest(double(factor) * unit + m) : m;
}
} // namespace

// Every later textW, textH and drawTextLine call uses drawFont_, so pick the text kind before
// measuring or drawing it.
void utlChart::useFont(ChartText kind) { drawFont_ = texts_[size_t(kind)].font; }

// The width of the widest line: the text is split by SplitLines and each line's advance is
// measured in drawFont_.
int utlChart::textW(const QString& text) const
{
    const QFontMetricsF fm(drawFont_, MeasureDevice());
    double w = 0;
    for (const QString& line : SplitLines(text))
        w = std::max(w, fm.horizontalAdvance(line));
    return chart::Nearest(w);
}

int utlChart::textH(const QString& text) const
{
    // An empty text takes no height, which lets an absent title or footnote take no room.
    if (text.isEmpty())
        return 0;
    const QFontMetricsF fm(drawFont_, MeasureDevice());
    // Line count times one line's height, with at least one line; e.g. "a\nb" with a 15-pixel line
    // height gives 30.
    return chart::Nearest(std::max<qsizetype>(1, SplitLines(text).size()) * fm.height());
}

int utlChart::textHPad(const QString& text, float factor) const
{
    if (text.isEmpty())
        return 0;
    // The padding unit is the height of one line "A"; e.g. factor 1 on a two-line text with
    // 15-pixel lines gives Pad(1, 15, 30) = 45.
    return Pad(factor, textH(QStringLiteral("A")), textH(text));
}

namespace {
// The largest measure of the non-empty texts from index 1 on (index 0 is
// never used), padded by factor times the measure of "A".
template <typename Measure> int MaxPad(const std::vector<QString>& texts, float factor, Measure measure)
{
    // Stays 0 when every text is empty, and Pad then returns 0 too, so an empty list takes no
    // room.
    int m = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        if (!texts[i].isEmpty())
            m = std::max(m, measure(texts[i]));
    return Pad(factor, measure(QStringLiteral("A")), m);
}

template <typename Measure>
int MaxPad(const std::vector<std::vector<QString>>& texts, float factor, Measure measure)
{
    int m = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        m = std::max(m, MaxPad(texts[i], 0, measure));
    return Pad(factor, measure(QStringLiteral("A")), m);
}
} // namespace

int utlChart::maxTextHPad(const std::vector<QString>& texts, float factor) const
{
    return MaxPad(texts, factor, [this](const QString& t) { return textH(t); });
}

int utlChart::maxTextHPad(const TextGrid& texts, float factor) const
{
    return MaxPad(texts, factor, [this](const QString& t) { return textH(t); });
}

int utlChart::maxTextWPad(const std::vector<QString>& texts, float factor) const
{
    return MaxPad(texts, factor, [this](const QString& t) { return textW(t); });
}

int utlChart::maxTextWPad(const TextGrid& texts, float factor) const
{
    return MaxPad(texts, factor, [this](const QString& t) { return textW(t); });
}

void utlChart::drawTextLine(const QString& line, int x, int y, int rotation, int32_t colour)
{
    // With no active painter_ a local painter is begun on surface_; it ends when own leaves scope
    // at the end of this call.
    QPainter own;
    QPainter* p = painter_;
    if (!p) {
        own.begin(&surface_);
        p = &own;
    }
    // save and restore keep the font, pen and transform of a shared painter_ as the caller set
    // them.
    p->save();
    p->setFont(drawFont_);
    p->setPen(ColorFromVb(colour));
    // drawText places the baseline at the point, so drawing at the ascent puts the top of the text
    // at y.
    const double ascent = QFontMetricsF(drawFont_, MeasureDevice()).ascent();
    // (x, y) is the top left of the text cell; turned texts turn around it
    // counter-clockwise by the angle.
    p->translate(x, y);
    // Whole turns are dropped; the negated angle turns the text counter-clockwise on a y-down
    // surface.
    const int a = rotation % 360;
    if (a != 0)
        p->rotate(-a);
    p->drawText(QPointF(0, ascent), line);
    p->restore();
}

void utlChart::gradientRect(int x, int y, int w, int h, int32_t c1, int32_t c2, bool vertical)
{
    // No painter_ or a zero width or height draws nothing; a negative size is turned into a proper
    // rectangle by normalized().
    if (!painter_ || w == 0 || h == 0)
        return;
    int r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
    chart::SplitRGB(c1, r1, g1, b1);
    chart::SplitRGB(c2, r2, g2, b2);
    const QRectF rect = QRectF(x, y, w, h).normalized();
    // c1 sits at the top or left edge and c2 at the bottom or right edge, blended in between.
    QLinearGradient grad = vertical ? QLinearGradient(rect.topLeft(), rect.bottomLeft())
                                    : QLinearGradient(rect.topLeft(), rect.topRight());
    grad.setColorAt(0, QColor(r1, g1, b1));
    grad.setColorAt(1, QColor(r2, g2, b2));
    painter_->fillRect(rect, grad);
}

void utlChart::drawLine(int x1, int y1, int x2, int y2, int32_t colour, bool dotted)
{
    if (!painter_)
        return;
    QPen pen(ColorFromVb(colour));
    pen.setWidth(1);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    // The pen is set even when the ends coincide, so a later draw on painter_ still gets this pen.
    painter_->setPen(pen);
    // The end point itself is left out, as the platform's line primitive does.
    if (x1 == x2 && y1 == y2)
        return;
    // Each end coordinate is stepped one pixel back toward the start; e.g. (0,0) to (10,5) is
    // drawn to (9,4).
    const int dx = x2 > x1 ? -1 : (x2 < x1 ? 1 : 0), dy = y2 > y1 ? -1 : (y2 < y1 ? 1 : 0);
    painter_->drawLine(x1, y1, x2 + dx, y2 + dy);
}

void utlChart::drawArrow(int cx, int cy, double startRad, int32_t colour)
{
    if (!painter_)
        return;
    const QColor c = ColorFromVb(colour);
    painter_->setPen(c);
    painter_->setBrush(c);
    // drawPie takes angles in sixteenths of a degree; the span is a fixed 0.2 radian, about 11.46
    // degrees or 183 sixteenths, on a 32-pixel circle around (cx, cy).
    const double deg = startRad * 180 / 3.14159265358979;
    painter_->drawPie(QRect(cx - 16, cy - 16, 32, 32), chart::Nearest(deg * 16),
                      chart::Nearest(0.2 * 180 / 3.14159265358979 * 16));
    // The brush is cleared so later rectangles on the shared painter are not filled.
    painter_->setBrush(Qt::NoBrush);
}

void utlChart::drawLayout()
{
    ChartLayout& L = layout_;
    L.SurfaceWidth = surface_.width();
    L.SurfaceHeight = surface_.height();
    // The margin is 2.5% of the width and at least 10 pixels; e.g. 800 pixels wide gives 20.
    L.ChartMargin = std::max(10, chart::Nearest(L.SurfaceWidth * 0.025));

    useFont(ChartText::Title);
    L.TitleHeight = textHPad(title_, 1.0f);
    const TextStyle& t = texts_[size_t(ChartText::Title)];
    // Alignments 1 to 4 give PrintTxt a box as wide as the surface; any other alignment passes
    // width 0.
    const bool titleBox = titleAlign_ >= 1 && titleAlign_ <= 4;
    PrintTxt(title_, 0, 0, titleBox ? L.SurfaceWidth : 0, L.TitleHeight, t.color, t.shadow, titleAlign_, 1,
             0);

    useFont(ChartText::Footnote);
    // The footnote's band is measured the same way as the title's and placed against the bottom
    // edge.
    L.FootnoteHeight = textHPad(footnote_, 1.0f);
    const TextStyle& f = texts_[size_t(ChartText::Footnote)];
    const bool footBox = footnoteAlign_ >= 1 && footnoteAlign_ <= 4;
    PrintTxt(footnote_, 0, L.SurfaceHeight - L.FootnoteHeight, footBox ? L.SurfaceWidth : 0, L.FootnoteHeight,
             f.color, f.shadow, footnoteAlign_, 1, 0);

    useFont(ChartText::LegendText);
    // The rows take the tallest legend text plus half a line of "A"; the fallback keeps a usable
    // row height when every legend text is empty.
    L.LegendRowHeight = maxTextHPad(legendTexts_, 0.5f);
    if (L.LegendRowHeight == 0)
        L.LegendRowHeight = textHPad(QStringLiteral("A"), 0.5f);
    L.LegendMarkSize = textHPad(QStringLiteral("A"), 0.2f);
    // A column holds the widest legend text padded by one "A" line height, the mark, and the chart
    // margin.
    L.LegendColWidth = maxTextWPad(legendTexts_, 1.0f) + L.LegendMarkSize + L.ChartMargin;

    if (showLegend_) {
        // The legend uses the whole height between the title and the footnote.
        L.LegendHeight = L.SurfaceHeight - L.TitleHeight - L.FootnoteHeight;
        chart::LegendGrid(L.LegendHeight, L.LegendRowHeight, colCount_, L.LegendRows, L.LegendCols);
        L.LegendWidth = L.LegendColWidth * L.LegendCols;
        const int gap = chart::Nearest(textW(QStringLiteral("A")) * 0.5);
        // The block of rows is centred in that height; e.g. height 400, row height 20, 5 rows,
        // title 30 gives (400 - 100) / 2 + 30 = 180.
        const int top =
            chart::Nearest((L.LegendHeight - L.LegendRowHeight * L.LegendRows) / 2.0 + L.TitleHeight);
        // The legend is right-aligned against the surface edge.
        const int left = L.SurfaceWidth - L.LegendWidth;
        const int markTop = chart::Nearest((L.LegendRowHeight - L.LegendMarkSize) / 2.0);
        const TextStyle& lt = texts_[size_t(ChartText::LegendText)];
        int i = 1;
        // Entries fill each column top to bottom before the next column starts; entry numbers
        // start at 1 and stop after colCount_.
        for (int c = 1; c <= L.LegendCols && L.LegendRows > 0; ++c) {
            for (int r = 1; r <= L.LegendRows && i <= colCount_; ++r, ++i) {
                const int x = left + (c - 1) * L.LegendColWidth;
                const int y = top + (r - 1) * L.LegendRowHeight;
                // A column without a stored colour is drawn with colour 0.
                const int32_t colour = i < int(legendColors_.size()) ? legendColors_[size_t(i)] : 0;
                painter_->setPen(ColorFromVb(chart::ShiftColor(colour, 180)));
                painter_->setBrush(ColorFromVb(colour));
                painter_->drawRect(x, y + markTop, L.LegendMarkSize, L.LegendMarkSize);
                painter_->setBrush(Qt::NoBrush);
                if (i < int(legendTexts_.size()))
                    PrintTxt(legendTexts_[size_t(i)], x + L.LegendMarkSize + gap, y, 0, L.LegendRowHeight,
                             lt.color, lt.shadow, 0, 1, 0);
            }
        }
    } else {
        L.LegendHeight = 0;
        L.LegendWidth = 0;
    }

    // These measures feed the plot's layout; drawPie reads RowTextHeight and ColText2Height from
    // here.
    useFont(ChartText::RowText);
    L.RowTextHeight = maxTextHPad(rowTexts_, 0);
    useFont(ChartText::ColText);
    L.ColTextWidth = maxTextWPad(colTexts_, 1.0f);
    L.ColTextHeight = maxTextHPad(colTexts_, 0);
    useFont(ChartText::ColText2);
    L.ColText2Width = maxTextWPad(colTexts2_, 1.0f);
    L.ColText2Height = maxTextHPad(colTexts2_, 0);
}

} // namespace vt
