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
    static const QList<Alias> list = {
        {"黑体", {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                  QStringLiteral("Noto Sans SC")}},
        {"宋体", {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC"),
                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}},
    };
    return list;
}

} // namespace

void InstallFontAliases()
{
    const QStringList installed = QFontDatabase::families();
    for (const Alias& a : aliases()) {
        const QString name = QString::fromUtf8(a.name);
        if (installed.contains(name) || !QFont::substitutes(name).isEmpty())
            continue;
        QStringList present;
        for (const QString& f : a.faces) {
            if (installed.contains(f))
                present << f;
        }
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
    const QString face = QFontInfo(QFont(stored)).family();
    return face.compare(inUse, Qt::CaseInsensitive) == 0 ? stored : inUse;
}

} // namespace vt
