/*
 * Holds the widget-side text helpers: copying font attributes into a widget's font, and reading a
 * plain text box line by line as it is displayed. The three line readers rebuild the whole list
 * through DisplayLines on every call, so a loop over GetTextBoxLine redoes a full pass for each
 * line.
 */
#include "core/widgets/mdlText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

namespace vt {

namespace {

// Every displayed line, the soft-wrapped ones each on their own.
QStringList DisplayLines(const QPlainTextEdit* textBox)
{
    QStringList lines;
    const QTextDocument* doc = textBox->document();
    // An empty document yields one empty line, matching the single blank line the box shows.
    if (doc->isEmpty())
        return {QString()};
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const QString text = b.text();
        // A block without a layout, or whose layout has no lines, counts as one line holding its
        // whole paragraph.
        if (!layout || layout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // textStart is relative to the block, so mid() cuts this displayed line out of the
            // paragraph's text.
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

} // namespace

void CopyFont(QWidget* target, const QFont& source)
{
    if (!target)
        return;
    // Starts from the target's current font so that attributes CopyFont does not copy keep their
    // values.
    QFont f = target->font();
    CopyFont(f, source);
    target->setFont(f);
}

int32_t GetTextBoxLineCount(const QPlainTextEdit* textBox)
{
    return textBox ? int32_t(DisplayLines(textBox).size()) : 0;
}

QString GetTextBoxLine(const QPlainTextEdit* textBox, int32_t line)
{
    if (!textBox || line <= 0)
        return QString();
    const QStringList lines = DisplayLines(textBox);
    // Turns the 1-based line number into a list index; a number beyond the count gives "".
    return line <= lines.size() ? lines[line - 1] : QString();
}

QString GetTextBoxLines(const QPlainTextEdit* textBox)
{
    return textBox ? DisplayLines(textBox).join(QLatin1String("\r\n")) : QString();
}

} // namespace vt
