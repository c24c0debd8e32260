/*
 * Cuts a box's text to a field maximum that arrives as text. MaxFromText turns that text into an
 * integer, CutFieldText decides whether and where to cut, and LimitFieldInput reads the text from
 * whichever kind of box it gets, writes the cut text back and moves the caret. The file-wide flag
 * gbLimitingInput is raised around that write, so the change signal it fires re-enters
 * LimitFieldInput and returns at once.
 */
#include "core/widgets/LimitFieldInput.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace vt
{

namespace
{

// Set while this routine changes a box's text, so the change signal it
// raises returns at once.
bool gbLimitingInput = false;

int MaxFromText(const QString& maxLen)
{
    // Rounded, then clamped into -32768..32767, so a maximum text of "40000" gives 32767.
    const double v = RoundHalfEven(LeadingNumber(maxLen));
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int>(v));
}

} // namespace

QString CutFieldText(const QString& text, const QString& maxLen, int16_t mode, bool* cut)
{
    if (cut)
        *cut = false;
    const int max = MaxFromText(maxLen);
    // Only mode 1 cuts, and a negative maximum never does. For example, "abcdef" with maximum "4"
    // comes back as "abcd" with *cut set.
    if (mode != 1 || max < 0 || text.size() <= max)
        return text;
    int keep = max;
    // Never leave half of a character made of two UTF-16 units.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    if (cut)
        *cut = true;
    return text.left(keep);
}

void LimitFieldInput(QWidget* box, const QString& maxLen, int16_t mode)
{
    if (gbLimitingInput || !box)
        return;
    QLineEdit* line = qobject_cast<QLineEdit*>(box);
    // A combo box that is not editable has no line edit, so it falls through to the
    // unsupported-box message.
    if (auto* combo = qobject_cast<QComboBox*>(box))
        line = combo->lineEdit();
    auto* plain = qobject_cast<QPlainTextEdit*>(box);
    auto* rich = qobject_cast<QTextEdit*>(box);
    const QString text = line    ? line->text()
                         : plain ? plain->toPlainText()
                         : rich  ? rich->toPlainText()
                                 : QString();
    if (!line && !plain && !rich) {
        MsgBox(QStringLiteral("不支持的输入框"), vbInformation, QStringLiteral("mdlDB_LimitFieldInput"));
        return;
    }
    bool cut = false;
    const QString kept = CutFieldText(text, maxLen, mode, &cut);
    if (!cut)
        return;
    // Raised before setText or setPlainText, whose change signal would otherwise cut the text
    // again.
    gbLimitingInput = true;
    if (line) {
        line->setText(kept);
        line->setCursorPosition(static_cast<int>(kept.size()));
        line->deselect();
    } else {
        if (plain)
            plain->setPlainText(kept);
        else
            rich->setPlainText(kept);
        // The cursor position counts UTF-16 units, matching kept.size().
        QTextCursor c(plain ? plain->document() : rich->document());
        c.setPosition(static_cast<int>(kept.size()));
        if (plain)
            plain->setTextCursor(c);
        else
            rich->setTextCursor(c);
    }
    gbLimitingInput = false;
}

} // namespace vt
