#pragma once
// Text drawing helpers: multi-line text aligned in a box with a drop shadow
// and an outline, and font copying. The module keeps no state; it works on
// what the caller hands in. The widget side (a control's font, the lines of a
// text box as it displays them) is core/widgets/mdlText.h.
#include <QFont>
#include <QString>

#include <cstdint>

class QPainter;

namespace vt {

// Where the text goes: a current colour, text output with its top-left
// corner at a point, and text measures, all in the surface's own units.
class TextSurface {
public:
    virtual ~TextSurface() = default;
    // 32-bit RGB, red in the low byte.
    virtual int32_t ForeColor() const = 0;
    virtual void setForeColor(int32_t colour) = 0;
    virtual void TextOut(double x, double y, const QString& text) = 0;
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;
    virtual double ScaleHeight() const = 0;
};

// A painter as a surface, in the pixels of its device and with its font;
// ForeColor is its pen colour.
class PainterSurface : public TextSurface {
public:
    explicit PainterSurface(QPainter& painter);
    int32_t ForeColor() const override { return fore_; }
    void setForeColor(int32_t colour) override;
    void TextOut(double x, double y, const QString& text) override;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    double ScaleHeight() const override;

private:
    QPainter& p_;
    int32_t fore_;
};

// Horizontal codes of PrintText: 1 each line right-aligned, 2 each line
// centred, 3 the block centred with its lines starting together, 4 the block
// centred with its lines right-aligned in it, others left. Vertical codes:
// 1 block centred, 2 block ending at the bottom, others from the top. The
// box does not clip; lines wholly above or below the surface are skipped.
void PrintText(TextSurface& surface, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
               int32_t textColour, int32_t outlineColour, int32_t shadowDepth, int32_t outlineWidth,
               int32_t alignH, int32_t alignV);
// One line: a shadow shadowDepth units down and to the right, an outline
// outlineWidth units around (diagonals only), both in the outline colour,
// then the line in the text colour (-1: in the outline colour). ForeColor is
// left as the last colour set.
void PrintTextLine(TextSurface& surface, const QString& line, int32_t x, int32_t y, int32_t textColour,
                   int32_t outlineColour, int32_t shadowDepth, int32_t outlineWidth);
void PrintTextAt(TextSurface& surface, const QString& text, int32_t x, int32_t y);

// Copies bold, italic, family, size, strike-out, underline and weight into
// the target itself, which keeps everything else it has.
void CopyFont(QFont& target, const QFont& source);

} // namespace vt
