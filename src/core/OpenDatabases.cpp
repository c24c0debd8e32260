#include "core/OpenDatabases.h"

#include "core/FileNameParts.h"
#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace vt {

using fileparts::kLogSuffixes;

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
    if (!canonical.isEmpty())
        return canonical;
    // A file that is not there: its folder's place with its name.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : folder + QLatin1Char('/') + fi.fileName();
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

bool LockedByAnother(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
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

namespace {

// The meeting files the next start may open: the one Vote.ini names, and the
// one the settings in memory name (a name Vote.ini has not yet taken).
QStringList NamedMeetings()
{
    QStringList out;
    if (!gSysPath.VoteIni.isEmpty()) {
        const QString named = RecordedMeeting();
        if (!named.isEmpty())
            out << named;
    }
    if (!gSysPar.meetfile.isEmpty() && !out.contains(gSysPar.meetfile))
        out << gSysPar.meetfile;
    return out;
}

// The file lies in the folder (its place given by FilePlace) or below it,
// under its own name or the one a link of its gives.
bool LiesWithin(const QString& file, const QString& folderPlace)
{
    const QString under =
        folderPlace.endsWith(QLatin1Char('/')) ? folderPlace : folderPlace + QLatin1Char('/');
    return FilePlace(file).startsWith(under) ||
           QDir::cleanPath(QFileInfo(file).absoluteFilePath()).startsWith(under);
}

} // namespace

QString WhyKeptFromRemoval(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo fi(path);
    const QStringList named = NamedMeetings();
    const auto shown = [](const QString& file) { return QDir::toNativeSeparators(file); };
    const bool folder = fi.isDir() && !fi.isSymLink();
    if (!folder) {
        if (UseOfOpenDatabase(path) != OpenDatabaseUse::None)
            return QStringLiteral("它是本程序打开着的数据库文件（或其日志）");
        // A copy of the meeting on its way to its name: the start settles it.
        for (const QString& temp : RecordedCopyTemps())
            for (const char* suffix : {"", "-wal", "-journal", "-shm"})
                if (SameFileNoOpen(path, temp + QLatin1String(suffix)))
                    return QStringLiteral("它是本程序的记录中写着的会议副本%1（写成后还未改名），由启动时的检查处理")
                        .arg(*suffix ? QStringLiteral("的日志") : QString());
        for (const QString& meeting : named) {
            if (SameFileNoOpen(path, meeting))
                return QStringLiteral("它是 Vote.ini 指定的会议文件，下次启动时打开");
            for (const char* suffix : kLogSuffixes)
                if (SameFileNoOpen(path, meeting + QLatin1String(suffix)))
                    return QStringLiteral("它是 Vote.ini 指定的会议文件 %1 的日志").arg(shown(meeting));
        }
        // Nothing under that name: it may be the folder of an open file removed
        // with its folder, which a later copy would make again.
        if (fi.exists() || fi.isSymLink())
            return QString();
    }
    const QString place = FilePlace(path);
    for (const OpenDatabase& d : openDatabases())
        if (LiesWithin(d.path, place))
            return QStringLiteral("其中的 %1 是本程序打开着的数据库文件").arg(shown(d.path));
    for (const QString& meeting : named)
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            if (QFileInfo::exists(meeting + QLatin1String(suffix)) &&
                LiesWithin(meeting + QLatin1String(suffix), place))
                return QStringLiteral("其中的 %1 是 Vote.ini 指定的会议文件%2，下次启动时打开")
                    .arg(shown(meeting + QLatin1String(suffix)),
                         *suffix ? QStringLiteral("的日志") : QString());
    return QString();
}

bool KeptFromRemoval(const QString& path, const QString& where)
{
    const QString why = WhyKeptFromRemoval(path);
    if (why.isEmpty())
        return false;
    // Said once a run for each path and reason: a push removes its old copies at every step.
    static auto* said = new QSet<QString>;
    const QString key = FilePlace(path) + QLatin1Char('\n') + why;
    if (!said->contains(key)) {
        said->insert(key);
        ShowErr(where,
                QStringLiteral("%1 %2 未删除：%3")
                    .arg(QFileInfo(path).isDir() ? QStringLiteral("文件夹") : QStringLiteral("文件"),
                         QDir::toNativeSeparators(QDir::cleanPath(path)), why),
                false, true);
    }
    return true;
}

} // namespace vt
