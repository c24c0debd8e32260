#pragma once
// The widget side of the text helpers: a control's own font, and the lines
// of a text box exactly as it displays them.
#include "core/mdlText.h"

#include <QString>

#include <cstdint>

class QPlainTextEdit;
class QWidget;

namespace vt {

// CopyFont into a widget's font, which shows at once.
void CopyFont(QWidget* target, const QFont& source);

// Lines as the text box displays them, soft line breaks included. An empty
// box has one (empty) line; a missing box none.
int32_t GetTextBoxLineCount(const QPlainTextEdit* textBox);
// Line n counted from 1; "" outside 1..count.
QString GetTextBoxLine(const QPlainTextEdit* textBox, int32_t line);
// All displayed lines joined with CR LF; "" for a box without text.
QString GetTextBoxLines(const QPlainTextEdit* textBox);

} // namespace vt
