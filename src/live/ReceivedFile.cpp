/*
 * Ties the open meeting connection to a place by the file's identity rather than its path. It also
 * records logs that a closed connection left beside a place. drop compares the logs lying there
 * now with the recorded ones and removes only matching ones. It refuses while another program
 * still uses them, and clears the record once nothing is left to remove.
 */
#include "live/ReceivedFile.h"

#include "core/mdlGeneralSub.h"
#include "core/OpenDatabases.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "links/KeypadEventRouting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt
{

FileIdentity OpenMeetingFile(const QString& place)
{
    // No open connection, no current meeting path, an empty place or a different place all give an
    // empty identity.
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
    // A log counts only when one lies there and it is the same file recorded by leave; a log of
    // the same name created since is left alone.
    const bool wal = now.wal.present && now.wal == logs_.wal;
    const bool shm = now.shm.present && now.shm == logs_.shm;
    if (wal || shm) {
        if (LogsInUseByAnother(place)) {
            *why = QStringLiteral("其他程序仍在使用本机先前打开的会议文件留在 %1 旁的日志文件，它们不是那里的文件的")
                       .arg(QFileInfo(place).fileName());
            // The record is kept on refusal, so a later drop for the same place tries again.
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
