#pragma once
// A file as the file system tells it from every other, whatever its name.
#include <QString>
#include <QtGlobal>

namespace vt {

// What identifies a file on its disk (a link is followed, as SQLite follows
// it): its device and inode, and its birth time where the file system keeps
// one, since a file made later may be given the inode number of one deleted.
struct FileIdentity {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool hasBirth = false;
    qint64 birth = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
    // Both are there and are one file (the birth times compared where both have one).
    bool sameFile(const FileIdentity& other) const;
};

// The file the path names now; not present when there is none.
FileIdentity IdentityOf(const QString& path);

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

} // namespace vt
