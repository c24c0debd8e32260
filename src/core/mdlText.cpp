/*
 * Implements the text drawing of mdlText.h on the abstract TextSurface. PainterSurface adapts a
 * QPainter: it measures with the painter's font against its device and converts colour codes to
 * and from Qt colours. PrintText measures the whole block and the pitch of one line, places each
 * line by the alignment codes and passes the visible lines to PrintTextLine. PrintTextLine draws
 * the shadow copies, then the outline copies, then the text, each through PrintTextAt, so the text
 * ends up on top.
 */
#include "core/mdlText.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace vt {

// The starting colour is read from the pen, so ForeColor is right even before any setForeColor
// call.
PainterSurface::PainterSurface(QPainter& painter) : p_(painter), fore_(VbFromColor(painter.pen().color())) {}

void PainterSurface::setForeColor(int32_t colour)
{
    // fore_ keeps the code that was set, so ForeColor returns it without converting back from
    // QColor.
    fore_ = colour;
    p_.setPen(ColorFromVb(colour));
}

void PainterSurface::TextOut(double x, double y, const QString& text)
{
    const QFontMetricsF fm(p_.font(), p_.device());
    // drawText puts the baseline at the point, while TextOut takes the top-left corner, so the
    // ascent is added. For example, y 10 with an ascent of 12 puts the baseline at 22.
    p_.drawText(QPointF(x, y + fm.ascent()), text);
}

double PainterSurface::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(p_.font(), p_.device());
    double widest = 0;
    // A multi-line text is as wide as its widest line.
    for (const QString& line : SplitLines(text))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

double PainterSurface::TextHeight(const QString& text) const
{
    const QFontMetricsF fm(p_.font(), p_.device());
    // The height is one font height per line, with at least one line, so an empty text still
    // measures one line.
    return fm.height() * std::max<qsizetype>(SplitLines(text).size(), 1);
}

// Without a device the height is 0, and PrintText's visibility test then skips every line.
double PainterSurface::ScaleHeight() const { return p_.device() ? p_.device()->height() : 0; }

void PrintText(TextSurface& surface, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
               int32_t textColour, int32_t outlineColour, int32_t shadowDepth, int32_t outlineWidth,
               int32_t alignH, int32_t alignV)
{
    if (text.isEmpty())
        return;
    const double blockW = double(Nearest(surface.TextWidth(text)));
    const double blockH = double(Nearest(surface.TextHeight(text)));
    // The pitch is the height of a single line, measured on "A"; line i is placed i pitches below
    // the first.
    const double pitch = double(Nearest(surface.TextHeight(QStringLiteral("A"))));
    if (pitch <= 0) {
        MsgBox(QStringLiteral("无法度量文字"), vbInformation, QStringLiteral("clsText_PrintText"));
        return;
    }
    const double scaleHeight = surface.ScaleHeight();
    // Empty lines keep their place in the pitch.
    const QStringList lines = SplitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const double lineW = surface.TextWidth(lines[i]);
        double left = x;
        switch (alignH) {
        case 1:
            // With width 100, blockW 60 and lineW 40: code 1 gives x+60, code 2 gives x+30, code 3
            // gives x+20 for every line, and code 4 gives x+40, so the line ends at the block's
            // right edge x+80.
            left = x + width - lineW;
            break;
        case 2:
            left = x + (width - lineW) / 2;
            break;
        case 3:
            left = x + (width - blockW) / 2;
            break;
        case 4:
            left = x + (width + blockW) / 2 - lineW;
            break;
        default:
            break;
        }
        double top = y + i * pitch;
        if (alignV == 1)
            top = y + (height - blockH) / 2 + i * pitch;
        else if (alignV == 2)
            top = y + height - blockH + i * pitch;
        const qint64 l = Nearest(left);
        const qint64 t = Nearest(top);
        // A line is skipped only when it lies wholly above 0 or starts at or below the surface
        // height.
        if (t + pitch > 0 && t < scaleHeight)
            PrintTextLine(surface, lines[i], int32_t(l), int32_t(t), textColour, outlineColour, shadowDepth,
                          outlineWidth);
    }
}

void PrintTextLine(TextSurface& surface, const QString& line, int32_t x, int32_t y, int32_t textColour,
                   int32_t outlineColour, int32_t shadowDepth, int32_t outlineWidth)
{
    // An empty line draws nothing and leaves the colour as it was.
    if (line.isEmpty())
        return;
    // -1 is no colour: the surface keeps the one it has.
    if (outlineColour != -1)
        surface.setForeColor(outlineColour);
    const int32_t W = outlineWidth;
    // For each depth j, dx and dy step by 2 across the square j±W, and only offsets on its right
    // or bottom edge are drawn. With W 1 and j 1 that gives (2,0), (0,2) and (2,2); with W 0 it
    // gives only (j,j).
    for (int32_t j = 1; j <= shadowDepth; ++j)
        for (int32_t dx = j - W; dx <= j + W; dx += 2)
            for (int32_t dy = j - W; dy <= j + W; dy += 2)
                if (dx == j + W || dy == j + W)
                    PrintTextAt(surface, line, x + dx, y + dy);
    // Every offset with both dx and dy nonzero is drawn, so W 1 gives the four diagonals (±1,±1)
    // and W 0 draws no outline.
    for (int32_t dx = -W; dx <= W; ++dx)
        for (int32_t dy = -W; dy <= W; ++dy)
            if (dx != 0 && dy != 0)
                PrintTextAt(surface, line, x + dx, y + dy);
    if (textColour != -1)
        surface.setForeColor(textColour);
    PrintTextAt(surface, line, x, y);
}

void PrintTextAt(TextSurface& surface, const QString& text, int32_t x, int32_t y)
{
    surface.TextOut(x, y, text);
}

void CopyFont(QFont& target, const QFont& source)
{
    target.setBold(source.bold());
    target.setItalic(source.italic());
    // When families() is empty the single family is used, so the target always gets a family.
    target.setFamilies(source.families().isEmpty() ? QStringList{source.family()} : source.families());
    // Only a positive size is copied; a source with neither size set leaves the target's size
    // unchanged.
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else if (source.pixelSize() > 0)
        target.setPixelSize(source.pixelSize());
    target.setStrikeOut(source.strikeOut());
    target.setUnderline(source.underline());
    target.setWeight(source.weight());
}

} // namespace vt
