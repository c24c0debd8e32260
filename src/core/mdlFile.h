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
// Empties the program's temporary folder of what the program itself left
// there, each file known by a mark only the program gives: leftovers of a
// whole-file write and received databases that a stop left landing there
// (by their marked names, with their logs), pictures sent to the chairman
// screen (by the mark inside the picture, ChairmanPictureMark), never a
// file of an open database, nor the meeting file the settings name. Any
// other file (a meeting the operator saved or opened there, a user's
// "20241201.jpg" or "recv-会议纪要.docx", what earlier versions left under
// unmarked names) stays, and so do the sub-folders. What it removed and what
// it kept is said in the log, each file by its name.
void KillFolderFiles(const QString& folder);
// The text a picture sent to the chairman screen carries inside (a JPEG
// comment), which tells it from any other picture of that name.
inline constexpr char kChairmanPictureMark[] = "Vantrelle chairman screen picture";
// The file is a JPEG picture that carries kChairmanPictureMark in a comment.
bool IsChairmanPicture(const QString& path);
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

// What start-up makes of a database file: it opens as a sound database of
// the program (checked as an opening checks it), it does not (damaged, not
// the program's, empty), or that cannot be told now (a read-only file, a log
// beside it that is refused, no room to check it); why, for the log.
enum class DbSoundness { Sound, Broken, Unknown };
using SoundnessCheck = std::function<DbSoundness(const QString& file, QString* why)>;
// What a replacement stopped midway left in a folder, for the databases the
// program swaps there (only the file named `onlyLive` when given): their
// second names "<name>.替换前" and "<name>.替换前-N", and copies on their way
// (to a second name, or to "<kept copy>.被替换-<time>…", with ".vtcopy").
// When the file in place is missing, empty or broken, the newest copy that
// opens as a sound database is put back, and a broken file is kept beside it
// as "<stem>.损坏-<time>.<ext>" with its logs; with no sound copy, or while
// the file's soundness cannot be told, nothing is touched. A copy then goes
// only when it opens as a sound database and is not newer than the file in
// place (a copy on its way to a second name: when that file is sound); any
// other is kept aside the same way, as "<stem>.损坏-<time>.<ext>" when it is
// broken, "<stem>.保留-<time>.<ext>" when it cannot be checked or is newer. A
// copy on its way to a kept copy goes while the meeting file it copies is
// there. In a folder the program may not write, nothing is touched and the
// log says the folder is read-only. Each step is said in the log. The number
// of files put back.
int RecoverReplacedFiles(const QString& folder, const SoundnessCheck& soundness,
                         const QString& onlyLive = {});
// What a whole-file write stopped midway left beside each of the files: its
// temporary file, under the marked name that only this program makes
// (SaveLeftoverName). Nothing else is taken for a leftover, so a user's
// "Vote.ini.OldSet" stays, and so do the unmarked names of earlier versions
// ("<name>.XXXXXX", "<name>.copying"). Each removal is said in the log; the
// number removed.
int RemoveSaveLeftovers(const QStringList& files);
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
// Removes from the folder (and its sub-folders, when asked) what a
// whole-file write or a database copy stopped midway left: files under a
// marked name (SaveLeftoverOf) and the logs of a database under one
// ("-journal", "-wal", "-shm"), unless an open database of the program or a
// lock of another program holds them. Each removal, and each file kept for
// being in use, is said in the log; the number removed.
int RemoveMarkedLeftovers(const QString& folder, bool subFolders = false);
// Where a database received on a link lands in `folder` before it is
// checked and put in its place: ".<name>.vtrecv", cut short as
// SaveLeftoverName is, with room for its logs. Start-up removes what a stop
// left under such names in the temporary folder.
QString ReceivedLandingName(const QString& folder, const QString& name);
// The received file's name a landing name carries ("" for any other name).
QString ReceivedLandingOf(const QString& fileName);
// Copies a file, replacing the target whole (see SaveFileWhole); why it
// failed, when asked.
bool CopyFileTo(const QString& source, const QString& target, QString* why = nullptr);

// Every file the program writes replaces its old self only once all of its
// bytes are on the disk: on a failure the old file stays as it was, no
// partial or empty file is left, and the reason comes back. (QSaveFile does
// not promise this: Qt 6.4 drops the failure of flushing its buffer at
// commit() and renames a short or empty file over the target; nor can its
// temporary name be told from a user's file.)
//
// The file being written: a temporary file beside the target, nameless while
// the file system allows it (a stop then leaves nothing), else, and always
// for the instant before it takes the target's place, under the marked name
// of SaveLeftoverName. A link is followed to the file it names; an existing
// file's permissions (and owner, where allowed) pass to the new one.
class WholeFile : public QFile {
public:
    explicit WholeFile(const QString& target);
    ~WholeFile() override; // a writing not committed is cancelled
    // Only for writing: the temporary file is created here.
    bool open(OpenMode mode) override;
    // The target, as QSaveFile gives it.
    QString fileName() const override;
    bool setPermissions(Permissions permissions) override;
    // Closes the temporary file and renames it over the target.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

private:
    void dropTemporary();
    QString target_;
    QString final_; // the target with its links followed
    QString named_; // the temporary file's name, once it has one
    bool nameless_ = false;
    bool writing_ = false;
};

// Opens f unbuffered, so that each write says whether the disk took its bytes.
bool OpenWhole(WholeFile& f, QString* why);
// Writes every byte or cancels the writing.
bool WriteWhole(WholeFile& f, const char* data, qint64 size, QString* why);
bool WriteWhole(WholeFile& f, const QByteArray& bytes, QString* why);
// Puts the bytes on the disk, then the file in place; cancels on any failure.
bool CommitWhole(WholeFile& f, QString* why);
// The three in one for a file held in memory; permissions, when given, are
// the new file's (else an existing file keeps its own).
bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* why,
                   std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// Why a write failed, from the system's text of it: "磁盘空间不足" for a full
// disk, else that text.
QString WriteFailureWords(const QString& systemText);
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
// A file's place, one spelling for one file: its canonical path, or the
// cleaned absolute path of one that is not there; empty for an empty path.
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
