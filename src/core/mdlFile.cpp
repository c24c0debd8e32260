#include "core/mdlFile.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace vt {

bool IsAbsolutePath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

bool ExistFile(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char(':')))
        return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

bool ExistFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

bool ExistDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(AddBackslash(path)).isDir();
}

QString AddBackslash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool SetupDir(const QString& path)
{
    // Every folder up to the last "/" is created; the root "/" itself needs none.
    for (int i = 1; i < path.size(); ++i) {
        if (path.at(i) != QLatin1Char('/'))
            continue;
        const QString dir = path.left(i);
        if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
            MsgBox(QStringLiteral("无法创建文件夹：") + dir, vbInformation,
                   QStringLiteral("mdlFile_SetupDir"));
            return false;
        }
    }
    return true;
}

void KillFolderFiles(const QString& folder)
{
    QDir d(folder);
    const QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files) {
        // An open database that lies here (a meeting opened from the temporary
        // folder) stays, with its journals.
        if (UseOfOpenDatabase(d.filePath(f)) != OpenDatabaseUse::None)
            continue;
        d.remove(f);
    }
}

int32_t DelFile(const QString& path)
{
    if (!ExistFile(path))
        return 1;
    return QFile::remove(path) ? 1 : 0;
}

QString ReplacedAsideName(const QString& file) { return file + QStringLiteral(".替换前"); }

int RecoverReplacedFiles(const QString& folder)
{
    static const QRegularExpression kAside(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)\\.替换前(?:-([0-9]{1,9}))?")));
    struct Aside {
        QString path;
        QDateTime modified;
        int n = 1;
    };
    const QDir dir(folder);
    std::map<QString, std::vector<Aside>> byLive;
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        // A copy cut short, on its way to such a name or to a kept one.
        if (fi.fileName().endsWith(QLatin1String(".vtcopy"))) {
            QFile::remove(fi.filePath());
            continue;
        }
        const auto m = kAside.match(fi.fileName());
        if (m.hasMatch())
            byLive[dir.filePath(m.captured(1))].push_back(
                {fi.filePath(), fi.lastModified(), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    const QString where = QStringLiteral("mdlFile_RecoverReplacedFiles");
    int putBack = 0;
    for (auto& [live, asides] : byLive) {
        const QFileInfo li(live);
        // Something else than a file stands in its place: nothing here is ours to decide.
        if (li.isSymLink() || (li.exists() && !li.isFile()))
            continue;
        // An empty file in its place is no live file either.
        if (!li.exists() || li.size() == 0) {
            const auto newest =
                std::max_element(asides.begin(), asides.end(), [](const Aside& a, const Aside& b) {
                    return std::tie(a.modified, a.n) < std::tie(b.modified, b.n);
                });
            if (::rename(QFile::encodeName(newest->path).constData(), QFile::encodeName(live).constData()) !=
                0) {
                ShowErr(where,
                        QStringLiteral("上次替换 %1 时程序中断，无法从 %2 放回：%3")
                            .arg(QDir::toNativeSeparators(live), QFileInfo(newest->path).fileName(),
                                 QString::fromLocal8Bit(std::strerror(errno))),
                        false, true);
                continue;
            }
            ShowErr(where,
                    QStringLiteral("上次替换 %1 时程序中断，已从 %2 放回")
                        .arg(QDir::toNativeSeparators(live), QFileInfo(newest->path).fileName()),
                    false, true);
            ++putBack;
            asides.erase(newest);
        }
        // The live file is the one: each other name of it, or of an older self, goes.
        for (const Aside& a : asides)
            if (QFile::remove(a.path))
                ShowErr(where,
                        QStringLiteral("已删除上次替换 %1 时留下的 %2")
                            .arg(QDir::toNativeSeparators(live), QFileInfo(a.path).fileName()),
                        false, true);
    }
    return putBack;
}

bool CopyFileTo(const QString& source, const QString& target)
{
    if (!ExistFile(source))
        return false;
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    // Copy beside the target first, so a failed copy never loses the old target.
    const QString tmp = target + QStringLiteral(".copying");
    QFile::remove(tmp);
    if (!QFile::copy(source, tmp))
        return false;
    QFile::setPermissions(tmp, QFile::permissions(tmp) | QFileDevice::WriteOwner);
    // rename() replaces the target in one step: the old target or the new, never neither.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool CompareFile(const QString& first, const QString& second)
{
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size())
        return false;
    constexpr qint64 block = 10000;
    while (!a.atEnd()) {
        const QByteArray x = a.read(block);
        const QByteArray y = b.read(block);
        if (x != y)
            return false;
        if (x.isEmpty())
            break;
    }
    return true;
}

bool GetFileInfo(const QString& path, QDateTime& modified, int64_t& size)
{
    if (!ExistFile(path))
        return false;
    const QFileInfo fi(path);
    modified = fi.lastModified();
    size = fi.size();
    return true;
}

QString GetFileName(const QString& path, bool withExt)
{
    if (path.isEmpty())
        return QString();
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!withExt) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

QString GetFileExt(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

QString GetFileExetention(const QString& path)
{
    const QString t = path.trimmed();
    const int dot = t.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : t.mid(dot + 1).toLower();
}

QString GetShowFilePath(const QString& base, const QString& name, bool toUsable)
{
    if (name.isEmpty())
        return QString();
    if (toUsable)
        return IsAbsolutePath(name) ? name : base + name;
    // Only a file that lies in the base folder becomes relative; the file
    // system tells letter case apart, so the comparison does too.
    if (!base.isEmpty() && name.startsWith(base))
        return name.mid(base.size());
    return name;
}

QString ConfinedFileName(const QString& offered)
{
    const qsizetype cut =
        std::max(offered.lastIndexOf(QLatin1Char('/')), offered.lastIndexOf(QLatin1Char('\\')));
    const QString name = offered.mid(cut + 1).trimmed();
    // A leading ":" makes Qt's file classes read the name as a resource path,
    // which a folder's filePath() hands on as it is, outside the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(0)) || name.startsWith(QLatin1Char(':')))
        return {};
    return name;
}

QString ConfinedRelativeName(const QString& offered)
{
    QString name = offered.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.contains(QChar(0)))
        return {};
    // A ":" names a drive or, to Qt, a resource; a leading "/" the root.
    bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1Char(':'));
    if (plain) {
        for (const QString& part : name.split(QLatin1Char('/')))
            if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                plain = false;
    }
    return plain ? name : ConfinedFileName(offered);
}

QString PhotoFilePath(const QString& stored)
{
    const QString name = ConfinedRelativeName(stored);
    return name.isEmpty() ? QString() : gSysPath.Photo + name;
}

QString GetAvailAppPath(bool toUsable, const QString& name, const QString& base)
{
    if (name.isEmpty())
        return QString();
    if (!ExistFolder(base))
        return name;
    return GetShowFilePath(base, name, toUsable);
}

namespace {

struct OpenDatabase {
    const void* owner;
    QString path;
    bool meeting;
};

// Never destroyed: connections held by globals unregister while the program
// exits, after function statics made later than them are gone.
std::vector<OpenDatabase>& openDatabases()
{
    static auto* list = new std::vector<OpenDatabase>;
    return *list;
}

} // namespace

bool SameFileNoOpen(const QString& a, const QString& b)
{
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void RegisterOpenDatabase(const void* owner, const QString& path, bool meeting)
{
    UnregisterOpenDatabase(owner);
    if (!path.isEmpty())
        openDatabases().push_back({owner, QDir::cleanPath(QFileInfo(path).absoluteFilePath()), meeting});
}

void UnregisterOpenDatabase(const void* owner)
{
    auto& list = openDatabases();
    list.erase(
        std::remove_if(list.begin(), list.end(), [owner](const OpenDatabase& d) { return d.owner == owner; }),
        list.end());
}

OpenDatabaseUse UseOfOpenDatabase(const QString& path)
{
    if (path.isEmpty())
        return OpenDatabaseUse::None;
    OpenDatabaseUse use = OpenDatabaseUse::None;
    for (const OpenDatabase& d : openDatabases()) {
        if (SameFileNoOpen(path, d.path)) {
            if (!d.meeting)
                return OpenDatabaseUse::Other;
            use = OpenDatabaseUse::MeetingFile;
            continue;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (SameFileNoOpen(path, d.path + QLatin1String(suffix)))
                return OpenDatabaseUse::Other;
    }
    return use;
}

} // namespace vt
