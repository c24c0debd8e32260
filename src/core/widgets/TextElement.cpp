/*
 * Shows a PicBox's image as a widget and keeps the widget's geometry in step with the box through
 * Box::changed. The file also copies text and style between a box and a plain-text editor, and
 * clears widget backgrounds.
 */
#include "core/widgets/TextElement.h"

#include "core/mdlString.h"
#include "core/widgets/mdlText.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPlainTextEdit>

namespace vt
{

TextElement::TextElement(QWidget* parent) : QWidget(parent), box_(this)
{
    // Qt skips erasing the widget before paintEvent, which draws the box image from the corner.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TextElement::Box::changed()
{
    // Left and top are twips turned into pixels at 15 per pixel, so left 1500 gives x 100;
    // scaleWidth and scaleHeight are used as pixels unchanged.
    const QRect r(TwipsToPx(left()), TwipsToPx(top()), scaleWidth(), scaleHeight());
    // Geometry is set only when it differs, but a repaint is asked either way because the image
    // may have changed.
    if (owner_->geometry() != r)
        owner_->setGeometry(r);
    owner_->update();
}

void TextElement::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, box_.image());
    if (border_) {
        p.setPen(Qt::black);
        // Shrunk by one so the one-pixel pen's right and bottom edges stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TextElement::setBorder(bool on)
{
    if (border_ == on)
        return;
    border_ = on;
    update();
}

void CopyTextStyle(PicBox& box, QPlainTextEdit* textBox, qint32 backColour, bool toTextBox, bool rawText)
{
    if (!textBox)
        return;
    if (toTextBox) {
        CopyFont(textBox, box.font());
        QPalette pal = textBox->palette();
        pal.setColor(QPalette::Text, ColorFromVb(box.foreColor()));
        // A negative backColour keeps the editor's base colour.
        if (backColour >= 0)
            pal.setColor(QPalette::Base, ColorFromVb(backColour));
        textBox->setPalette(pal);
        textBox->setPlainText(ReplaceLineBreak(box.tag(), QStringLiteral("\n")));
        return;
    }
    QFont font = box.font();
    CopyFont(font, textBox->font());
    box.setFont(font);
    box.setForeColor(VbFromColor(textBox->palette().color(QPalette::Text)));
    box.setTag(rawText ? textBox->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"))
                       : GetTextBoxLines(textBox));
    if (backColour >= 0)
        box.setBackColor(backColour);
    // For a TextElement's box this resizes and repaints the element.
    box.changed();
}

void SetWindowTransparent(QWidget* widget)
{
    if (!widget)
        return;
    auto clear = [](QWidget* w) {
        w->setAutoFillBackground(false);
        w->setAttribute(Qt::WA_TranslucentBackground);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Window, Qt::transparent);
        w->setPalette(pal);
    };
    clear(widget);
    // A scroll area paints its content on the viewport, so that widget is cleared too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        clear(area->viewport());
}

} // namespace vt
