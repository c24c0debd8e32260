#pragma once
// Widths and cuts "in bytes of the system code page": the system code page is
// GBK, two bytes per Chinese character, one per ASCII character.
#include <QByteArray>
#include <QString>

namespace vt::CodePage {

QByteArray ToGbk(const QString& s);   // characters GBK lacks become "?"
QString FromGbk(const QByteArray& b); // invalid bytes become U+FFFD
int ByteLen(const QString& s);        // GBK byte length
int CharByteLen(char32_t c);          // 1 for ASCII, 2 for others
// The longest leading part of s that is at most maxBytes bytes, never
// splitting a character.
QString LeftBytes(const QString& s, int maxBytes);

} // namespace vt::CodePage
