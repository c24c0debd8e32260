#pragma once
// One connection to a SQLite database file. Statements are prepared and take
// bound values only; no caller ever builds SQL from outside text. Table and
// field names come from the program's own constants. A connection and its
// statements are used by the thread that opened it only.
#include "core/FileIdentity.h"
#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vt
{

class SqliteDb;
class ContentFollower;

// A prepared statement. Values are bound by position (1-based, as "?" marks
// appear) and read by column index or case-insensitive column name.
class SqlStatement
{
public:
    SqlStatement() = default;
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    // What went wrong, in the operator's words where SQLite's cause is one
    // they can act on (see SqliteDb::describeError).
    QString error() const { return error_; }
    int errorCode() const { return errorCode_; }
    // SQLite's own text of the failure when error() put it in other words,
    // for the log; empty otherwise.
    QString errorDetail() const { return detail_; }

    // Binds null, bool, whole numbers, reals, texts and byte arrays.
    bool bind(int index, const QVariant& value);
    bool bindAll(const QVariantList& values);
    // The same for a whole number or a text without a QVariant, for rows
    // written by the thousand; the text's UTF-8 bytes are kept in a buffer of
    // the statement's own until the parameter is bound again.
    bool bindInt(int index, int64_t value);
    bool bindText(int index, QStringView text);

    // Moves to the next row: true while a row is there; false at the end or
    // on an error (error() then tells which).
    bool next();
    bool failed() const { return failed_; }
    // Runs a statement that returns no rows; false on an error.
    bool exec();
    bool reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const; // -1 when absent
    bool isNull(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    int64_t int64(int column) const;
    double real(int column) const;

    // What a parameter holds as bound. The bytes of a text or a byte array
    // are bound from here without a copy of SQLite's, and a text's buffer is
    // used again by the next bindText of the parameter.
    struct Bound {
        enum Kind : uint8_t { Null, Int, Real, Text, Blob };
        Kind kind = Null;
        int64_t number = 0;
        double real = 0;
        QByteArray bytes;
    };

private:
    friend class SqliteDb;
    SqlStatement(SqliteDb* owner, sqlite3* db, sqlite3_stmt* stmt) : owner_(owner), db_(db), stmt_(stmt) {}
    void setError();

    // The parameter's (1-based), null when the statement has no such one.
    Bound* slot(int index)
    {
        return size_t(index - 1) < bound_.size() ? &bound_[size_t(index - 1)] : firstSlot(index);
    }
    Bound* firstSlot(int index);

    SqliteDb* owner_ = nullptr;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QString error_;
    QString detail_;
    int errorCode_ = 0;
    bool failed_ = false;
    std::vector<Bound> bound_; // by parameter
    // Where the owner keeps this statement's SQL among the writes it noted,
    // for the list of writes `notedIn_` names (SqliteDb::NotedWrites::list).
    quint64 notedIn_ = 0;
    uint32_t notedSql_ = 0;
};

class SqliteDb
{
public:
    enum class Mode {
        // A meeting file: write-ahead log with full syncs, so results and
        // answers survive a power cut. SQLite's own checkpoints are off: after
        // each commit of the connection a checkpoint that waits for no reader
        // folds the log into the file (see followContents for what comes
        // before it), which also keeps the log short.
        Meeting,
        // The system database: one file with a rollback journal and full syncs,
        // so it can be copied as a single file.
        System,
    };

    // The program's own schema a file is held to: any object it does not
    // create (a trigger, a view, a virtual table, an unknown table or index),
    // and any of its tables or indexes defined otherwise (columns, types,
    // defaults, keys and their conflict clauses, constraints, indexed columns,
    // uniqueness), makes the file count as damaged. Any checks nothing.
    enum class Schema { Any, Meeting, System };

    SqliteDb();
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing database file; never creates one. False with error()
    // set (in Chinese) when the file is missing, no regular file (a pipe, a
    // device), unreadable, read-only, no database, lacks one of the required
    // tables, holds an object outside the schema or one defined otherwise,
    // fails SQLite's integrity check, or holds in a table the rows of another
    // (all checked before the file is changed in any way). A link is
    // followed: the file it names, with the logs beside that file, is the one
    // checked and opened. A file with a write-ahead log or a rollback journal
    // beside it is checked first as it would be with the log applied, on a
    // copy of both in the program's Temp folder: a refused file keeps its
    // bytes and its log. A log that is no plain file of its own (a link, a
    // pipe, a folder) or a journal that names another file for deletion
    // refuses the file. Every connection runs with trusted_schema off, so
    // nothing stored in a file can call the program's functions. The checks
    // are those of DbFileCheck.
    bool open(const QString& path, Mode mode, const QStringList& requiredTables = {}, Schema schema = Schema::Any);
    // False when the file could not be closed cleanly. The logs of a file
    // gone from its name (hasMoved) are set aside after the close, and said
    // in the log (SetLogsAside).
    bool close();
    bool isOpen() const { return db_ != nullptr; }
    // What kept the last open() from succeeding, for the operator's message.
    // LogBeside: a file beside it (a log that is a link or no regular file,
    // one naming another file) is what was refused, or the file kept changing
    // while it was checked; the file itself may be sound.
    enum class OpenFailure { None, NoFile, Folder, NotAFile, NotOurs, Damaged, ReadOnly, LogBeside, Other };
    OpenFailure openFailure() const { return openFailure_; }
    QString path() const { return path_; }
    // True when the path this connection opened no longer names its file
    // (deleted, renamed away, another file put in its place): what it writes
    // then goes into a file nobody can open again once it is closed. False
    // when it is not open. The logs beside the path are then this
    // connection's own, not the file's there.
    bool hasMoved() const;
    // The file the connection opened, a link followed: the logs lie beside it.
    QString realPath() const { return real_; }
    // Which opening of a database in this run the connection is, 0 when it
    // is not open: the same file opened again is another opening.
    quint64 opening() const { return db_ ? opening_ : 0; }
    // The rows this connection changed since it opened, committed or not.
    int64_t totalChanges() const;
    // A transaction of this connection is open.
    bool inTransaction() const;
    // What went wrong, in the operator's words where SQLite's cause is one
    // they can act on (see describeError).
    QString error() const { return error_; }
    int errorCode() const { return errorCode_; }
    // SQLite's own text of the failure when error() put it in other words,
    // for the log; empty otherwise.
    QString errorDetail() const { return errorDetail_; }
    // Forgets the last failure: error() then tells of a failure of what runs
    // from now on, never of an earlier one.
    void clearError();

    SqlStatement prepare(const QString& sql);
    // Runs one statement with bound values: the number of rows it changed,
    // -1 on an error.
    int execute(const QString& sql, const QVariantList& values = {});
    int changes() const;
    int64_t lastInsertId() const;

    // Another program holding the file's write lock is waited for (SQLite's
    // busy timeout) by every write, whatever was refused before: a short lock
    // never costs a write.
    // While one lives a write waits for the lock at most `ms` (never longer
    // than the wait in force): for writes that come in runs while the lock
    // stays, such as card reads, each of which would otherwise hold the
    // program for the whole wait.
    class BriefWait
    {
    public:
        BriefWait(SqliteDb& db, int ms);
        ~BriefWait();
        BriefWait(const BriefWait&) = delete;
        BriefWait& operator=(const BriefWait&) = delete;

    private:
        SqliteDb& db_;
        int restore_ = -1; // the wait in force before, -1 when not changed
    };
    // The wait for another program's lock that a write takes now, in ms.
    int busyWaitMs() const;
    // Folds what the write-ahead log holds into the file itself, without
    // waiting for anyone: true when the file alone holds every change (also
    // when there is no log), false when a reader of another program kept some
    // back or the file could not be written.
    bool checkpoint();

    // What the database holds (the file with its write-ahead log applied,
    // ContentState) is followed from now on, for a meeting connection: after
    // every commit, before the checkpoint that follows it, `record` gets it
    // (nullopt when it could not be read), from the frames the commit (or
    // another program since) appended to the log; from the files themselves
    // when it cannot be sure it saw every commit. The files are read through
    // the connection's own handles: no other descriptor of them is opened,
    // whose close would drop the connection's locks. What it holds now.
    // `record` returns false when it could not write the record: then the
    // log is folded into the file and emptied (see afterCommit).
    using ContentRecord = std::function<bool(const std::optional<ContentState>&)>;
    std::optional<ContentState> followContents(ContentRecord record);
    // The steps after a commit of a connection whose contents are followed,
    // for the tests that stop the program at each of them.
    enum class CommitStep { Committed, Recorded, Checkpointed };
    static void setCommitStepWatch(std::function<void(CommitStep)> watch);

    bool begin();
    bool commit();
    bool rollback();
    // Ends the transaction open on this connection whoever began it, for an
    // end of the program that finds one of the program's own stores in its
    // middle: rolled back with every savepoint in it. The Transaction objects
    // begun before (the code that began them, should it ever come back)
    // commit nothing: their commit() fails and they roll nothing back. False
    // when the roll-back failed; no Transaction starts on the connection
    // then, so nothing is stored as part of what the close rolls back.
    bool endOpenTransaction();

    // What one of the program's stores holds, for an end of the program
    // that cuts into it (an exit() made in its commit) and rolls it back
    // (endOpenTransaction): while it lives, that end stores it again through
    // `again` (which also takes it into memory as the store would have), in
    // a transaction of its own, or names it in the log by `what` and the
    // writes the store had made (storeCutAgain). ByTheEnd: the end's own
    // steps store what it holds (the stop of the running scan, a kept
    // result). One made while the transaction of another's store is open
    // is part of that store.
    class Holding
    {
    public:
        struct ByTheEnd {};
        Holding(SqliteDb& db, std::function<QString()> what, std::function<bool()> again = {});
        Holding(SqliteDb& db, std::function<QString()> what, ByTheEnd);
        ~Holding();
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;
        // An end cut into the store and stored it again itself: the store's
        // own commit failed, but what it held is in the file and in memory.
        bool storedAgain() const { return storedAgain_; }

    private:
        friend class SqliteDb;
        SqliteDb* db_ = nullptr; // null when part of another
        std::function<QString()> what_;
        std::function<bool()> again_;
        bool byTheEnd_ = false;
        bool storedAgain_ = false;
    };
    // What the transaction the last endOpenTransaction() rolled back held.
    struct CutStore {
        bool cut = false;         // it rolled one back
        QString what;             // the store's own words; "" when it gave none
        bool byTheEnd = false;    // the end's own steps store it
        bool storedAgain = false; // stored again in a transaction of its own
        // Every write it had made, as SQL with its values (a long one cut
        // short), for a store not stored again.
        QStringList writes;
    };
    // Stores again what the last endOpenTransaction() rolled back, through
    // its Holding, once; what it held, for the end's line in the log.
    CutStore storeCutAgain();
    // Closes the connection and lets go of it. One that a Transaction still
    // open up the stack refers to (an end of the program that ran inside a
    // store) is kept, closed, until the last such Transaction has ended.
    static void release(std::unique_ptr<SqliteDb>& db);

    // Rolls back unless committed, so an early return or a failed step never
    // leaves half a change behind. Inside another transaction it is a savepoint
    // of it: its commit keeps the step for the outer commit, its roll-back
    // undoes the step only, and the outer roll-back undoes both. No box is
    // shown while it is open: a box raised meanwhile comes once it has ended.
    class Transaction
    {
    public:
        explicit Transaction(SqliteDb& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool started() const { return started_; }
        bool commit();

    private:
        BoxesAfter boxesAfter_;
        SqliteDb& db_;
        bool started_ = false;
        bool done_ = false;
        QString savepoint_; // empty for an outermost transaction
        qsizetype writesAt_ = 0; // the connection's writes noted when it began
        // The connection's count of transactions ended from outside when this began.
        quint64 ended_ = 0;
    };

    // The defined size of a text field from its declared type, such as 50 for
    // VARCHAR(50); -1 for a field without a size (unlimited text, numbers) or
    // one that does not exist.
    int fieldSize(const QString& table, const QString& field);
    bool hasTable(const QString& table);

    // Copies the whole database into a file while this connection stays
    // open: written under a marked name beside it, then renamed to `file`.
    // Replace: what is there is replaced. New: only while nothing is there,
    // nor a log beside the name; a file that came to it meanwhile stays as it
    // is and the copy fails (error() names the file). `written` (given) is
    // the file written, as the file system tells it, taken when the file
    // under the marked name is made, before anything is written into it.
    // `at` (given) gets that marked name at each step: Made, the file made
    // and nothing yet in it (so that a caller can record it before the copy
    // can be whole in it); Whole, the copy whole in it, before it takes its
    // own name. False from it drops the copy. A meeting connection
    // whose file is gone from its name (hasMoved) shares the logs beside the
    // name with whatever file lies there now, and another program's commits
    // to that file would be read as this one's: its copy is written from its
    // own file and the log only up to the state its last commit left
    // (followContents), and is checked whole (integrity) before it is named;
    // where that state is not found there, no copy is made.
    // False with error() set on failure.
    enum class Into { Replace, New };
    enum class CopyStep { Made, Whole };
    bool backupTo(const QString& file, Into into = Into::Replace, FileIdentity* written = nullptr,
                  const std::function<bool(CopyStep step, const QString& temp)>& at = {});

    // What an SQLite result code means, in the words shown to the operator:
    // the cause and what to do about it.
    static QString describeError(int code);
    // The same for a failure on the database `file`: a file that cannot be
    // written for lying on a disk mounted read-only is said so, not called
    // a file with the read-only attribute.
    static QString describeError(int code, const QString& file);
    // The file (or, when it is not there, its folder) lies on a file system
    // mounted read-only.
    static bool onReadOnlyDisk(const QString& path);
    // The operator's text of a failure SQLite reported with code and text: the
    // plain words of describeError for a cause the operator can act on (a full
    // disk, a disk that cannot be written, a read-only file, a file in use, a
    // damaged file...), else SQLite's own text (a refused value, say).
    static QString operatorText(int code, const QString& sqliteText);

    // Saves build a database under a name of its own in the target's folder,
    // marked as the program's (NewMarkedFileFor), and rename it into place
    // when complete. Removes what a save killed midway left in the folder:
    // files under such a marked name and their logs, except those a program
    // still holds (RemoveMarkedLeftovers), each said in the log; the number
    // removed. One that opens as a sound meeting or system database
    // (LeftoverSoundness) is a whole copy, kept aside under a name of its
    // own and said, never removed. The unmarked partial names of earlier versions
    // (".<name>.vtpart", ".<name>.<six>.vtpart") may be anyone's: they stay,
    // and the log says so.
    static int removeStalePartials(const QString& folder);

    // A valid SQL name of our own constants: letters, digits and "_".
    static bool isIdentifier(const QString& name);

private:
    // One try of open(): Changed when the file or a log changed while it was
    // checked, so the try proves nothing.
    enum class Attempt { Opened, Refused, Changed };
    Attempt openChecked(const QString& path, const QString& real, bool inUse, Mode mode,
                        const QStringList& requiredTables, Schema schema);
    void setError(int code, const QString& text, const QString& detail = {});
    // A failure in SQLite's own words, kept for the log behind operatorText().
    void setSqliteError(int code, const QString& sqliteText);
    void setErrorFromDb();
    // SQLite calls it after each commit of a meeting connection.
    static int walHook(void* self, sqlite3* db, const char* name, int frames);
    void afterCommit();
    // What the database holds now: followed from the last look, or read from
    // the files when it must be.
    std::optional<ContentState> readContents(bool fromFiles);
    // The commits of other connections since the last look change it; -1 when it cannot be told.
    int64_t dataVersion();
    sqlite3* db_ = nullptr;
    std::unique_ptr<ContentFollower> follower_;
    ContentRecord record_;
    // What the connection held after its last commit (or at its opening), as
    // followed; nullopt when it could not be read.
    std::optional<ContentState> ownState_;
    // The copy of ownState_ (backupTo of a connection whose file is gone)
    // into tmp, folded and checked; false with error() set.
    bool copyOwnStateTo(const QString& tmp);
    // The online backup of the whole database into tmp; checked whole when
    // `check`. False with error() set.
    bool copyWholeTo(const QString& tmp, bool check);
    sqlite3_stmt* dataVersion_ = nullptr;
    int64_t seenVersion_ = -1;
    bool inHook_ = false;
    bool committedInHook_ = false; // a commit came while afterCommit ran
    OpenFailure openFailure_ = OpenFailure::None;
    int savepoints_ = 0;
    // Transactions ended by endOpenTransaction(); the one it could not end.
    quint64 endedTransactions_ = 0;
    // The writes of the open transaction, the store that holds them, and
    // what the last endOpenTransaction() rolled back. A write is kept as its
    // statement's SQL (once per statement) and the values bound to it, and
    // made into text (the SQL with its values) only when an end asks
    // (writeTexts): a store pays for no text it never needs.
    struct NotedWrites {
        // Each write, one after another: the index of its SQL in `sqls`, the
        // number of its parameters, and each one's kind with its value (a
        // whole number or a real in 8 bytes; a short text or byte array as
        // its size and bytes; a long one as its index in `shared`, where it
        // is kept as it was bound, not copied).
        std::unique_ptr<char[]> data; // the first `used` of `room` bytes hold them
        size_t used = 0, room = 0;
        std::string sqlText; // each statement's SQL once
        std::vector<std::pair<size_t, size_t>> sqls; // where in sqlText, how long
        std::vector<QByteArray> shared;
        struct Mark {
            size_t at, sqlAt; // where it begins in data and in sqlText
            uint32_t sqls, shared; // how many there were before it
        };
        std::vector<Mark> writes;
        // Which list a statement's notedSql_ belongs to: a new one after
        // every clear() or truncate().
        quint64 list = 1;
        qsizetype size() const { return qsizetype(writes.size()); }
        void clear();
        // Keeps the first n writes: a step rolled back drops what it wrote.
        void truncate(qsizetype n);
    };
    friend class SqlStatement;
    void noteWrite(SqlStatement& st);
    // The noted writes as the SQL with its values, a long one cut short.
    QStringList writeTexts() const;
    NotedWrites writes_;
    Holding* holding_ = nullptr;
    CutStore cut_;
    bool transactionStuck_ = false;
    // Transaction objects alive on this connection; released while there
    // are: deleted when the last one ends.
    int liveTransactions_ = 0;
    bool released_ = false;
    QString path_;
    QString real_;
    QString error_;
    QString errorDetail_;
    int errorCode_ = 0;
    quint64 opening_ = 0;
};

} // namespace vt
