#pragma once
// Cuts what is typed into an input box to the defined size of its database
// field. Called from the box's change signal.
#include <QString>
#include <cstdint>

class QWidget;

namespace vt
{

// The text cut to the maximum in characters (mode 1), or unchanged: a
// negative maximum means no limit; an empty or non-numeric maximum text
// counts as 0. *cut tells whether anything was cut.
QString CutFieldText(const QString& text, const QString& maxLen, int16_t mode, bool* cut = nullptr);

// Applies CutFieldText to a QLineEdit, QPlainTextEdit, QTextEdit or editable
// QComboBox, leaving the caret at the end of the kept text with nothing
// selected. The change this makes does not run the cut again.
void LimitFieldInput(QWidget* box, const QString& maxLen, int16_t mode);

} // namespace vt
