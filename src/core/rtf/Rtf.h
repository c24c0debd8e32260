#pragma once
// The rich-text layer of projection pages: RTF read into a QTextDocument and
// written back from one. It covers what the pages use (font table, sizes,
// bold, italic, underline, strike-out, colour table, paragraph alignment,
// GBK bytes and Unicode escapes); pictures, binary data and destinations we
// do not know are skipped, tables are read as paragraphs with tab-separated
// cells.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace vt::rtf
{

// Replaces the content of doc with the RTF text. Returns false, leaving doc
// alone, when the text is not RTF at all. Broken or truncated RTF is read as
// far as it goes; nesting, length and escapes are bounded, so any input ends.
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc);
// RTF held as text (a database field or a rich text box): characters beyond
// ASCII stand for themselves.
bool ReadRtf(const QString& rtf, QTextDocument* doc);

// The document as RTF (ASCII only: text beyond ASCII as \uN escapes, font
// names as GBK bytes). Reading it back and writing again gives the same text.
QString WriteRtf(const QTextDocument& doc);

// True when the text starts as an RTF document does ("{\rtf", blanks before
// it allowed).
bool LooksLikeRtf(const QByteArray& text);

} // namespace vt::rtf
