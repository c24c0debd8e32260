#pragma once
// File and path procedures of the whole program. Paths use "/" between
// folders; a path is absolute when it begins with "/".
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vt {

// True for an absolute path (one that begins with "/").
bool IsAbsolutePath(const QString& path);

// A normal file (not a folder) exists at the path; false for "" and for a
// path ending with "/" or ":".
bool ExistFile(const QString& path);
// Any entry, folder or file, exists at the path.
bool ExistFolder(const QString& path);
// The path names an existing folder.
bool ExistDir(const QString& path);
// The path with "/" appended unless it already ends with one; "/" for "".
QString AddBackslash(const QString& path);
// Creates every missing folder of the path up to its last "/" (the part after
// it is not created).
bool SetupDir(const QString& path);
// Deletes the normal files of a folder, not its sub-folders, nor the files
// of an open database (see UseOfOpenDatabase).
void KillFolderFiles(const QString& folder);
// 1 when the file does not exist; otherwise non-zero on success, 0 on failure.
int32_t DelFile(const QString& path);
// While a live file is replaced by a received one, its former self also goes
// by this name beside it, so that the replacement can be undone.
QString ReplacedAsideName(const QString& file);
// What a replacement stopped midway left in a folder: a live file that lies
// only under such a name (or an older "<name>.替换前-N") is put back under its
// own name, the newest when there are several; one beside its live file is
// removed, and so is a copy cut short on its way ("*.vtcopy"). Each is said
// in the log. The number of live files put back.
int RecoverReplacedFiles(const QString& folder);
// Copies a file, replacing the target.
bool CopyFileTo(const QString& source, const QString& target);
// Same length and same bytes.
bool CompareFile(const QString& first, const QString& second);
// Last-modified time and size; false when the file does not exist.
bool GetFileInfo(const QString& path, QDateTime& modified, int64_t& size);
// The part after the last "/", without its extension when withExt is false.
QString GetFileName(const QString& path, bool withExt);
// The text after the last "." of the path, case kept; the whole path when it holds no ".".
QString GetFileExt(const QString& path);
// The trimmed path's text after its last ".", lower case; "" when it holds no ".".
QString GetFileExetention(const QString& path);

// Stored name <-> usable path of a file that belongs to a folder under SysRes
// (base ends with "/"). To the stored form a file lying in base loses the base;
// to the usable form a relative name gets base in front; "" stays "".
QString GetShowFilePath(const QString& base, const QString& name, bool toUsable);
// The base name of a received or stored file name (after its last "/" or
// "\\"); empty when nothing usable is left (empty, "." or "..", or a name
// starting with ":", which Qt reads as a resource path), so a name can never
// reach outside the folder it belongs to.
QString ConfinedFileName(const QString& offered);
// A name relative to a folder under SysRes kept with its sub-folders
// ("2026/zs.jpg"; a "\\" is read as "/"). A name that could lead elsewhere
// (absolute, with a drive or a ":", a ".." or an empty part) keeps only its
// base name, as ConfinedFileName gives it.
QString ConfinedRelativeName(const QString& offered);
// The full path of a delegate's photo from its stored name: the name inside
// the photo folder (ConfinedRelativeName); "" for none.
QString PhotoFilePath(const QString& stored);
// The same for the last meeting file; acts only when the base folder exists.
QString GetAvailAppPath(bool toUsable, const QString& name, const QString& base);

// Database files the program holds open through SQLite. SQLite's locks are
// POSIX record locks, which the close of ANY other handle of the same file in
// this process releases; another program would then take the file for
// unused, fold its write-ahead log in and delete it under us. So while a
// database is open nothing but its connection may open it, its -wal, -shm or
// -journal. The connections register themselves (owner: the connection).
// Two names of one file: the same absolute name, or (both existing) the same
// device and inode. Neither file is opened.
bool SameFileNoOpen(const QString& a, const QString& b);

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

} // namespace vt
