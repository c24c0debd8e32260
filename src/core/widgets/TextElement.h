#pragma once
// The text element on screen: a child widget that shows a PicBox's drawing
// and keeps its text in the box's tag. Its position and size are twips of its
// container and follow the box.
#include "core/mdlPicEffect.h"

#include <QWidget>

class QPlainTextEdit;

namespace vt
{

class TextElement : public QWidget
{
    Q_OBJECT
public:
    explicit TextElement(QWidget* parent = nullptr);
    PicBox& box() { return box_; }
    const PicBox& box() const { return box_; }
    // A single-line frame round the element (a box being designed).
    void setBorder(bool on);
    bool border() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Box : public PicBox
    {
    public:
        explicit Box(TextElement* owner) : owner_(owner) {}
        void changed() override;

    private:
        TextElement* owner_;
    };
    Box box_;
    bool border_ = false;
};

// Moves the text and style of an element into an editor's text box
// (toTextBox set) or back. backColour of 0 or more also sets the back colour
// of the receiving side. Coming back, rawText takes the text as typed, else
// the lines as the text box shows them, soft line breaks included, joined
// with CR LF.
void CopyTextStyle(PicBox& box, QPlainTextEdit* textBox, qint32 backColour, bool toTextBox, bool rawText);

// Lets what lies behind a widget show through it: no background of its own
// is painted (for a text edit, neither is its viewport's).
void SetWindowTransparent(QWidget* widget);

} // namespace vt
