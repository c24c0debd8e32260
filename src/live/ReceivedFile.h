#pragma once
// Which file the backup machine received, told by the file itself and never
// by its name: another file renamed over the received one's place, or that
// place opened again after it was, is no file the main machine gave a copy
// token for, and nothing the main machine says of its meeting goes into it.
#include <QString>
#include <QtGlobal>

namespace vt
{

// A file as the file system tells it from every other: its device and inode,
// and its birth time where the file system keeps one (an inode number freed
// by a deleted file may be given to the next file made there).
struct FileIdentity {
    bool present = false;
    quint64 device = 0, inode = 0;
    bool hasBirth = false;
    qint64 birth = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

// The file the path names now; not present when there is none.
FileIdentity IdentityOf(const QString& path);

// The file the open meeting's connection works on, when that is the file the
// path `place` names now; not present when no meeting is open, another place
// is, or the file at the place is no longer the connection's (deleted,
// renamed away, another put there).
FileIdentity OpenMeetingFile(const QString& place);

// The logs SQLite pairs with a database by their names beside it (-wal,
// -shm), as they are now: which files they are.
struct LogIdentities {
    FileIdentity wal, shm;
    bool any() const { return wal.present || shm.present; }
    bool operator==(const LogIdentities&) const = default;
};
LogIdentities LogsAt(const QString& place);

// Another program holds the logs beside the place (SQLite's locks on them):
// they are in use there. Only to be asked when no connection of this program
// has them open (the check opens them, and a close here would drop its locks).
bool LogsInUseByAnother(const QString& place);

} // namespace vt
