/*
 * Draws text into a windowless picture box: PicBox keeps a position in twips, a font, fore and
 * back colours, an optional picture and a persistent 96-dpi QImage, and each of its setters
 * repaints or resizes that image before calling changed so a view can follow. PrintTxt and
 * PrintAryTable work out pixel positions as 16-bit values through I16, which throws Overflow; each
 * catches it, stops drawing, and shows a box titled with its own name. PicLayoutPar writes a box
 * as, or applies to it, an 11-field comma text. PrintTableText reads an escaped two-dimensional
 * text into rows and hands them to PrintAryTable.
 */
#include "core/mdlPicEffect.h"

#include "core/CodePage.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/VbColor.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/mdlText.h"
#include "core/rtf/CjkFonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vt
{

namespace
{

// Set on every image so fonts measured against it use 96 dpi: 96 / 0.0254 m is about 3779.5,
// rounded to 3780.
constexpr int kDotsPerMeter96 = 3780; // 96 dpi

// A 16-bit pixel value that overflows ends the drawing, as it would have on
// the original surface.
struct Overflow {
};
const QString kOverflow = QStringLiteral("溢出");

// Throws instead of wrapping: 32767 passes, 40000 throws, and the catch in the drawing routine
// ends the drawing.
qint16 I16(qint64 v)
{
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        throw Overflow{};
    return static_cast<qint16>(v);
}

// A size below zero becomes zero, which gives a null image; callers check isNull before painting.
QImage NewImage(int w, int h, const QColor& fill)
{
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(kDotsPerMeter96);
    img.setDotsPerMeterY(kDotsPerMeter96);
    img.fill(fill);
    return img;
}

// Not GetColLen: that caps the width at 32767 bytes, which would hide the
// overflow the table drawing reports.
int LongestLineBytes(const QString& text)
{
    int best = 0;
    // Each line is measured in code-page bytes, not in characters, and the widest line counts.
    for (const QString& line : SplitLines(text))
        best = std::max(best, CodePage::ByteLen(line));
    return best;
}

// The whole trimmed text must be a finite number: " 12.5 " gives 12.5, while "12px" fails and the
// caller keeps its default.
bool DecimalNumber(const QString& s, double* v)
{
    bool ok = false;
    *v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(*v);
}

// An escaped list where an empty text is one empty element.
QStringList SplitEscaped(const QString& t, QChar d)
{
    // Starting with one empty element makes an empty text yield [""] rather than an empty list.
    QStringList out{QString()};
    SplitEsc(out, t, d); // leaves out as it is for an empty text
    return out;
}

// Reads a two-dimensional AryText into rows of cells; a row of the wrong
// size stays empty. Returns false for anything but a readable 2-D array.
// Not ArySplit: a broken text here draws nothing and shows no box of its own.
bool ReadTable(const QString& aryText, QList<QStringList>* rows, bool* isArray)
{
    *isArray = false;
    // The expected form is "ub1,ub2>row|row", each row's cells split on '/': "1,2>a/b/c|d/e/f"
    // gives two rows of three cells.
    if (aryText.isEmpty())
        return false;
    const QStringList parts = SplitEscaped(aryText, QLatin1Char('>'));
    if (parts.size() != 2)
        return false;
    const QStringList header = parts[0].split(QLatin1Char(','));
    if (header.isEmpty() || header.size() > 3)
        return false;
    // isArray turns true once the first bound reads as 0 or more, so the caller can tell a
    // readable array of one or three dimensions from text that is no array at all.
    const int ub1 = static_cast<int>(Nearest(LeadingNumber(header[0])));
    if (ub1 < 0)
        return false;
    *isArray = true;
    if (header.size() != 2)
        return false;
    const int ub2 = static_cast<int>(Nearest(LeadingNumber(header[1])));
    const QStringList level1 = SplitEscaped(parts[1], QLatin1Char('|'));
    // Extra rows past ub1 are ignored; too few rows reject the whole text.
    if (ub2 < 0 || level1.size() < ub1 + 1)
        return false;
    rows->clear();
    for (int i = 0; i <= ub1; ++i) {
        QStringList cells = SplitEscaped(level1[i], QLatin1Char('/'));
        if (cells.size() != ub2 + 1)
            cells = QStringList(QList<QString>(ub2 + 1));
        rows->append(cells);
    }
    return true;
}

} // namespace

QColor ColorFromVb(qint32 colour)
{
    const quint32 c = static_cast<quint32>(colour);
    // With the high bit set, the low byte picks a palette role, and any byte not listed gives
    // Window. Without an application object, a default palette is used.
    if (c & 0x80000000u) {
        const QPalette pal = qGuiApp ? QGuiApplication::palette() : QPalette();
        switch (c & 0xFF) {
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        case 0x0D:
            return pal.color(QPalette::Highlight);
        case 0x0E:
            return pal.color(QPalette::HighlightedText);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        case 0x0F:
            return pal.color(QPalette::Button);
        default:
            return pal.color(QPalette::Window);
        }
    }
    return FromVbColor(colour);
}

qint32 VbFromColor(const QColor& colour)
{
    return ToVbColor(colour);
}

PicBox::PicBox()
{
    // The box starts at zero size, so its image stays null until move gives it pixels.
    InstallCjkFontSubstitutes();
    font_ = QFont(QStringLiteral("宋体"));
    font_.setPointSizeF(9);
    image_ = NewImage(0, 0, ColorFromVb(back_));
}

void PicBox::move(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    const int w = std::max(TwipsToPx(width), 0);
    const int h = std::max(TwipsToPx(height), 0);
    // A new image is made only when the pixel size changes. The old drawing is copied to the
    // top-left corner, so growing keeps it on back-colour fill and shrinking crops it.
    if (w != image_.width() || h != image_.height()) {
        QImage img = NewImage(w, h, ColorFromVb(back_));
        if (!img.isNull() && !image_.isNull()) {
            QPainter p(&img);
            p.drawImage(0, 0, image_);
        }
        image_ = img;
    }
    changed();
}

void PicBox::setFont(const QFont& font)
{
    font_ = font;
    changed();
}

void PicBox::setForeColor(qint32 colour)
{
    fore_ = colour;
    changed();
}

void PicBox::setBackColor(qint32 colour)
{
    back_ = colour;
    // setBackColor and setPicture both call cls, so either one erases the drawing.
    cls();
}

void PicBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    cls();
}

void PicBox::cls()
{
    image_.fill(ColorFromVb(back_));
    if (!picture_.isNull() && !image_.isNull()) {
        QPainter p(&image_);
        p.drawImage(0, 0, picture_);
    }
    changed();
}

void PrintTxt(PicBox& box, const QString& text, qint32 shadowColour, qint32 align, qint16 x, qint16 y,
              qint16 dx, qint16 dy, bool clear, qint16 lineGap)
{
    if (clear) {
        box.cls();
        box.setTag(QString());
    }
    if (text.isEmpty())
        return;
    const qint32 fore = box.foreColor();
    QImage& img = box.image();
    // a box of no size measures and places its lines but has nothing to draw on
    std::optional<QPainter> p;
    if (!img.isNull()) {
        p.emplace(&img);
        p->setFont(box.font());
    }
    const QFontMetricsF fm(box.font(), &img);
    try {
        const QStringList lines = SplitLines(text);
        // The line count and every later position go through I16, so a value past 16 bits ends the
        // drawing with the overflow box.
        const qint16 n = I16(lines.size());
        // a line's height with the font's leading, as text heights of a
        // picture box are measured, so lines stack without touching
        const qint16 h = I16(Nearest(fm.lineSpacing()));
        const qint16 innerW = I16(box.scaleWidth());
        const qint16 innerH = I16(box.scaleHeight());
        // The block is centred by halving the space left, dropping any half pixel: innerH 100 with
        // two lines of height 20 gives (100 - 40) / 2 = 30.
        const qint16 blockTop = I16(Nearest(innerH - I16(qint64(n) * h)) / 2);
        for (qint16 i = 0; i < n; i = I16(i + 1)) {
            const QString& line = lines[i];
            const qint16 w = I16(Nearest(fm.horizontalAdvance(line)));
            const qint16 centreX = I16(Nearest(innerW - w) / 2);
            const qint16 ih = I16(qint64(i) * h);
            qint16 X = 0;
            qint16 Y = 0;
            switch (align) {
            case TxtAlignTop:
                X = centreX;
                Y = ih;
                break;
            case TxtAlignBottom:
                X = centreX;
                // The last line (i = n - 1) gets Y = innerH - h, so it ends at the bottom edge.
                Y = I16(Nearest(innerH - I16(qint64(n - i) * h)));
                break;
            case TxtAlignLeft:
                X = 0;
                Y = I16(blockTop + ih);
                break;
            case TxtAlignRight:
                X = I16(Nearest(innerW - w));
                Y = I16(blockTop + ih);
                break;
            default:
                X = x >= 0 ? x : centreX;
                Y = I16(y >= 0 ? y + ih : blockTop + ih);
                break;
            }
            // The gap grows with the line index and is added after placement: with lineGap 5, the
            // third line (i = 2) moves down 10 pixels, and the block is not centred again.
            Y = I16(Y + I16(qint64(i) * lineGap));
            if (shadowColour >= 0) {
                // The fore colour is switched even when there is nothing to paint on, and is set
                // back after each line, so the box ends with its own fore colour.
                box.setForeColor(shadowColour);
                if (p) {
                    p->setPen(ColorFromVb(shadowColour));
                    // Y is the top of the line, while drawText takes the baseline, hence the added
                    // ascent.
                    p->drawText(QPointF(I16(X - dx), I16(Y - dy) + fm.ascent()), line);
                }
            }
            box.setForeColor(fore);
            if (p) {
                p->setPen(ColorFromVb(fore));
                p->drawText(QPointF(X, Y + fm.ascent()), line);
            }
        }
    } catch (const Overflow&) {
        // The painter is ended before changed is called. The tag is not set, so after a clear it
        // stays empty.
        p.reset();
        box.setForeColor(fore);
        box.changed();
        MsgBox(kOverflow, vbInformation, QStringLiteral("mdlPicEffect_PrintTxt"));
        return;
    }
    p.reset();
    box.setTag(text);
    box.changed();
}

QString PicLayoutPar(PicBox& box, bool toText, const QString& text, float sx, float sy, bool move)
{
    if (toText) {
        // Writing scales the font by the smaller factor and applying scales it by the larger: with
        // sx 1.5 and sy 1, size 10 is written as 10 and then applied as 15.
        const double f = std::min(sx, sy);
        const QFont& font = box.font();
        QStringList fields;
        fields << QString::number(Nearest(box.left() * double(sx)))
               << QString::number(Nearest(box.top() * double(sy)))
               << QString::number(Nearest(box.width() * double(sx)))
               << QString::number(Nearest(box.height() * double(sy))) << font.family()
               << QString::number(Nearest(font.pointSizeF() * f))
               << QString(font.bold() ? QStringLiteral("1") : QStringLiteral("0"))
               << QString(font.italic() ? QStringLiteral("1") : QStringLiteral("0"))
               << QString::number(box.foreColor()) << QString::number(box.backColor()) << text;
        return fields.join(QLatin1Char(','));
    }

    const QStringList fields = text.split(QLatin1Char(','));
    // A text with a comma in it splits into more than 11 fields, so nothing is applied and "" is
    // returned.
    if (fields.size() != 11)
        return QString();
    const double f = std::max(sx, sy);
    qint64 p[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        double v = 0;
        // A position that does not read as a number becomes 0. The box moves only when all four
        // fit an int.
        if (DecimalNumber(fields[k], &v))
            p[k] = Nearest(v * ((k % 2 == 0) ? double(sx) : double(sy)));
    }
    if (move && std::all_of(std::begin(p), std::end(p), [](qint64 v) {
            return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        }))
        box.move(int(p[0]), int(p[1]), int(p[2]), int(p[3]));

    QFont font = box.font();
    if (!fields[4].isEmpty())
        font.setFamily(fields[4]);
    double size = 0;
    if (DecimalNumber(fields[5], &size)) {
        const qint64 pt = Nearest(size * f);
        // Only a rounded size from 1 to 2048 is applied.
        if (pt >= 1 && pt <= 2048) // sizes a font cannot take leave it as it is
            font.setPointSizeF(double(pt));
    }
    // Any flag text other than exactly "1" turns bold or italic off.
    font.setBold(fields[6] == QLatin1String("1"));
    font.setItalic(fields[7] == QLatin1String("1"));
    box.setFont(font);
    // Colours are read leniently through ValNumber and rounded half to even. A value outside
    // qint32 leaves that colour as it is. Field 9 goes through setBackColor, which erases the
    // drawing.
    for (int k : {8, 9}) {
        const std::optional<double> v = ValNumber(fields[k]);
        if (!v)
            continue;
        const double c = RoundHalfEven(*v);
        if (c < std::numeric_limits<qint32>::min() || c > std::numeric_limits<qint32>::max())
            continue;
        if (k == 8)
            box.setForeColor(static_cast<qint32>(c));
        else
            box.setBackColor(static_cast<qint32>(c));
    }
    return fields[10];
}

void PrintTableText(PicBox& box, const QString& aryText, qint16 mode)
{
    QList<QStringList> rows;
    bool isArray = false;
    // Text that is no array at all draws nothing and does not even clear the box.
    if (ReadTable(aryText, &rows, &isArray)) {
        PrintAryTable(box, rows, mode);
    } else if (isArray) {
        // a readable array of one or three dimensions is no table
        box.cls();
        MsgBox(QStringLiteral("下标越界"), vbInformation, QStringLiteral("PrintAryTable"));
    }
}

void PrintAryTable(PicBox& box, const QList<QStringList>& cells, qint16 mode)
{
    box.cls();
    // R is the last row index and C the largest column index over all rows. Shorter rows read as
    // empty cells through the cell lambda.
    const int R = static_cast<int>(cells.size()) - 1;
    int C = -1;
    for (const QStringList& row : cells)
        C = std::max(C, static_cast<int>(row.size()) - 1);
    if (R < 0 || C < 0)
        return;
    auto cell = [&](int r, int c) { return c < cells[r].size() ? cells[r][c] : QString(); };
    try {
        // Thirty pixels are held back, and each column starts 15 in, so 15 remain on either side.
        // The row height is the rest of the height split evenly, dropping any remainder.
        const qint16 W = I16(box.scaleWidth() - 30);
        const qint16 rowH = I16(I16(box.scaleHeight() - 30) / (R + 1));
        QList<qint64> width(C + 1, 0);
        for (int c = 0; c <= C; ++c)
            for (int r = 0; r <= R; ++r)
                width[c] = std::max<qint64>(width[c], I16(LongestLineBytes(cell(r, c))));
        QString header;
        for (int c = 0; c <= C; ++c)
            header += cell(0, c) + QLatin1String("  ");
        qint64 total = 0;
        for (qint64 w : width)
            total += w;
        // With every cell empty, the box stays cleared and its tag is unchanged.
        if (total <= 0)
            return;
        // A mode other than 0 measures and returns without drawing or setting the tag.
        if (mode != 0)
            return;
        QList<qint16> left(C + 1, 0);
        qint64 x = 0;
        for (int c = 0; c <= C; ++c) {
            // Each column's share of W is proportional to its widest text: byte widths 4 and 6
            // with W = 370 give 1480 / 10 = 148 and 2220 / 10 = 222. The product passes through
            // I16, so 100 bytes times 400 pixels overflows.
            const qint16 product = I16(width[c] * W);
            width[c] = I16(Nearest(double(product) / double(total)));
            left[c] = I16(x + 15);
            x = I16(x + width[c]);
        }
        if (!box.image().isNull()) {
            QPainter p(&box.image());
            p.setFont(box.font());
            PainterSurface surface(p);
            for (int r = 0; r <= R; ++r)
                for (int c = 0; c <= C; ++c)
                    if (!cell(r, c).isEmpty())
                        PrintText(surface, cell(r, c), left[c], I16(qint64(rowH) * r), width[c], rowH,
                                  box.foreColor(), box.backColor(), 2, 0, 2, 0);
        }
        // The tag holds the header row's cells, each followed by two blanks.
        box.setTag(header);
        box.changed();
    } catch (const Overflow&) {
        // After an overflow the tag is kept, and whatever was already drawn stays on the image.
        box.changed();
        MsgBox(kOverflow, vbInformation, QStringLiteral("PrintAryTable"));
    }
}

} // namespace vt
