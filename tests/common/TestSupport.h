#pragma once
#include "core/MsgBox.h"
#include "core/NoticeBox.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <vector>
#include <sys/resource.h>

struct sqlite3_vfs;

namespace vt {
class SqliteDb;
}

namespace vt::test {

// Every box shown during a test, in order; answers are taken from the queue,
// then the box's first button.
struct BoxLog {
    std::vector<MsgBoxRequest> boxes;
    std::deque<int> answers;
    std::vector<InputBoxRequest> inputs;
    std::deque<QString> inputAnswers; // an answer of "\x1b" means Cancel
    void clear()
    {
        boxes.clear();
        answers.clear();
        inputs.clear();
        inputAnswers.clear();
    }
};
BoxLog& Boxes();
void InstallBoxRecorder();

// Every notice shown while it lives, its text in order, each closed at once;
// the notice handler before it is put back when it goes.
class NoticeRecorder {
public:
    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;
    std::vector<QString> texts;

private:
    NoticeHandler before_;
};

// Presses a button, a tool button or a menu entry (its QAction) as a screen
// reader or an automation tool does: through the accessibility interface,
// which no modal window stops. A push button or check box clicks once its
// pressed look has shown (isDown() is false again); the others at once.
// False when the control offers no press.
bool PressThroughAccessibility(QObject* control);

// For the pictures taken on purpose only: saves the whole screen, as the
// operator sees it, under name in the folder VT_SHOTS (/work/shots by default).
bool SaveScreenShot(const QString& name);

// One monitor of the offscreen platform.
struct OffscreenMonitor {
    const char* name;
    QRect rect;
};
// How a child run of this test program ended, and what it printed.
struct ChildRun {
    bool finished = false;
    bool normalExit = false;
    int exitCode = -1;
    QString output;
};
// The platform's screens are fixed when a program starts: runs this test
// program again in a child process on offscreen monitors (the first one the
// primary), with envName set to envValue and only the tests filter names.
ChildRun RunOnMonitors(const std::vector<OffscreenMonitor>& monitors, const char* envName,
                       const QString& envValue, const QString& filter, int timeoutMs);

// The folder of one run of a test program in the temporary folder: every
// temporary file and folder the run makes, and those of the processes it
// starts, lie in it, as TMPDIR names it while the object lives (the children
// inherit it). It is named with the run's process id, and goes with all it
// holds when the object goes. A run that no other run started first removes
// the folders that runs ended by a signal or a timeout left (see
// RemoveFoldersOfEndedRuns); a run started by another leaves its siblings to
// the run that started them.
class RunFolder {
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    // Empty when it could not be made: the run then works in TMPDIR as it was.
    QString path() const { return path_; }

private:
    QByteArray tmpdirBefore_;
    bool hadTmpdir_ = false;
    QString path_;
};

// Removes the run folders directly in `folder` (RunFolder) whose process has
// ended, with all they hold, and returns how many went. A folder whose
// process still runs stays, and so does one holding the folder of a run that
// still runs (a child that outlived the run that started it).
int RemoveFoldersOfEndedRuns(const QString& folder);

// Removes a folder with everything in it, also files a test made immutable
// or unwritable and could not put back (its process was killed first).
bool RemoveTree(const QString& folder);

// A program folder in a temporary directory holding a copy of the built
// SysRes tree; gSysPath points into it while the object lives.
class TempApp {
public:
    TempApp();
    ~TempApp();
    QString root() const { return dir_.path(); }
    QString sysRes() const { return dir_.path() + QStringLiteral("/SysRes/"); }

private:
    QTemporaryDir dir_;
};

// A copy of the shipped empty meeting database in the meeting-file folder
// of gSysPath, replacing any file of that name; its full path, "" on failure.
QString NewMeetingFile(const QString& name);

// Another program holding the write lock of the meeting file, until the
// object goes; the open meeting's connection is then refused at once rather
// than after the usual wait for the lock.
std::unique_ptr<SqliteDb> HoldWriteLock(const QString& file);

// What a query gives on a meeting file, read through a connection of its own:
// a line a row, its columns joined by "|"; "<cannot open>" when the file does not open.
QStringList Rows(const QString& file, const QString& sql);

// The files of an open meeting database as a kill would leave them (its
// connection still open, nothing folded into the file): the file and its
// write-ahead log copied into `folder`, which is made; the copy's path, ""
// when they could not be copied.
QString CopyAsAKillLeavesIt(const QString& file, const QString& folder);

// Another program holding the write lock of a database file from a thread of
// its own, so that a write of the test's thread can wait for it while it is
// held: taken when made, given back when told (at once or a while after) or
// when the object goes.
class LockFromAnotherThread {
public:
    explicit LockFromAnotherThread(const QString& file);
    ~LockFromAnotherThread();
    LockFromAnotherThread(const LockFromAnotherThread&) = delete;
    LockFromAnotherThread& operator=(const LockFromAnotherThread&) = delete;
    // The lock is held (false when the file could not be locked).
    bool held() const;
    // Gives the lock back `ms` after this call; 0 at once.
    void releaseAfter(int ms);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Adds up the time the database connections of the thread that makes it ask
// to wait for another program's lock while it lives (SQLite's wait for a
// lock sleeps through the file layer): how long that thread was held by
// locks, whatever the machine's load.
class LockWaitMeter {
public:
    LockWaitMeter();
    ~LockWaitMeter();
    LockWaitMeter(const LockWaitMeter&) = delete;
    LockWaitMeter& operator=(const LockWaitMeter&) = delete;
    // The file layer could be metered.
    bool ok() const { return vfs_ != nullptr; }
    // The milliseconds asked for since it was made or last taken.
    int takeMs();

private:
    sqlite3_vfs* vfs_ = nullptr;
};

// Adds rows first..first+count-1 to a database file in one transaction: the
// statement runs once per row with ?1 bound to the row's number. False (with
// the reason in *why) on any failure, which leaves the file as it was.
bool AddNumberedRows(const QString& file, const QString& insertSql, int first, int count,
                     QString* why = nullptr);
// Makes a meeting file hold `count` delegates, numbered "1" on: delegate n
// sits on seat n and holds card n as far as those go (up to 32767), the rest
// have neither.
bool FillDelegates(const QString& file, int count, QString* why = nullptr);
// Makes the seat map of a meeting file or system database (its one T_ZX row)
// two rows of 16384 cells: the first `seats` are seats (numbered and keyed
// as far as 32767 goes), the rest aisles.
bool FillSeatMap(const QString& file, int seats, QString* why = nullptr);

// Overwrites `bytes` bytes of the root page of a table's tree with 0xFF, as a
// disk fault would: the file still reads as a database but fails its checks.
// False when the table or its page cannot be found.
bool DamageTablePage(const QString& file, const QString& table, int bytes = 64);

// Makes a file that this process cannot write while the object lives: read
// permissions only, and, for a user that permissions do not stop (root), the
// immutable flag. ok() is false when neither holds on this file system.
class UnwritableFile {
public:
    explicit UnwritableFile(const QString& path);
    ~UnwritableFile();
    bool ok() const { return ok_; }

private:
    QString path_;
    bool immutable_ = false;
    bool ok_ = false;
};

// While it lives, this thread meets file permissions as an operator's user
// (nobody) does, not as root: mode 000 stops a read, a folder of mode 0555 a
// write. Only this thread: the files it names must be reachable for that user.
class AsAnotherUser {
public:
    AsAnotherUser();
    ~AsAnotherUser();
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;
    // The thread's file-system user could be changed.
    bool ok() const { return ok_; }

private:
    int uid_ = 0, gid_ = 0;
    bool ok_ = false;
};

// While it lives no file of this process may grow past `bytes`, as on a full
// disk: a write past it fails with EFBIG instead of ending the process. The
// limit and the signal's handling before it are put back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // The limit was read and set.
    bool ok() const { return ok_; }
    // The limit in force before it.
    rlim_t before() const { return was_.rlim_cur; }

private:
    rlimit was_{};
    void (*signal_)(int) = nullptr;
    bool ok_ = false;
};

// Copies a folder tree; false on any failure.
bool CopyTree(const QString& from, const QString& to);

// A change to a database file's definitions that SQLite itself accepts: the
// file reads, passes its integrity check and holds every table by its name,
// but a table, a column or an index is not what the program created. The
// statements run with the schema table writable.
struct SchemaChange {
    const char* name;
    std::vector<const char*> sql;
};
// Such changes of a meeting file and of the system database.
const std::vector<SchemaChange>& MeetingSchemaChanges();
const std::vector<SchemaChange>& SystemSchemaChanges();
// Makes the change in the file; false (with the reason in *why) when a
// statement fails or the stored schema did not change.
bool ChangeSchema(const QString& file, const SchemaChange& change, QString* why = nullptr);

// Two tables given each other's rows (each one's root page is the other's),
// as a damaged schema page leaves them: every table is there as defined and
// SQLite's own checks find nothing wrong. Run through ChangeSchema; each pair
// holds a table with rows in the shipped file.
const std::vector<SchemaChange>& MeetingStorageSwaps();
const std::vector<SchemaChange>& SystemStorageSwaps();

// Runs the statements in one transaction and leaves the file as a crash
// after the commit does: in write-ahead-log mode, the log beside it holds the
// transaction, not yet folded into the file.
bool LeaveWriteAheadLog(const QString& file, const QStringList& sql, QString* why = nullptr);
// What a kill at this moment leaves of a database file and of its
// write-ahead log: both copied to `to` and `to`-wal (one that is not there
// is not there either) by another process, since a descriptor of them closed
// in this one would drop the locks its connections hold on them.
bool CopyAsAKillLeaves(const QString& file, const QString& to);
// Leaves the file as a crash in the middle of the transaction of the
// statements does, in rollback-journal mode: the file holds part of the
// change, the journal beside it what the change replaced.
bool LeaveHotJournal(const QString& file, const QStringList& sql, QString* why = nullptr);

// Leaves beside a database file the rollback journal a crash in a
// transaction over several files leaves, as another program could write it:
// no page records, the file's size as it is, and at its end the name of the
// "super-journal" that SQLite deletes once it has rolled the journal back.
bool LeaveSuperJournal(const QString& file, const QString& named, QString* why = nullptr);

// The state of a database file and of the files beside it that SQLite reads,
// applies or removes (its logs): the bytes of each regular file, what a pipe
// or a device is (never read), "<none>" for a missing one.
QStringList DatabaseFiles(const QString& file);

// Another database file, in a folder of its own below the file's, that a log
// beside a refused file points at.
QString OtherFileOf(const QString& file);
// What a refused file must keep as it was: DatabaseFiles of it and of the
// other file its logs point at.
QStringList RefusedFileState(const QString& file);

// Puts a named pipe at path (whatever was there goes).
bool MakePipe(const QString& path, QString* why = nullptr);

// A way a file named as a meeting file or as the system database must be
// refused. make() turns a sound database at `path` into such a file; `why`
// is how the box tells the reason after the file's name.
struct RefusedFile {
    const char* name;
    const char* why;
    bool (*make)(const QString& path, QString* why);
    // Refused for a file beside it that is not one of ours: the file itself
    // may be sound, and that other file is what the operator moves away.
    bool byLog = false;
};
// For a meeting file and for the system database: logs beside a refused
// file or bringing what refuses it, a journal naming another file for
// deletion, tables holding each other's rows, a pipe, a link to a device.
const std::vector<RefusedFile>& RefusedMeetingFiles();
const std::vector<RefusedFile>& RefusedSystemDatabases();

} // namespace vt::test
