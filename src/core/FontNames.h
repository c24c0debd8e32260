#pragma once
// The names of the installed fonts, as the font-name boxes list them.
#include <QStringList>

namespace vt {

// Lets the Chinese face names the screens and stored texts use ("黑体",
// "宋体") resolve to the CJK fonts installed here. Safe to call again.
void InstallFontAliases();

// Every font family in the platform's order, followed by those alias names
// the platform does not list itself.
QStringList GetFontNames();

// The family name to write back for a font read as `inUse`: `stored` when the
// font in use is the face that stored name resolves to here (an alias such as
// "黑体" read back under the local face's name), else `inUse`.
QString KeepStoredFamily(const QString& stored, const QString& inUse);

} // namespace vt
