/*
 * Path and file-name helpers for '/'-separated paths: existence tests, folder creation, deletion,
 * comparison and name splitting. They also set the naming rules for files written whole and files
 * received. FitName fits a name to the folder's byte limit by cutting the head at a whole
 * character and inserting CutMark. SaveLeftoverName, ReceivedLandingName and ReplacedAsideName use
 * FitName to build hidden ".name.XXXXXX.vtsave", ".name.vtrecv" and ".替换前" names, and
 * SaveLeftoverOf, ReceivedLandingOf and IsSaveLeftoverOf read such names back. ConfinedFileName
 * and ConfinedRelativeName reduce an offered name to a bare or plain relative one.
 */
#include "core/mdlFile.h"

#include "core/FileNameParts.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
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

using fileparts::CutMark;
using fileparts::kLogRoom;
using fileparts::kLogSuffixes;
using fileparts::SixLetters;

// Only a leading '/' counts; no drive letters.
bool IsAbsolutePath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

bool ExistFile(const QString& path)
{
    // A name ending in '/' or ':' is never a file; QFileInfo follows a link, so a link to a file
    // counts.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char(':')))
        return false;
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

bool ExistFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Any existing path passes, file or folder alike; ExistDir is the one that checks for a
    // directory.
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
        // For "/a/b/c.txt" this makes "/a", then "/a/b"; the part after the last '/' is never
        // created, so a folder path needs its trailing '/' to be created itself.
        if (path.at(i) != QLatin1Char('/'))
            continue;
        const QString dir = path.left(i);
        // A failed mkdir is still accepted when the folder exists afterwards, for example when it
        // was made in between.
        if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir) && !QFileInfo(dir).isDir()) {
            MsgBox(QStringLiteral("无法创建文件夹：") + dir, vbInformation,
                   QStringLiteral("mdlFile_SetupDir"));
            return false;
        }
    }
    return true;
}

int32_t DelFile(const QString& path)
{
    // A missing path counts as deleted and returns 1; 0 comes only when removing an existing file
    // fails.
    if (!ExistFile(path))
        return 1;
    return QFile::remove(path) ? 1 : 0;
}

namespace fileparts {

QString SixLetters()
{
    // Sixty-two letters and digits; sizeof minus 1 leaves out the terminating NUL, and the six
    // letters match the {6} pattern SaveLeftoverOf looks for.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return out;
}

} // namespace fileparts

namespace {

const QString kSaveMark = QStringLiteral(".vtsave");
const QString kLandingMark = QStringLiteral(".vtrecv");
// Room left after a second name for ".vtcopy", its copy on the way.
constexpr int kCopyRoom = 7;

// Counted in bytes of the file-system encoding, which is what the name limit counts; one character
// can take several bytes.
int NameBytes(const QString& name) { return int(QFile::encodeName(name).size()); }

// The path as given with its last part replaced by `name`.
QString WithFileName(const QString& path, const QString& name)
{
    // The folder part is kept exactly as written: "dir/a.txt" with name "b" gives "dir/b".
    return path.left(path.size() - QFileInfo(path).fileName().size()) + name;
}

} // namespace

int LongestNameIn(const QString& folder)
{
    // An empty folder asks about the current one; an answer of 0 or less, or 4096 or more, falls
    // back to 255.
    const long n = ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                              _PC_NAME_MAX);
    return n > 0 && n < 4096 ? int(n) : 255;
}

QString FitName(const QString& head, const QString& tail, int room)
{
    if (NameBytes(head + tail) <= room)
        return head + tail;
    // Bytes left for the head are room minus the tail's bytes minus the mark's bytes.
    const int left = room - NameBytes(tail) - NameBytes(CutMark());
    if (left < 0)
        return head + tail; // nothing to cut it to: the file system says why
    // Whole characters only: a pair of surrogates is one.
    qsizetype end = 0;
    int used = 0;
    // The loop stops at the first character that would overflow, so the head is shortened from its
    // end and a surrogate pair is never split.
    while (end < head.size()) {
        const qsizetype next =
            end + (head.at(end).isHighSurrogate() && end + 1 < head.size() && head.at(end + 1).isLowSurrogate() ? 2
                                                                                                                : 1);
        const int bytes = NameBytes(head.mid(end, next - end));
        if (used + bytes > left)
            break;
        used += bytes;
        end = next;
    }
    return head.left(end) + CutMark() + tail;
}

QString ReplacedAsideName(const QString& file, int n)
{
    const QFileInfo fi(file);
    // The first aside name has no number; from 2 on, "-2", "-3" and so on are appended.
    const QString tail = QStringLiteral(".替换前") + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
    // kCopyRoom bytes are held back from the folder's limit.
    return WithFileName(file, FitName(fi.fileName(), tail, LongestNameIn(fi.absolutePath()) - kCopyRoom));
}

namespace {

// A dangling link counts as taken: exists() follows it and fails, but isSymLink still sees it.
bool Taken(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

} // namespace

QStringList LogsBeside(const QString& path)
{
    QStringList logs;
    for (const char* suffix : kLogSuffixes)
        if (Taken(path + QLatin1String(suffix)))
            logs << QFileInfo(path).fileName() + QLatin1String(suffix);
    return logs;
}

bool NameFreeWithLogs(const QString& path)
{
    // The name is free only when neither the file nor any of its log companions exists.
    if (Taken(path))
        return false;
    for (const char* suffix : kLogSuffixes)
        if (Taken(path + QLatin1String(suffix)))
            return false;
    return true;
}


QString SaveLeftoverName(const QString& file, const QString& letters, int logRoom)
{
    const QFileInfo fi(file);
    // A hidden name in the file's own folder; 1 byte is held for the leading dot and logRoom bytes
    // for log suffixes.
    return fi.path() + QStringLiteral("/.") +
           FitName(fi.fileName(), QLatin1Char('.') + letters + kSaveMark,
                   LongestNameIn(fi.absolutePath()) - 1 - logRoom);
}

QString SaveLeftoverOf(const QString& fileName)
{
    static const QRegularExpression kMarked(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.(.+)\\.[A-Za-z0-9]{6}\\.vtsave")));
    const auto m = kMarked.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsSaveLeftoverOf(const QString& fileName, const QString& file)
{
    // The file's own leftover names are built under both log rooms with sample letters and their
    // captured heads compared, so a cut head matches only if it was cut the same way.
    const QString of = SaveLeftoverOf(fileName);
    if (of.isEmpty())
        return false;
    // A whole-file write's own, or a database copy's (room left for its logs).
    for (const int logRoom : {0, kLogRoom})
        if (of == SaveLeftoverOf(QFileInfo(SaveLeftoverName(file, QStringLiteral("AAAAAA"), logRoom)).fileName()))
            return true;
    return false;
}

QString NewMarkedFileFor(const QString& file, QString* why)
{
    // Starting at EEXIST makes the loop run; each try draws new letters and repeats only while the
    // name already exists, up to 100 times, and any other error ends it at once.
    int error = EEXIST;
    for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
        const QString name = SaveLeftoverName(file, SixLetters(), kLogRoom);
        // O_CREAT with O_EXCL creates the file only if nothing, a link included, has the name; the
        // empty file is left for the caller.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        error = errno;
    }
    // The last errno is put in the program's words; an empty return means no name was made.
    if (why)
        *why = WriteFailureWords(qt_error_string(error));
    return QString();
}

QString ReceivedLandingName(const QString& folder, const QString& name)
{
    // Same hidden layout as the save leftovers but without random letters, so each received name
    // maps to one landing name.
    return AddBackslash(folder) + QLatin1Char('.') + FitName(name, kLandingMark, LongestNameIn(folder) - 1 - kLogRoom);
}

QString ReceivedLandingOf(const QString& fileName)
{
    static const QRegularExpression kLanding(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.(.+)\\.vtrecv")));
    const auto m = kLanding.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}


bool CompareFile(const QString& first, const QString& second)
{
    QFile a(first), b(second);
    // An unreadable file makes the two count as different.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size())
        return false;
    constexpr qint64 block = 10000;
    // Both files are compared in 10000-byte blocks; an empty read ends the loop.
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
    // With no '/' lastIndexOf gives -1, so the whole string is the name.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!withExt) {
        // Only the last dot is cut: "a.tar.gz" gives "a.tar", and ".conf" becomes empty.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

QString GetFileExt(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // With no dot the whole path comes back; GetFileExetention instead returns empty and
    // lowercases.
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
    // An absolute name is used as is; otherwise base and name are joined with no separator added.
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
        // Any empty, "." or ".." segment, as in "a//b" or "a/../b", fails the plain test, and the
        // name falls back to its last part, "b".
        for (const QString& part : name.split(QLatin1Char('/')))
            if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                plain = false;
    }
    return plain ? name : ConfinedFileName(offered);
}

QString PhotoFilePath(const QString& stored)
{
    const QString name = ConfinedRelativeName(stored);
    // A refused name gives an empty path, not the photo folder itself.
    return name.isEmpty() ? QString() : gSysPath.Photo + name;
}

QString GetAvailAppPath(bool toUsable, const QString& name, const QString& base)
{
    if (name.isEmpty())
        return QString();
    // If the base folder is missing, the name comes back unchanged in either direction.
    if (!ExistFolder(base))
        return name;
    return GetShowFilePath(base, name, toUsable);
}

} // namespace vt
