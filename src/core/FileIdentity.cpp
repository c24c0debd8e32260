/*
 * Identifies files by their statx device and inode plus birth time. It uses those identities to
 * find SQLite's -wal and -shm logs beside a database and to tell which of them this process has
 * open by scanning /proc/self/fd. A log is removed only when the file at its name is still the one
 * identified earlier.
 */
#include "core/FileIdentity.h"

#include "core/OpenDatabases.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vt {

bool FileIdentity::sameFile(const FileIdentity& other) const
{
    if (!present || !other.present || device != other.device || inode != other.inode)
        return false;
    // A missing birth time on either side does not count against a match; only two known birth
    // times that differ do.
    return !hasBirth || !other.hasBirth || birth == other.birth;
}

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    struct statx st {};
    // statx is called without AT_SYMLINK_NOFOLLOW, so links are followed. An empty path or any
    // failure leaves the identity not present.
    if (path.isEmpty() ||
        ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME,
                &st) != 0 ||
        !(st.stx_mask & STATX_INO))
        return id;
    id.present = true;
    // The device is rebuilt from its major and minor numbers so it compares as one value.
    id.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    id.inode = quint64(st.stx_ino);
    // Some file systems give none, and some a zero.
    if ((st.stx_mask & STATX_BTIME) && (st.stx_btime.tv_sec != 0 || st.stx_btime.tv_nsec != 0)) {
        id.hasBirth = true;
        // Seconds and nanoseconds are joined into nanoseconds since the epoch.
        id.birth = qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    }
    return id;
}

LogIdentities LogsAt(const QString& place)
{
    return {IdentityOf(place + QStringLiteral("-wal")), IdentityOf(place + QStringLiteral("-shm"))};
}

bool LogsInUseByAnother(const QString& place)
{
    return LockedByAnother(place + QStringLiteral("-wal")) || LockedByAnother(place + QStringLiteral("-shm"));
}

LogIdentities LogsOpenHere(const QString& place)
{
    LogIdentities logs = LogsAt(place);
    bool wal = false, shm = false;
    // Each open file of this process, looked at through its entry, which opens nothing.
    const QString fds = QStringLiteral("/proc/self/fd/");
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const FileIdentity open = IdentityOf(fds + fd);
        const auto same = [&open](const FileIdentity& log) {
            // Birth time is left out here; only device and inode are compared.
            return log.present && open.present && open.device == log.device && open.inode == log.inode;
        };
        wal = wal || same(logs.wal);
        shm = shm || same(logs.shm);
    }
    // A log that no open descriptor refers to is reset to not present, so RemoveLogs leaves it
    // alone.
    if (!wal)
        logs.wal = {};
    if (!shm)
        logs.shm = {};
    return logs;
}

void RemoveLogs(const QString& place, const LogIdentities& logs)
{
    const LogIdentities now = LogsAt(place);
    // Compared with == on the whole identity, so a log replaced since then (another inode or birth
    // time) is left in place.
    if (now.wal.present && now.wal == logs.wal)
        QFile::remove(place + QStringLiteral("-wal"));
    if (now.shm.present && now.shm == logs.shm)
        QFile::remove(place + QStringLiteral("-shm"));
}

} // namespace vt
