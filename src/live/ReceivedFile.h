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

// Of the logs beside the place, those this program has open (a connection's
// own): asked before that connection closes, they tell its logs from logs
// another file brought with it.
LogIdentities LogsOpenHere(const QString& place);
// Removes those of the logs beside the place that are these files.
void RemoveLogs(const QString& place, const LogIdentities& logs);

// The logs a connection closed here left beside its place because another
// program still had them open, while another file lay at the place: the
// closed file's, never that one's, whatever SQLite would make of them. They
// go before anything here opens the file at the place.
class LeftLogs
{
public:
    // Those of the logs beside the place that are `logs` (LogsOpenHere) are the closed connection's.
    void leave(const QString& place, const LogIdentities& logs);
    // Logs left beside this place may still lie there.
    bool at(const QString& place) const;
    // Those still lying there go, said in the log, once no other program
    // uses them; false, with why, while one does.
    bool drop(const QString& place, QString* why);

private:
    QString place_;
    LogIdentities logs_;
};

} // namespace vt
