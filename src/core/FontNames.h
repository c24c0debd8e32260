#pragma once
// The names of the installed fonts, as the font-name boxes list them.
#include <QStringList>

namespace vt {

// The name the font database lists an installed family by, given any of its
// names; empty when no installed family has that name. Fontconfig puts a
// family's name in the language of the locale first, and Qt lists it by that
// one alone: under the program's Chinese locale "WenQuanYi Zen Hei" is listed
// as "文泉驿正黑": QFontDatabase::families() lists that name only, and
// hasFamily() knows the others only once a font has been matched by one.
QString InstalledFamilyName(const QString& name);
// The installed ones of these families, each once by the name listed, in order.
QStringList InstalledFamilyNames(const QStringList& names);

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
