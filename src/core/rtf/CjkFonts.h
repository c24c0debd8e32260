#pragma once
// Documents, templates and settings name Windows Chinese fonts (宋体, 黑体,
// 楷体 ...). None of them exists on Linux, so each name is given an installed
// CJK family as its substitute; the name itself is kept wherever it is stored.
#include <QString>

namespace vt
{

// Registers the substitutes once; safe to call any number of times.
void InstallCjkFontSubstitutes();

// The installed family a font name is drawn with: the name itself when it is
// installed, else its CJK substitute, else the name unchanged.
QString ResolveFontFamily(const QString& name);

} // namespace vt
