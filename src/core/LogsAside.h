#pragma once
// Logs SQLite keeps beside a database file ("-wal", "-shm", "-journal") that
// do not belong to the file now under that name: those of a connection whose
// file was deleted, renamed away or replaced while it was open, which SQLite
// leaves where the file was when it closes. SQLite would read them into
// whatever file comes to that name next; renamed aside, they never are.
#include "core/FileIdentity.h"

#include <QString>
#include <QStringList>

namespace vt {

// What became of the logs beside a file (their names, without the folder).
struct LogsAside {
    QStringList from;  // the logs found
    QStringList kept;  // the names they were renamed to, in the order of `from`
    QStringList inUse; // left where they are: another program holds them
    QString failed;    // why one could not be renamed, in the program's words; it stayed where it was
    bool any() const { return !from.isEmpty(); }
    // For the log and the boxes: "演练.QMF-wal、演练.QMF-shm 已改名为 …"; empty for none.
    QString text() const;
};

// Renames the logs of the given suffixes beside `file` to
// "<log>.保留-<yyyyMMddhhmmss>" (a number after it where taken; where the
// folder would not take the name whole, the file's part of it is cut short
// and the suffix stays whole, so each name still says which log it is),
// names SQLite pairs with no database. Logs another program holds a lock on stay, all of them: they are
// that program's, with the file it has open there. Given `only` (what a
// connection had open, LogsOpenHere), only the write-ahead log and its index
// that are those very files go: logs another file brought with it to that
// name stay with it. Only for logs no connection of this program has open.
// Writes nothing to the log itself.
// Renames without ever replacing a file that took the name meanwhile; errno
// tells why not (EEXIST: the name is taken).
bool RenameNew(const QString& from, const QString& to);

LogsAside SetLogsAside(const QString& file, const QStringList& suffixes, const LogIdentities* only = nullptr);

} // namespace vt
