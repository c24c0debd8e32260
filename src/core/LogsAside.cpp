#include "core/LogsAside.h"

#include "core/OpenDatabases.h"
#include "core/WholeFile.h"
#include "core/mdlFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vt {

namespace {

bool Taken(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

} // namespace

bool RenameNew(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot promise it: a second name that fails when
    // taken, then the first one goes.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // Nor that (no links there): the name was free a moment ago.
    if (Taken(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

QString LogsAside::text() const
{
    if (from.isEmpty())
        return QString();
    const QString sep = QStringLiteral("、");
    if (!inUse.isEmpty())
        return QStringLiteral("%1 正被其他程序使用（是现在在那里的文件的），保留在原处").arg(inUse.join(sep));
    QString said;
    if (!kept.isEmpty())
        said = QStringLiteral("%1 已改名为 %2").arg(from.mid(0, kept.size()).join(sep), kept.join(sep));
    if (!failed.isEmpty()) {
        if (!said.isEmpty())
            said += QStringLiteral("；");
        said += QStringLiteral("%1 未能改名（%2），仍在原处").arg(from.mid(kept.size()).join(sep), failed);
    }
    return said;
}

LogsAside SetLogsAside(const QString& file, const QStringList& suffixes, const LogIdentities* only)
{
    LogsAside r;
    const QFileInfo fi(file);
    const auto ours = [&](const QString& suffix) {
        if (!only)
            return true;
        const FileIdentity now = IdentityOf(file + suffix);
        if (suffix == QLatin1String("-wal"))
            return only->wal.present && now == only->wal;
        if (suffix == QLatin1String("-shm"))
            return only->shm.present && now == only->shm;
        return false;
    };
    QStringList present;
    for (const QString& suffix : suffixes) {
        if (Taken(file + suffix) && ours(suffix)) {
            present << suffix;
            r.from << fi.fileName() + suffix;
        }
    }
    if (present.isEmpty())
        return r;
    for (const QString& suffix : present) {
        if (LockedByAnother(file + suffix)) {
            r.inUse = r.from;
            return r;
        }
    }
    // One time and number for all of them, so that they are seen to go together.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString folder = fi.absolutePath();
    const int room = LongestNameIn(folder);
    // Each keeps its suffix whole: a name cut short loses some of the
    // meeting's name, never what the log is, and no two of them are alike.
    const auto named = [&](const QString& suffix, int n) {
        const QString tail =
            suffix + QStringLiteral(".保留-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        return folder + QLatin1Char('/') + FitName(fi.fileName(), tail, room);
    };
    int n = 1;
    const auto free = [&](int k) {
        for (const QString& suffix : present)
            if (Taken(named(suffix, k)))
                return false;
        return true;
    };
    while (!free(n))
        ++n;
    // The write-ahead log first: it is the one SQLite reads into a file.
    for (const QString& suffix : present) {
        const QString to = named(suffix, n);
        if (!RenameNew(file + suffix, to)) {
            r.failed = SystemFailureWords(errno);
            break;
        }
        r.kept << QFileInfo(to).fileName();
    }
    return r;
}

} // namespace vt
