#include "live/ReceivedFile.h"

#include "core/OpenDatabases.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"

#include <QFile>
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

} // namespace vt
