#pragma once
// The database files the program holds open, and the rule that keeps every
// clean-up away from them and from the meeting the settings name.
#include <QString>

namespace vt {


// Database files the program holds open through SQLite. SQLite's locks are
// POSIX record locks, which the close of ANY other handle of the same file in
// this process releases; another program would then take the file for
// unused, fold its write-ahead log in and delete it under us. So while a
// database is open nothing but its connection may open it, its -wal, -shm or
// -journal. The connections register themselves (owner: the connection).
// Two names of one file: the same absolute name, or (both existing) the same
// device and inode. Neither file is opened.
bool SameFileNoOpen(const QString& a, const QString& b);
// A file's place, one spelling for one file: its canonical path; for a file
// that is not there, its folder's canonical path with its name (the cleaned
// absolute path when the folder is not there either); empty for an empty path.
QString FilePlace(const QString& path);

void RegisterOpenDatabase(const void* owner, const QString& path, bool meeting);
void UnregisterOpenDatabase(const void* owner);
enum class OpenDatabaseUse {
    None,        // not a file of an open database
    MeetingFile, // the main file of an open meeting database
    Other,       // a journal or memory file of one, or another open database
};
// What the path is to the open databases. Looks only at names and at stat(),
// never opens the file.
OpenDatabaseUse UseOfOpenDatabase(const QString& path);
// Another program holds a lock on the file (SQLite's locks are POSIX record
// locks): it is that program's. Only to be asked of files no connection of
// this program has open, whose locks the close here would otherwise drop.
bool LockedByAnother(const QString& path);

// Why a file, or a folder with everything in it, must not be removed: it is,
// or holds, a file of a database the program has open (a log of one
// included), or the meeting file Vote.ini names (with its logs), which the
// next start opens. Empty when nothing of the kind keeps it. Opens no file.
QString WhyKeptFromRemoval(const QString& path);
// The same for a clean-up about to remove the path: true when it must stay,
// said in the log under `where` the first time a run finds it so (a clean-up
// that runs again does not say it again).
bool KeptFromRemoval(const QString& path, const QString& where);

} // namespace vt
