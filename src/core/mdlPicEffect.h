#pragma once
// Text routines of the display screens. Every text of a display screen is a
// text element: a picture box with a font, colours, a persistent drawing and
// its text kept in the tag. PicBox is that element without a window, so the
// routines draw into a QImage; the widget TextElement shows one on screen.
#include "core/GeneralHelpers.h"
#include "core/Twips.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vt
{

// Stored positions and sizes are twips (core/Twips.h).

// Colours are stored as 32-bit values with red in the low byte; values with
// the high bit set name a system colour.
QColor ColorFromVb(qint32 colour);
qint32 VbFromColor(const QColor& colour);

class PicBox
{
public:
    PicBox();
    virtual ~PicBox() = default;

    // Position and size in the container's units (twips).
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Resizing keeps the drawing, as a picture box with a persistent image does.
    void move(int left, int top, int width, int height);

    const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    qint32 foreColor() const { return fore_; }
    void setForeColor(qint32 colour);
    qint32 backColor() const { return back_; }
    // A new back colour erases the drawing.
    void setBackColor(qint32 colour);
    const QString& tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // The inner size in pixels and the persistent drawing of that size (96 dpi).
    int scaleWidth() const { return image_.width(); }
    int scaleHeight() const { return image_.height(); }
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    // A picture under the drawing (null: none), placed at the box's corner;
    // cls erases back to it. Setting it erases the drawing.
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // Erases the drawing to the back colour and the picture.
    void cls();
    // Tells the view that the drawing or the box changed.
    virtual void changed() {}

private:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    QFont font_;
    qint32 fore_ = 0;
    qint32 back_ = 0xFFFFFF;
    QString tag_;
    QImage image_;
    QImage picture_;
};

// Placement codes of PrintTxt.
enum TxtAlign : qint32 {
    TxtAlignAt = 0,     // at x and y; centred on an axis whose value is negative
    TxtAlignTop = 1,    // centred, lines from the top
    TxtAlignBottom = 2, // centred, the last line ending at the bottom
    TxtAlignLeft = 3,   // left edge, block centred vertically
    TxtAlignRight = 4,  // right edge, block centred vertically
};

// Prints a multi-line text into the box and keeps it in the tag; with a
// shadow colour of 0 or more each line is first printed in it dx, dy pixels
// up and to the left.
void PrintTxt(PicBox& box, const QString& text, qint32 shadowColour = -1, qint32 align = TxtAlignAt,
              qint16 x = -1, qint16 y = -1, qint16 dx = 2, qint16 dy = 2, bool clear = true,
              qint16 lineGap = 5);

// Writes the box as a TempletElement text (toText set, with text as field 10)
// or applies such a text to the box and returns its field 10. sx and sy scale
// x and y values; fonts scale by the smaller factor when writing and the
// larger when applying, so a layout written for one screen keeps its size.
QString PicLayoutPar(PicBox& box, bool toText, const QString& text, float sx, float sy, bool move);

// Prints a small table given as a two-dimensional AryText.
void PrintTableText(PicBox& box, const QString& aryText, qint16 mode = 0);
// Prints rows of cells, one column width per column in proportion to its
// widest text, each cell with a drop shadow in the back colour; the tag
// becomes the header row.
void PrintAryTable(PicBox& box, const QList<QStringList>& cells, qint16 mode = 0);

} // namespace vt
