/*
 * Maps font names to the family names the font database lists, and lets two Chinese face names
 * resolve to installed CJK fonts through Qt font substitutions. InstalledFamilyName is the shared
 * lookup. InstallFontAliases uses it to register only faces present here. GetFontNames and
 * KeepStoredFamily call InstallFontAliases first so the aliases resolve.
 */
#include "core/FontNames.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace vt {

namespace {

struct Alias {
    const char* name;
    QStringList faces;
};

const QList<Alias>& aliases()
{
    // Each alias lists its candidate faces in order of preference; InstalledFamilyNames keeps that
    // order in the substitution list.
    static const QList<Alias> list = {
        {"黑体", {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                  QStringLiteral("Noto Sans SC")}},
        {"宋体", {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC"),
                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}},
    };
    return list;
}

} // namespace

QString InstalledFamilyName(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QStringList installed = QFontDatabase::families();
    // A case-insensitive match returns the listed spelling, not the one asked for.
    for (const QString& f : installed)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    // Another name of a listed family: the scalable test finds a family by
    // every name fontconfig gives it, and a font asked for by that name is
    // then drawn with that very family, not with a fallback.
    if (!QFontDatabase::isScalable(name))
        return {};
    QFont font;
    font.setFamilies({name});
    const QString listed = QFontInfo(font).family();
    // A match that landed on a family missing from the list is taken as a fallback and rejected.
    return installed.contains(listed) ? listed : QString();
}

QStringList InstalledFamilyNames(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names) {
        const QString listed = InstalledFamilyName(name);
        if (!listed.isEmpty() && !out.contains(listed))
            out << listed;
    }
    return out;
}

void InstallFontAliases()
{
    const QStringList installed = QFontDatabase::families();
    for (const Alias& a : aliases()) {
        const QString name = QString::fromUtf8(a.name);
        // An alias the platform already lists or already substitutes is left alone, so calling
        // again adds nothing.
        if (installed.contains(name) || !QFont::substitutes(name).isEmpty())
            continue;
        const QStringList present = InstalledFamilyNames(a.faces);
        if (!present.isEmpty())
            QFont::insertSubstitutions(name, present);
    }
}

QStringList GetFontNames()
{
    InstallFontAliases();
    QStringList names = QFontDatabase::families();
    for (const Alias& a : aliases()) {
        const QString name = QString::fromUtf8(a.name);
        // An alias name is appended only when a substitution exists for it.
        if (!names.contains(name) && !QFont::substitutes(name).isEmpty())
            names << name;
    }
    return names;
}

QString KeepStoredFamily(const QString& stored, const QString& inUse)
{
    if (stored.isEmpty() || inUse.isEmpty() || stored == inUse)
        return inUse;
    InstallFontAliases();
    // Resolves the stored name through the aliases. If it lands on the face in use, the stored
    // name is written back, so "黑体" stays "黑体" instead of becoming the local face's name.
    const QString face = QFontInfo(QFont(stored)).family();
    return face.compare(inUse, Qt::CaseInsensitive) == 0 ? stored : inUse;
}

} // namespace vt
