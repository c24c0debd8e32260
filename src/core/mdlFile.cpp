#include "core/mdlFile.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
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

namespace {

const QString kRecoverWhere = QStringLiteral("mdlFile_RecoverReplacedFiles");

QString SystemWords() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool RenameOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A free name beside the file for a broken copy of it: "会议.损坏-20260512093000.QMF".
QString BrokenAsideName(const QString& file)
{
    const QFileInfo fi(file);
    const QString stem =
        fi.path() + QLatin1Char('/') + (fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName()) +
        QStringLiteral(".损坏-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString name = stem + ext;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + ext;
    return name;
}

const char* const kLogSuffixes[] = {"-wal", "-journal", "-shm"};

// The file starts as an SQLite database does.
bool HasDatabaseHeader(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// Moves the logs beside `from` to stand beside `to`; on a failure those moved go back.
bool MoveLogs(const QString& from, const QString& to, QString* why)
{
    std::vector<const char*> moved;
    for (const char* suffix : kLogSuffixes) {
        const QString log = from + QLatin1String(suffix);
        if (!QFileInfo::exists(log))
            continue;
        if (!RenameOver(log, to + QLatin1String(suffix))) {
            *why = QFileInfo(log).fileName() + QStringLiteral("：") + SystemWords();
            for (const char* back : moved)
                RenameOver(to + QLatin1String(back), from + QLatin1String(back));
            return false;
        }
        moved.push_back(suffix);
    }
    return true;
}

// Puts the sound copy `aside` in the place of `live`, which is missing, empty
// or broken; a broken one is kept beside under a name of its own, with its
// logs, so that nothing of it is replayed into the copy put back. The name it
// was kept under goes to *kept.
bool PutBack(const QString& aside, const QString& live, QString* kept, QString* why)
{
    const QFileInfo li(live);
    if (!li.exists() || li.size() == 0) {
        // Nothing to keep. A log under the file's name is the copy's own when
        // the file itself was moved aside, and the opening checks it with it.
        if (!RenameOver(aside, live)) {
            *why = SystemWords();
            return false;
        }
        return true;
    }
    const QString broken = BrokenAsideName(live);
    // A second name keeps the broken file in its place until the copy
    // replaces it in one step; its logs go with it first, so that none of
    // them is replayed into the copy.
    const bool linked =
        ::link(QFile::encodeName(live).constData(), QFile::encodeName(broken).constData()) == 0;
    if (!linked && !RenameOver(live, broken)) {
        *why = SystemWords();
        return false;
    }
    const auto undo = [&] {
        QString ignored;
        MoveLogs(broken, live, &ignored);
        if (linked)
            QFile::remove(broken);
        else
            RenameOver(broken, live);
    };
    if (!MoveLogs(live, broken, why)) {
        undo();
        return false;
    }
    if (!RenameOver(aside, live)) {
        *why = SystemWords();
        undo();
        return false;
    }
    *kept = QFileInfo(broken).fileName();
    return true;
}

} // namespace

int RecoverReplacedFiles(const QString& folder, const SoundnessCheck& soundness, const QString& onlyLive)
{
    static const QRegularExpression kAside(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)\\.替换前(?:-([0-9]{1,9}))?")));
    // A kept copy of a replaced meeting file (and of its log) on its way.
    static const QRegularExpression kKeptCopy(QRegularExpression::anchoredPattern(
        QStringLiteral(".+\\.被替换-[0-9]{14}(?:-[0-9]{1,9})?(?:\\.[^./]+)?(?:-wal)?\\.vtcopy")));
    struct Aside {
        QString path;
        QDateTime modified;
        int n = 1;
    };
    const QDir dir(folder);
    const auto ours = [&onlyLive](const QString& live) { return onlyLive.isEmpty() || live == onlyLive; };
    std::map<QString, std::vector<Aside>> byLive;
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString name = fi.fileName();
        // A copy cut short, on its way to a second name or to a kept copy.
        if (name.endsWith(QLatin1String(".vtcopy"))) {
            const QString to = name.chopped(7);
            const auto m = kAside.match(to);
            if ((m.hasMatch() && ours(m.captured(1))) ||
                (onlyLive.isEmpty() && kKeptCopy.match(name).hasMatch())) {
                if (QFile::remove(fi.filePath()))
                    ShowErr(kRecoverWhere,
                            QStringLiteral("已删除上次替换时中断留下的 %1")
                                .arg(QDir::toNativeSeparators(fi.filePath())),
                            false, true);
            }
            continue;
        }
        const auto m = kAside.match(name);
        if (m.hasMatch() && ours(m.captured(1)))
            byLive[dir.filePath(m.captured(1))].push_back(
                {fi.filePath(), fi.lastModified(), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    const auto check = [&soundness](const QString& file, QString* why) {
        return soundness ? soundness(file, why) : DbSoundness::Unknown;
    };
    const auto shown = [](const QString& path) { return QFileInfo(path).fileName(); };
    int putBack = 0;
    for (auto& [live, asides] : byLive) {
        const QFileInfo li(live);
        // Something else than a file stands in its place: nothing here is ours to decide.
        if (li.isSymLink() || (li.exists() && !li.isFile()))
            continue;
        const QString liveName = QDir::toNativeSeparators(live);
        QString why;
        const DbSoundness state = !li.exists()     ? DbSoundness::Broken
                                  : li.size() == 0 ? DbSoundness::Broken
                                                   : check(live, &why);
        if (state == DbSoundness::Unknown) {
            // A copy is never given up for a file that may be broken.
            QStringList names;
            for (const Aside& a : asides)
                names << shown(a.path);
            ShowErr(kRecoverWhere,
                    QStringLiteral("无法确认 %1 是否完好（%2），上次替换它时留下的 %3 予以保留")
                        .arg(liveName, why.isEmpty() ? QStringLiteral("无法检查") : why,
                             names.join(QStringLiteral("、"))),
                    false, true);
            continue;
        }
        if (state == DbSoundness::Broken) {
            // The newest copy that opens as a sound database goes back.
            std::sort(asides.begin(), asides.end(), [](const Aside& a, const Aside& b) {
                return std::tie(a.modified, a.n) > std::tie(b.modified, b.n);
            });
            auto chosen = asides.end();
            QStringList refused;
            for (auto it = asides.begin(); it != asides.end(); ++it) {
                QString asideWhy;
                if (check(it->path, &asideWhy) == DbSoundness::Sound) {
                    chosen = it;
                    break;
                }
                refused << shown(it->path) + (asideWhy.isEmpty()
                                                  ? QString()
                                                  : QStringLiteral("（") + asideWhy + QStringLiteral("）"));
            }
            const QString what = !li.exists() ? QStringLiteral("不在了")
                                 : li.size() == 0
                                     ? QStringLiteral("是空文件")
                                     : QStringLiteral("不是完好的数据库（") + why + QStringLiteral("）");
            if (chosen == asides.end()) {
                // Files that are no database at all (a user's of these names) are not worth a line.
                const bool database = std::any_of(asides.begin(), asides.end(),
                                                  [](const Aside& a) { return HasDatabaseHeader(a.path); }) ||
                                      HasDatabaseHeader(live);
                if (database)
                    ShowErr(kRecoverWhere,
                            QStringLiteral("%1 %2，它旁边的 %3 也都不是完好的数据库，均保留未动")
                                .arg(liveName, what, refused.join(QStringLiteral("、"))),
                            false, true);
                continue;
            }
            QString kept, failed;
            if (!PutBack(chosen->path, live, &kept, &failed)) {
                ShowErr(kRecoverWhere,
                        QStringLiteral("上次替换 %1 时程序中断，它%2，无法从 %3 放回：%4")
                            .arg(liveName, what, shown(chosen->path), failed),
                        false, true);
                continue;
            }
            ShowErr(
                kRecoverWhere,
                QStringLiteral("上次替换 %1 时程序中断，已从 %2 放回").arg(liveName, shown(chosen->path)) +
                    (kept.isEmpty() ? QString()
                                    : QStringLiteral("；原来的文件%1，已另存为 %2").arg(what, kept)),
                false, true);
            ++putBack;
            asides.erase(chosen);
        }
        // The file in place opens as a sound database: each other name of it, or of an older self, goes.
        for (const Aside& a : asides)
            if (QFile::remove(a.path))
                ShowErr(kRecoverWhere,
                        QStringLiteral("已删除上次替换 %1 时留下的 %2").arg(liveName, shown(a.path)), false,
                        true);
    }
    return putBack;
}

int RemoveSaveLeftovers(const QStringList& files)
{
    // Six letters, as Qt names the complete copy it renames into place; a
    // word of one case or a capitalised one is a name a user gave.
    static const QRegularExpression kWord(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{6}|[A-Z]{6}|[A-Z][a-z]{5}")));
    static const QRegularExpression kLeft(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)\\.(?:([A-Za-z]{6})|copying)")));
    // Each folder is listed once, for all of its files.
    std::map<QString, std::map<QString, QString>> byFolder; // folder -> file name -> the file as given
    for (const QString& file : files) {
        const QFileInfo fi(file);
        byFolder[fi.absolutePath()][fi.fileName()] = file;
    }
    int removed = 0;
    for (const auto& [folder, names] : byFolder) {
        for (const QFileInfo& e :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            const QString name = e.fileName();
            const auto m = kLeft.match(name);
            const auto file = m.hasMatch() ? names.find(m.captured(1)) : names.end();
            if (file == names.end() || (!m.captured(2).isEmpty() && kWord.match(m.captured(2)).hasMatch()))
                continue;
            if (QFile::remove(e.filePath())) {
                ++removed;
                ShowErr(QStringLiteral("mdlFile_RemoveSaveLeftovers"),
                        QStringLiteral("已删除上次保存 %1 时中断留下的 %2")
                            .arg(QDir::toNativeSeparators(file->second), name),
                        false, true);
            }
        }
    }
    return removed;
}

bool CopyFileTo(const QString& source, const QString& target, QString* why)
{
    QString reason;
    const auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!ExistFile(source))
        return fail(QStringLiteral("找不到文件 ") + QDir::toNativeSeparators(source));
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    QSaveFile out(target);
    if (!OpenWhole(out, &reason))
        return fail(reason);
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray part = in.read(kChunk);
        if (part.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString()); // the writing is cancelled as `out` goes
        if (!WriteWhole(out, part, &reason))
            return fail(reason);
    }
    return CommitWhole(out, &reason) || fail(reason);
}

QString WriteFailureWords(const QString& systemText)
{
    if (systemText == qt_error_string(ENOSPC) || systemText == qt_error_string(EDQUOT))
        return QStringLiteral("磁盘空间不足");
    return systemText.isEmpty() ? QStringLiteral("无法写入文件") : systemText;
}

bool OpenWhole(QSaveFile& f, QString* why)
{
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    if (why)
        *why = WriteFailureWords(f.errorString());
    return false;
}

bool WriteWhole(QSaveFile& f, const char* data, qint64 size, QString* why)
{
    if (f.write(data, size) == size)
        return true;
    // Part of it may have been taken without an error: a short write is a full disk too.
    if (why)
        *why = f.error() == QFileDevice::NoError ? QStringLiteral("磁盘空间不足")
                                                 : WriteFailureWords(f.errorString());
    f.cancelWriting();
    return false;
}

bool WriteWhole(QSaveFile& f, const QByteArray& bytes, QString* why)
{
    return WriteWhole(f, bytes.constData(), bytes.size(), why);
}

bool CommitWhole(QSaveFile& f, QString* why)
{
    // The bytes reach the disk before the file takes the old one's place; the
    // disk says here whether it could keep them.
    if (f.handle() < 0 || ::fsync(f.handle()) != 0) {
        if (why)
            *why = f.handle() < 0 ? WriteFailureWords(f.errorString())
                                  : WriteFailureWords(qt_error_string(errno));
        f.cancelWriting();
        return false;
    }
    if (f.commit())
        return true;
    if (why)
        *why = WriteFailureWords(f.errorString());
    return false;
}

bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* why,
                   std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile f(path);
    if (!OpenWhole(f, why))
        return false;
    if (permissions && !f.setPermissions(*permissions)) {
        if (why)
            *why = WriteFailureWords(f.errorString());
        f.cancelWriting();
        return false;
    }
    return WriteWhole(f, bytes, why) && CommitWhole(f, why);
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

QString FilePlace(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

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
