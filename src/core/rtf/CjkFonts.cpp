/*
 * Registers Qt font substitutions so that Chinese Windows face names that are not installed
 * resolve to an installed CJK family from short preference lists, and resolves a requested family
 * through them. InstallCjkFontSubstitutes does the registration once per process.
 * ResolveFontFamily calls it first, then returns an installed family as given, else the first
 * substitute in its installed spelling, else the name unchanged.
 */
#include "core/rtf/CjkFonts.h"

#include "core/FontNames.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <mutex>

namespace vt
{

namespace
{

// Serif (Song, Fang Song, Kai) and sans (Hei and the rounded and modern ones)
// faces of Windows; the lists name installed families in order of preference.
const char* const kSerifNames[] = {"宋体",     "新宋体",       "SimSun",     "NSimSun", "宋体_GB2312",
                                   "仿宋",     "仿宋_GB2312",  "FangSong",   "楷体",    "楷体_GB2312",
                                   "KaiTi",    "KaiTi_GB2312", "STKaiti",    "STSong",  "华文宋体",
                                   "华文楷体", "华文仿宋",     "STFangsong", "隶书",    "LiSu"};
const char* const kSansNames[] = {"黑体",     "SimHei",   "微软雅黑", "Microsoft YaHei", "幼圆",
                                  "YouYuan",  "华文细黑", "STXihei",  "STHeiti",         "华文黑体",
                                  "方正姚体", "FZYaoTi",  "华文中宋", "STZhongsong",     "等线",
                                  "DengXian", "华文新魏", "STXinwei", "华文行楷",        "STXingkai"};
// The serif list ends with sans families, so serif face names still get a substitute when only
// those are installed.
const char* const kSerifFamilies[] = {"Noto Serif CJK SC", "AR PL UMing CN", "Noto Sans CJK SC",
                                      "WenQuanYi Zen Hei"};
const char* const kSansFamilies[] = {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Noto Serif CJK SC"};

QStringList Installed(const QStringList& families)
{
    // Without a QGuiApplication the font database is not consulted, and the list is taken as it
    // stands.
    return qGuiApp ? InstalledFamilyNames(families) : families;
}

template <size_t N, size_t M> void Substitute(const char* const (&names)[N], const char* const (&families)[M])
{
    QStringList wanted;
    for (const char* f : families)
        wanted << QString::fromUtf8(f);
    const QStringList subs = Installed(wanted);
    // Nothing is registered when none of the families is available.
    if (subs.isEmpty())
        return;
    // Without a GUI application this list is empty, so every face name gets the substitutes.
    const QStringList all = qGuiApp ? QFontDatabase::families() : QStringList();
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        if (all.contains(name, Qt::CaseInsensitive))
            continue; // a real font of that name wins
        // Removing first makes the new list replace any earlier substitutions for the name instead
        // of adding to them.
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, subs);
    }
}

} // namespace

void InstallCjkFontSubstitutes()
{
    static std::once_flag once;
    // call_once runs the registration only once, even when several threads make the first call
    // together.
    std::call_once(once, [] {
        Substitute(kSerifNames, kSerifFamilies);
        Substitute(kSansNames, kSansFamilies);
    });
}

QString ResolveFontFamily(const QString& name)
{
    InstallCjkFontSubstitutes();
    if (qGuiApp && QFontDatabase::families().contains(name, Qt::CaseInsensitive))
        return name;
    const QStringList subs = QFont::substitutes(name);
    if (subs.isEmpty())
        return name;
    // substitutes are kept in lower case: give the family's own spelling
    const QStringList all = qGuiApp ? QFontDatabase::families() : QStringList();
    // When no installed family matches, the lower-case substitute is returned as it is.
    for (const QString& f : all)
        if (f.compare(subs.first(), Qt::CaseInsensitive) == 0)
            return f;
    return subs.first();
}

} // namespace vt
