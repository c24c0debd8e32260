#pragma once
// The checks of a database file before the program works with it: that the
// files beside it are logs SQLite may apply and remove without touching any
// other file, that what the logs make of it is sound (tried on a copy), that
// its schema is the program's own, that its pages pass SQLite's integrity
// check and that its tables hold their own rows. SqliteDb runs them when it
// opens a file; a file from elsewhere is checked whole before it replaces one
// of ours.
#include "data/SqliteDb.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct sqlite3;

namespace vt
{

// What the checks of a file found wrong; code is 0 (SQLITE_OK) when nothing.
struct DbVerdict {
    int code = 0;
    QString why;    // in the operator's words
    QString detail; // SQLite's own text of it, for the log only
    SqliteDb::OpenFailure failure = SqliteDb::OpenFailure::None;
    bool missingTable = false;
    // The file or a log beside it changed while it was checked: what was
    // checked may not be what would be opened.
    bool changed = false;
    // The logs beside it hold nothing SQLite takes and are left as they are
    // while it reads the file: nothing was copied nor checked, the file is
    // to be checked where it lies.
    bool logsUnused = false;
    bool ok() const { return code == 0; }
};

// A file as stat() sees it: which file it is (device, inode), its size and
// the times of its last change. Equal stamps name the same, unchanged file.
struct FileStamp {
    bool present = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0, changed = 0; // times in nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// A database file and the logs beside it that SQLite applies to it.
struct DbStamps {
    FileStamp db, wal, journal;
    bool operator==(const DbStamps&) const = default;
};

class DbFileCheck
{
public:
    // Opens a connection as every connection of the program is opened: with
    // extended result codes, trusted_schema off, and through a file layer on
    // which SQLite can never delete a file a rollback journal names as its
    // super-journal (the program makes no transaction over several files).
    // The connection, and every statement of it, is for the thread that
    // opened it only: SQLite does not lock it against another thread.
    static int openConnection(const QString& path, int flags, sqlite3** db);

    // SQLite's integrity check of the open database: "ok" when it finds it
    // whole, else what it found; where the check itself cannot run, its
    // result code in *rc (SQLITE_OK otherwise) and SQLite's words.
    static QString integrityOf(sqlite3* db, int* rc = nullptr);
    // A copy of a database with the write-ahead log beside it: opened, so
    // that SQLite applies the log, the log folded into the file (and
    // emptied), the whole then checked, and the connection closed. rc is the
    // result of the first step that failed, the close included (SQLITE_OK
    // when none did), why SQLite's words for it; allFolded that every frame
    // of the log went in; integrity what the check found ("" when it did not
    // run: a step before it failed or the log did not all go in).
    struct Folded {
        int rc = 0;
        QString why;
        bool allFolded = false;
        QString integrity;
    };
    static Folded foldLogAndCheck(const QString& path);

    // The file SQLite works on for path: the target of a link, with every
    // link of its folders followed; path itself when nothing is there.
    static QString realPath(const QString& path);
    // The files beside a database that SQLite reads with it, applies to it or
    // removes: a write-ahead log and its index, a rollback journal.
    static QStringList logsBeside(const QString& path);
    // Why the files beside a database cannot be left to SQLite, naming the
    // file and what to do: a log that is a link, a folder, a pipe or a
    // device, or a rollback journal that names another file for deletion. ""
    // when they can. readJournal false looks at names and stat() only (the
    // logs of a database the program holds open). `named` is the name the
    // file was given by when that is a link to it, or passes through one: the
    // log is then named with its folder, where the operator finds it.
    static QString logProblem(const QString& path, bool readJournal = true, const QString& named = {});
    // The file a rollback journal names as its super-journal, which SQLite
    // deletes when it rolls the journal back; "" when it names none.
    static QString superJournalOf(const QString& journal);

    // What a path names when it is neither a regular file nor a folder, as
    // the predicate of a sentence about it ("是一个管道（FIFO）", "是指向设备
    // /dev/zero的链接"); empty for a regular file, a folder or nothing. Looks
    // only with stat(), so a pipe is never opened.
    static QString specialFileKind(const QString& path);
    // True when the file starts as an SQLite database does: one that then
    // fails to open is a damaged database, not some other kind of file.
    static bool hasDatabaseHeader(const QString& path);

    // What to check of an open connection besides its schema and tables.
    struct Depth {
        bool integrity = true; // SQLite's integrity check
        bool storage = true;   // every table's rows are its own (reads the pages)
        bool foldLog = false;  // fold a write-ahead log in first (a file no one else uses)
    };
    // The checks of a connection: the schema reads, every required table is
    // there, nothing outside the schema nor defined otherwise, then as deep
    // as asked.
    static DbVerdict checkConnection(sqlite3* db, const QStringList& requiredTables, SqliteDb::Schema schema,
                                     Depth depth);
    // Runs the checks on a copy of the file and the logs beside it, so SQLite
    // applies the logs to the copy only; the copy is gone afterwards. Of a
    // log only what SQLite takes from it is copied. The files are copied as
    // they were when first looked at; their stamps then are put in *checked.
    // A file that changed meanwhile gives a verdict with changed set. When
    // SQLite takes nothing of the logs (a write-ahead log without a valid
    // header, a journal with a zero first byte), nothing is copied: the
    // verdict has logsUnused set, and the stamps are those of the files as
    // they lie, for the check of the file itself. evenWithoutLogs copies and
    // checks the file also then, so that nothing opens it where it lies. A
    // copy that the temporary folder does not take whole (a full disk) is
    // said as such, never as a fault of the file.
    static DbVerdict checkCopyWithLogs(const QString& path, const QStringList& requiredTables,
                                       SqliteDb::Schema schema, DbStamps* checked = nullptr,
                                       bool evenWithoutLogs = false);

    // Why a file is refused that changed, or was replaced, while it was checked.
    static QString changedWhileChecked() { return QStringLiteral("文件在检查期间被改动或替换"); }
    // The stamps of a database file and of its logs, as the paths name them now.
    static DbStamps stampsOf(const QString& path);
    // True when the path a connection opened names another file now, or none.
    static bool hasMoved(sqlite3* db);
    // Sets the failure of a verdict from its code and the file it is about.
    static void classify(DbVerdict& verdict, const QString& file, bool tablesRequired);

    // Checks a database file that came from elsewhere before it replaces one of
    // ours: opened defensive with trusted_schema off, it must pass
    // integrity_check and hold every required table. The text column of the
    // optional check must hold only values matching valuePattern (for example
    // "T_YF.yf_pwd" holding only password hashes). Given a schema, the file
    // may hold nothing outside it nor anything defined otherwise (checked
    // before its pages are). Its logs are refused as SqliteDb::open refuses
    // them. False with why set.
    // *checked, when given, gets the stamps of the file as it was checked
    // (its logs folded in): the file that replaces one of ours must have them.
    static bool checkForeignFile(const QString& path, const QStringList& requiredTables, QString* why,
                                 const QString& checkColumn = {}, const QString& valuePattern = {},
                                 SqliteDb::Schema schema = SqliteDb::Schema::Any, DbStamps* checked = nullptr);
    // "" when every object of the file's schema is one of ours and defined as
    // ours, else which is not. Reads the schema table and what SQLite reports
    // of each object; writes nothing and loads no module of a virtual table.
    static QString foreignObject(sqlite3* db, SqliteDb::Schema schema);

    // Removes the copies a check killed midway left in the folder: folders
    // under the name a check gives them that hold only what a check puts
    // there, each said in the log; the number removed. Only one instance of
    // the program runs and its checks finish before it goes on, so none of
    // them is in use.
    static int removeLeftoverCopies(const QString& folder);
};

} // namespace vt
