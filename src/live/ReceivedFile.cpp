#include "live/ReceivedFile.h"

#include "core/mdlGeneralSub.h"
#include "core/OpenDatabases.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "links/KeypadEventRouting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vt
{

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    if (path.isEmpty())
        return id;
    struct statx st {};
    // As SQLite names the file it opens: through a link to the file itself.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME,
                &st) != 0 ||
        !(st.stx_mask & STATX_INO))
        return id;
    id.present = true;
    id.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    id.inode = quint64(st.stx_ino);
    id.hasBirth = (st.stx_mask & STATX_BTIME) != 0;
    if (id.hasBirth)
        id.birth = qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    return id;
}

FileIdentity OpenMeetingFile(const QString& place)
{
    if (!gAdoConn || !gAdoConn->isOpen() || sPath.isEmpty() || place.isEmpty() ||
        FilePlace(sPath) != FilePlace(place))
        return {};
    // The file at the path first, then that the connection's is that one: a
    // file renamed over it in between shows as the connection's having moved.
    const FileIdentity id = IdentityOf(FilePlace(sPath));
    if (!id.present || gAdoConn->hasMoved())
        return {};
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
            return log.present && open.present && open.device == log.device && open.inode == log.inode;
        };
        wal = wal || same(logs.wal);
        shm = shm || same(logs.shm);
    }
    if (!wal)
        logs.wal = {};
    if (!shm)
        logs.shm = {};
    return logs;
}

void RemoveLogs(const QString& place, const LogIdentities& logs)
{
    const LogIdentities now = LogsAt(place);
    if (now.wal.present && now.wal == logs.wal)
        QFile::remove(place + QStringLiteral("-wal"));
    if (now.shm.present && now.shm == logs.shm)
        QFile::remove(place + QStringLiteral("-shm"));
}

void LeftLogs::leave(const QString& place, const LogIdentities& logs)
{
    place_ = FilePlace(place);
    logs_ = logs;
}

bool LeftLogs::at(const QString& place) const
{
    return !place_.isEmpty() && place_ == FilePlace(place);
}

bool LeftLogs::drop(const QString& place, QString* why)
{
    if (!at(place))
        return true;
    const LogIdentities now = LogsAt(place);
    const bool wal = now.wal.present && now.wal == logs_.wal;
    const bool shm = now.shm.present && now.shm == logs_.shm;
    if (wal || shm) {
        if (LogsInUseByAnother(place)) {
            *why = QStringLiteral("其他程序仍在使用本机先前打开的会议文件留在 %1 旁的日志文件，它们不是那里的文件的")
                       .arg(QFileInfo(place).fileName());
            return false;
        }
        RemoveLogs(place, logs_);
        const QString line = QStringLiteral("本机先前打开的会议文件留在 %1 旁的日志文件已删除（它的内容已保留）")
                                 .arg(QFileInfo(place).fileName());
        KeypadEventRouting::AddRecvLog(line);
        ShowErr(QStringLiteral("DoRecvSendFile"), line, false, true);
    }
    *this = LeftLogs();
    return true;
}

} // namespace vt
