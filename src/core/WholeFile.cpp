/*
 * Replaces files whole. WholeFile is a QFile that writes into a temporary beside the target: a
 * nameless O_TMPFILE where the system offers one, otherwise a marked name from SaveLeftoverName.
 * On commit the temporary is renamed over the target; cancelling, or destroying an uncommitted
 * object, removes it. OpenWhole, WriteWhole and CommitWhole wrap the steps in the order open,
 * writes, fsync and commit, and turn errors into the program's words through WriteFailureWords.
 * SaveFileWhole and CopyFileTo chain those steps, and a failing step leaves the old target as it
 * was.
 */
#include "core/WholeFile.h"

#include "core/FileNameParts.h"
#include "core/mdlFile.h"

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

using fileparts::SixLetters;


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
    // When both names resolve to the same existing file there is nothing to copy. A target that
    // does not exist has an empty canonical path and never matches here.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    WholeFile out(target);
    if (!OpenWhole(out, &reason))
        return fail(reason);
    // The copy goes in 1 MiB pieces, so a large file is never held whole in memory.
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray part = in.read(kChunk);
        if (part.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString()); // the writing is cancelled as `out` goes
        if (!WriteWhole(out, part, &reason))
            return fail(reason);
    }
    // fail() returns false, so this yields true only after a commit, and otherwise reports the
    // commit's reason.
    return CommitWhole(out, &reason) || fail(reason);
}

namespace {

// The failures of file operations an operator can understand, in the
// program's words; SystemFailureWords says any other by its number.
const char* KnownFailureWords(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "磁盘不能写入（以只读方式挂载）";
    case EEXIST:
    case ENOTEMPTY:
        return "已有同名的文件";
    case ENOENT:
        return "找不到文件或文件夹";
    case ENAMETOOLONG:
        return "文件名太长";
    case EBUSY:
    case ETXTBSY:
        return "文件正被使用";
    case EIO:
        return "磁盘读写出错";
    case EXDEV:
        return "不能移到另一个磁盘";
    case EISDIR:
        return "这是一个文件夹，不是文件";
    case ENOTDIR:
        return "路径中有一部分不是文件夹";
    case ELOOP:
        return "链接过多";
    case EMFILE:
    case ENFILE:
        return "打开的文件过多";
    case ENOMEM:
        return "内存不足";
    case EFBIG:
        return "文件过大";
    default:
        return nullptr;
    }
}

} // namespace

QString SystemFailureWords(int error)
{
    const char* words = KnownFailureWords(error);
    // An error number with no words of its own is shown by its number.
    return words ? QString::fromUtf8(words) : QStringLiteral("系统错误（错误号 %1）").arg(error);
}

QString WriteFailureWords(const QString& systemText)
{
    if (systemText.isEmpty())
        return QStringLiteral("无法写入文件");
    // The system's text is that of an error number: the program's words for it.
    static const int kKnown[] = {ENOSPC,  EDQUOT,       EACCES, EPERM,   EROFS,  EEXIST, ENOTEMPTY,
                                 ENOENT,  ENAMETOOLONG, EBUSY,  ETXTBSY, EIO,    EXDEV,  EISDIR,
                                 ENOTDIR, ELOOP,        EMFILE, ENFILE,  ENOMEM, EFBIG};
    // Only the texts qt_error_string gives for the numbers in kKnown are translated; any other
    // text is returned unchanged.
    for (const int error : kKnown)
        if (systemText == qt_error_string(error))
            return SystemFailureWords(error);
    return systemText;
}

namespace {

mode_t ModeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    // Qt's Owner and User flags both map onto the S_I?USR bits.
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteUser, S_IWUSR},  {QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},  {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},   {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [flag, bit] : bits)
        if (p.testFlag(flag))
            m |= bit;
    return m;
}

} // namespace

WholeFile::WholeFile(const QString& target) : target_(target) {}

WholeFile::~WholeFile()
{
    if (writing_)
        cancelWriting();
}

QString WholeFile::fileName() const { return target_; }

bool WholeFile::open(OpenMode mode)
{
    const auto refuse = [this](int error) {
        setErrorString(qt_error_string(error));
        return false;
    };
    // Only a write-only, non-append open is accepted, and only once per object; anything else is
    // refused with EINVAL.
    if (writing_ || isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append)))
        return refuse(EINVAL);
    // A link is followed: the file it names is the one replaced.
    QFileInfo fi(target_);
    QString final = target_;
    // Links are followed up to 128 levels, so the rename replaces the file a link names and the
    // link itself stays.
    for (int depth = 0; depth < 128 && fi.isSymLink(); ++depth) {
        final = fi.symLinkTarget();
        fi.setFile(final);
    }
    const QByteArray finalName = QFile::encodeName(final);
    struct stat existing {};
    const bool exists = ::stat(finalName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return refuse(EISDIR);
    // An existing target that cannot be written is refused here, before any temporary is made.
    if (exists && ::access(finalName.constData(), W_OK) != 0)
        return refuse(errno);
    int fd = -1;
#ifdef O_TMPFILE
    // The unnamed file is made in the target's own directory, which is what lets the later rename
    // stay within that directory's file system.
    fd = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    nameless_ = fd >= 0;
    // This fallback tries up to 100 random marked names with O_EXCL. A name clash tries again; any
    // other error stops at once.
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        named_ = SaveLeftoverName(final, SixLetters());
        fd = ::open(QFile::encodeName(named_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        named_.clear();
        return refuse(error);
    }
    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
            (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    }
    setFileName(named_);
    if (!QFile::open(fd, mode, QFileDevice::AutoCloseHandle)) {
        const QString said = errorString();
        ::close(fd);
        dropTemporary();
        setErrorString(said);
        return false;
    }
    final_ = final;
    writing_ = true;
    return true;
}

bool WholeFile::setPermissions(Permissions permissions)
{
    // Outside writing, the permissions go straight to the target. During writing they go to the
    // temporary through its descriptor and take effect with the rename.
    if (!writing_)
        return QFile::setPermissions(target_, permissions);
    if (::fchmod(handle(), ModeOf(permissions)) == 0)
        return true;
    setErrorString(qt_error_string(errno));
    return false;
}

void WholeFile::dropTemporary()
{
    // Only a named temporary needs unlinking; a nameless one is gone once its descriptor closes.
    if (!named_.isEmpty())
        ::unlink(QFile::encodeName(named_).constData());
    named_.clear();
}

void WholeFile::cancelWriting()
{
    if (!writing_)
        return;
    QFile::close();
    dropTemporary();
    writing_ = false;
}

bool WholeFile::commit()
{
    if (!writing_)
        return false;
    // A write error QFile recorded cancels the commit, so a partly written file never replaces the
    // target.
    if (error() != QFileDevice::NoError) {
        const QString said = errorString();
        cancelWriting();
        setErrorString(said);
        return false;
    }
    const auto fail = [this](int error) {
        QFile::close();
        dropTemporary();
        writing_ = false;
        setErrorString(qt_error_string(error));
        return false;
    };
    // rename() puts a named file in place in one step: a nameless one gets its
    // marked name first.
    if (nameless_) {
        // Linking /proc/self/fd/N with AT_SYMLINK_FOLLOW gives the open nameless file a marked
        // name, which rename() needs.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle());
        for (int tries = 0; named_.isEmpty() && tries < 100; ++tries) {
            const QString name = SaveLeftoverName(final_, SixLetters());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                named_ = name;
            else if (errno != EEXIST)
                return fail(errno);
        }
        if (named_.isEmpty())
            return fail(EEXIST);
    }
    QFile::close();
    // If the rename fails, fail() unlinks the named temporary and the target keeps its old
    // contents.
    if (::rename(QFile::encodeName(named_).constData(), QFile::encodeName(final_).constData()) != 0)
        return fail(errno);
    named_.clear();
    writing_ = false;
    return true;
}

bool OpenWhole(WholeFile& f, QString* why)
{
    // Unbuffered, so each write reaches the descriptor at once and a failure shows up in
    // WriteWhole rather than at a later flush.
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    if (why)
        *why = WriteFailureWords(f.errorString());
    return false;
}

bool WriteWhole(WholeFile& f, const char* data, qint64 size, QString* why)
{
    if (f.write(data, size) == size)
        return true;
    // Part of it may have been taken without an error: a short write is a full disk too.
    if (why)
        *why = f.error() == QFileDevice::NoError ? QStringLiteral("磁盘空间不足")
                                                 : WriteFailureWords(f.errorString());
    // The temporary is dropped at once, so a failed write never reaches commit.
    f.cancelWriting();
    return false;
}

bool WriteWhole(WholeFile& f, const QByteArray& bytes, QString* why)
{
    return WriteWhole(f, bytes.constData(), bytes.size(), why);
}

bool CommitWhole(WholeFile& f, QString* why)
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
    // By this point commit() has already closed and removed the temporary.
    if (why)
        *why = WriteFailureWords(f.errorString());
    return false;
}

bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* why,
                   std::optional<QFileDevice::Permissions> permissions)
{
    WholeFile f(path);
    if (!OpenWhole(f, why))
        return false;
    // Permissions are set on the temporary before any bytes go in, so the file arrives at the
    // target name already carrying them.
    if (permissions && !f.setPermissions(*permissions)) {
        if (why)
            *why = WriteFailureWords(f.errorString());
        f.cancelWriting();
        return false;
    }
    return WriteWhole(f, bytes, why) && CommitWhole(f, why);
}

} // namespace vt
