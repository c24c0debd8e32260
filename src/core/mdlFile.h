#pragma once
// File and path procedures of the whole program. Paths use "/" between
// folders; a path is absolute when it begins with "/".
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/LeftoverRecovery.h"
#include "core/OpenDatabases.h"
#include "core/WholeFile.h"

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
// 1 when the file does not exist; otherwise non-zero on success, 0 on failure.
int32_t DelFile(const QString& path);
// The longest file name, in bytes, that the file system of the folder takes
// (255 where it cannot be asked).
int LongestNameIn(const QString& folder);
// A name the program derives from another name: head and tail as they are
// when they take at most `room` bytes; else the head cut short at a
// character with "…" after it, and the tail whole, so that every name the
// file system takes has names derived from it that it takes too.
QString FitName(const QString& head, const QString& tail, int room);
// While a live file is replaced by a received one, its former self also goes
// by this name beside it, so that the replacement can be undone:
// "<name>.替换前", the n-th "<name>.替换前-n"; the name cut short (FitName)
// when the folder would not take it with ".vtcopy" after it.
QString ReplacedAsideName(const QString& file, int n = 1);
// Neither the path nor a log of a database of that name ("-wal", "-journal",
// "-shm") is taken: a file kept under it takes over no other file's logs.
bool NameFreeWithLogs(const QString& path);
// The names of the logs (-wal, -journal, -shm) that lie beside the file,
// links included: "会议.QMF-wal".
QStringList LogsBeside(const QString& path);
// The name of a whole-file write's temporary file for `file`, with `letters`
// (six letters or digits) in it: ".<name>.<letters>.vtsave" beside it, the
// name cut short (FitName) where the folder would not take it whole, with
// room left for `logRoom` bytes more (a database's "-journal").
QString SaveLeftoverName(const QString& file, const QString& letters, int logRoom = 0);
// The file a marked leftover's name belongs to, as far as the name tells it
// (a name cut short ends with "…"); "" for any other name.
QString SaveLeftoverOf(const QString& fileName);
// The leftover's name is one a write of `file` would give its temporary file.
bool IsSaveLeftoverOf(const QString& fileName, const QString& file);
// Creates, beside `file`, an empty file under a fresh marked name
// (SaveLeftoverName, room left for a database's logs) that nothing else can
// have taken: where a database is built before it takes the file's place.
// Its path; "" with why (in the operator's words) when it cannot be made.
QString NewMarkedFileFor(const QString& file, QString* why);
// Where a database received on a link lands in `folder` before it is
// checked and put in its place: ".<name>.vtrecv", cut short as
// SaveLeftoverName is, with room for its logs. Start-up removes what a stop
// left under such names in the temporary folder.
QString ReceivedLandingName(const QString& folder, const QString& name);
// The received file's name a landing name carries ("" for any other name).
QString ReceivedLandingOf(const QString& fileName);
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

} // namespace vt
