#include "data/SqliteDb.h"

#include "core/LogsAside.h"
#include "core/WholeFile.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "data/ContentMark.h"
#include "data/DbFileCheck.h"
#include "data/SqliteDbShared.h"
#include "data/mdlDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace vt
{

// ---- SqlStatement --------------------------------------------------------

namespace
{

// The cause and what to do about it, for the failures an operator can act
// on; `file`, when known, is the database the failure is about.
std::optional<QString> CauseWords(int code, const QString& file = {})
{
    // Not the file's attribute: its name gives another file now, or none.
    if (code == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("文件已不在原处（已被删除、改名，或被另一个文件替换），本程序不能再写入它。"
                              "请把文件放回原处，或重新打开它后再试。");
    switch (code & 0xff) {
    case SQLITE_READONLY:
        // A disk mounted read-only takes no write, whatever the file allows.
        if (!file.isEmpty() && SqliteDb::onReadOnlyDisk(file))
            return QStringLiteral("文件所在文件夹的磁盘不能写入（以只读方式挂载）。"
                                  "请把文件复制到可以写入的磁盘后再打开。");
        return QStringLiteral(
            "文件是只读的，不能写入。请去掉文件的只读属性，或把它复制到可以写入的文件夹后再打开。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件，或不能在它的文件夹中写入。请确认文件还在，它的文件夹允许写入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问文件的权限。请让管理员给文件和它的文件夹读写权限。");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏。请改用这个文件的备份。");
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏或不是数据库文件。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用。请关闭正在使用它的程序后再试。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据无法写入。请删除不用的文件、腾出磁盘空间后再试。");
    case SQLITE_IOERR:
        return QStringLiteral(
            "磁盘无法写入（读写文件出错）。请检查磁盘、U盘或网络盘是否仍然连接并且完好，然后再试。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。请关闭其他程序后再试。");
    default:
        return std::nullopt;
    }
}

// SQLite's own text of a failure as the log keeps it: a full disk in the
// program's own word, as every other full disk is logged.
QString LogWords(int code, const QString& sqliteText)
{
    return (code & 0xff) == SQLITE_FULL && !sqliteText.isEmpty() ? QStringLiteral("磁盘空间不足")
                                                                 : sqliteText;
}

// The database file of a connection, "" for none.
QString FileOf(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QFile::decodeName(name) : QString();
}

// A failure SQLite reported on the database `file`: the operator's text, and
// SQLite's own text for the log when the two differ (empty otherwise).
std::pair<QString, QString> FailureTexts(int code, const QString& sqliteText, const QString& file)
{
    QString text = CauseWords(code, file).value_or(sqliteText);
    QString detail = text == sqliteText ? QString() : LogWords(code, sqliteText);
    return {std::move(text), std::move(detail)};
}

} // namespace

SqlStatement::~SqlStatement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      error_(std::move(other.error_)), detail_(std::move(other.detail_)), errorCode_(other.errorCode_),
      failed_(other.failed_), bound_(std::move(other.bound_)), notedIn_(other.notedIn_), notedSql_(other.notedSql_)
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        owner_ = std::exchange(other.owner_, nullptr);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        error_ = std::move(other.error_);
        detail_ = std::move(other.detail_);
        errorCode_ = other.errorCode_;
        failed_ = other.failed_;
        bound_ = std::move(other.bound_);
        notedIn_ = other.notedIn_;
        notedSql_ = other.notedSql_;
    }
    return *this;
}

void SqlStatement::setError()
{
    failed_ = true;
    errorCode_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    std::tie(error_, detail_) = FailureTexts(
        errorCode_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("无效的语句"), FileOf(db_));
}

SqlStatement::Bound* SqlStatement::firstSlot(int index)
{
    const int count = sqlite3_bind_parameter_count(stmt_);
    if (index < 1 || index > count)
        return nullptr;
    // Each buffer keeps its bytes where they are when the list grows.
    bound_.resize(size_t(count));
    return &bound_[size_t(index - 1)];
}

bool SqlStatement::bind(int index, const QVariant& value)
{
    if (!stmt_)
        return false;
    int rc = SQLITE_OK;
    Bound* b = slot(index);
    if (!b) {
        rc = sqlite3_bind_null(stmt_, index); // out of range: SQLite's own error
    } else if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
        b->kind = Bound::Null;
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            b->number = value.toBool() ? 1 : 0;
            rc = sqlite3_bind_int64(stmt_, index, b->number);
            b->kind = Bound::Int;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            b->number = value.toLongLong();
            rc = sqlite3_bind_int64(stmt_, index, b->number);
            b->kind = Bound::Int;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            b->real = value.toDouble();
            rc = sqlite3_bind_double(stmt_, index, b->real);
            b->kind = Bound::Real;
            break;
        case QMetaType::QByteArray: {
            // Shared with the value, not copied; bytes it does not own
            // itself (fromRawData) may go before the statement: copied.
            QByteArray bytes = value.toByteArray();
            if (!bytes.data_ptr().isMutable())
                bytes = QByteArray(bytes.constData(), bytes.size());
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_STATIC);
            // Moved, its bytes stay where they are; the earlier ones go once nothing is bound to them.
            if (rc == SQLITE_OK)
                b->bytes = std::move(bytes);
            b->kind = Bound::Blob;
            break;
        }
        default: {
            QByteArray bytes = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_STATIC, SQLITE_UTF8);
            if (rc == SQLITE_OK)
                b->bytes = std::move(bytes);
            b->kind = Bound::Text;
            break;
        }
        }
        if (rc != SQLITE_OK)
            b->kind = Bound::Null;
    }
    if (rc != SQLITE_OK) {
        setError();
        return false;
    }
    return true;
}

bool SqlStatement::bindInt(int index, int64_t value)
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (Bound* b = slot(index)) {
        b->number = value;
        b->kind = rc == SQLITE_OK ? Bound::Int : Bound::Null;
    }
    if (rc != SQLITE_OK) {
        setError();
        return false;
    }
    return true;
}

bool SqlStatement::bindText(int index, QStringView text)
{
    if (!stmt_)
        return false;
    Bound* b = slot(index);
    if (!b) {
        setError();
        return false;
    }
    QByteArray& bytes = b->bytes;
    // Plain ASCII is its own UTF-8; anything else takes Qt's conversion, as bind() does.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (ascii) {
        bytes.resize(text.size());
        std::transform(text.begin(), text.end(), bytes.data(), [](QChar ch) { return char(ch.unicode()); });
    } else {
        bytes = text.toUtf8();
    }
    const int rc = sqlite3_bind_text64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                       SQLITE_STATIC, SQLITE_UTF8);
    b->kind = rc == SQLITE_OK ? Bound::Text : Bound::Null;
    if (rc != SQLITE_OK) {
        setError();
        return false;
    }
    return true;
}

bool SqlStatement::bindAll(const QVariantList& values)
{
    if (!stmt_)
        return false;
    if (values.size() != sqlite3_bind_parameter_count(stmt_)) {
        failed_ = true;
        errorCode_ = SQLITE_RANGE;
        error_ = QStringLiteral("参数个数不符：需要%1个，给出%2个")
                     .arg(sqlite3_bind_parameter_count(stmt_))
                     .arg(values.size());
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(i + 1, values.at(i)))
            return false;
    }
    return true;
}

bool SqlStatement::next()
{
    if (!stmt_ || failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        setError();
    return false;
}

bool SqlStatement::exec()
{
    if (!stmt_ || failed_)
        return false;
    int rc;
    do {
        rc = sqlite3_step(stmt_);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        setError();
        return false;
    }
    // A write inside a transaction is noted, for an end that cuts into it.
    if (owner_ && !sqlite3_get_autocommit(db_) && !sqlite3_stmt_readonly(stmt_))
        owner_->noteWrite(*this);
    return true;
}

bool SqlStatement::reset()
{
    if (!stmt_)
        return false;
    failed_ = false;
    error_.clear();
    detail_.clear();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    for (Bound& b : bound_)
        b.kind = Bound::Null;
    return true;
}

int SqlStatement::columnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString SqlStatement::columnName(int column) const
{
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(stmt_, column)) : QString();
}

int SqlStatement::columnIndex(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool SqlStatement::isNull(int column) const
{
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QVariant SqlStatement::value(int column) const
{
    if (!stmt_ || column < 0 || column >= columnCount())
        return {};
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, column);
        const int n = sqlite3_column_bytes(stmt_, column);
        return QVariant(QByteArray(static_cast<const char*>(p), n));
    }
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(text(column));
    }
}

QString SqlStatement::text(int column) const
{
    if (!stmt_)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? QString::fromUtf8(p, n) : QString();
}

int64_t SqlStatement::int64(int column) const
{
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

double SqlStatement::real(int column) const
{
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

// ---- SqliteDb ------------------------------------------------------------

QString SqliteDb::describeError(int code)
{
    return CauseWords(code).value_or(QStringLiteral("数据库出错（代码%1）").arg(code));
}

QString SqliteDb::describeError(int code, const QString& file)
{
    return CauseWords(code, file).value_or(describeError(code));
}

bool SqliteDb::onReadOnlyDisk(const QString& path)
{
    // The file's own mount, else its folder's.
    struct statvfs fs {};
    const QFileInfo fi(path);
    const QByteArray name = QFile::encodeName(fi.exists() ? fi.absoluteFilePath() : fi.absolutePath());
    return ::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

QString SqliteDb::operatorText(int code, const QString& sqliteText)
{
    return CauseWords(code).value_or(sqliteText);
}

SqliteDb::SqliteDb() = default;

SqliteDb::~SqliteDb()
{
    close();
}

void SqliteDb::setError(int code, const QString& text, const QString& detail)
{
    errorCode_ = code;
    error_ = text;
    errorDetail_ = LogWords(code, detail);
}

void SqliteDb::clearError()
{
    errorCode_ = 0;
    error_.clear();
    errorDetail_.clear();
}

void SqliteDb::setSqliteError(int code, const QString& sqliteText)
{
    const auto [text, detail] = FailureTexts(code, sqliteText, db_ ? FileOf(db_) : path_);
    setError(code, text, detail);
}

void SqliteDb::setErrorFromDb()
{
    if (db_)
        setSqliteError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

bool SqliteDb::open(const QString& path, Mode mode, const QStringList& requiredTables, Schema schema)
{
    close();
    error_.clear();
    errorDetail_.clear();
    errorCode_ = 0;
    openFailure_ = OpenFailure::None;
    const QFileInfo fi(path);
    // A pipe would block the opening, a device reads without end: neither is opened.
    const QString special = DbFileCheck::specialFileKind(path);
    if (!special.isEmpty()) {
        openFailure_ = OpenFailure::NotAFile;
        setError(SQLITE_CANTOPEN, QStringLiteral("这") + special + QStringLiteral("，不是普通文件"));
        return false;
    }
    if (!fi.isFile()) {
        openFailure_ = fi.isDir() ? OpenFailure::Folder : OpenFailure::NoFile;
        setError(SQLITE_CANTOPEN,
                 fi.isDir() ? QStringLiteral("这是一个文件夹，不是文件") : QStringLiteral("文件不存在"));
        return false;
    }
    // SQLite works on the file a link names, with the logs beside it: those
    // are the files checked, and the file opened.
    const QString real = DbFileCheck::realPath(path);
    // A log of one of our own open connections belongs to a file already
    // checked, and is not read here (see UseOfOpenDatabase).
    const bool inUse = UseOfOpenDatabase(real) != OpenDatabaseUse::None;
    // A file or a log that changes while it is checked is checked again, as
    // it is then: what opens is always what was checked.
    constexpr int kTries = 3;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const Attempt tried = openChecked(path, real, inUse, mode, requiredTables, schema);
        if (tried != Attempt::Changed)
            return tried == Attempt::Opened;
    }
    openFailure_ = OpenFailure::LogBeside;
    setError(SQLITE_BUSY, QStringLiteral("文件在检查期间一再被改动或替换，无法确认要打开的就是检查过的文件。"
                                         "请关闭正在使用它的程序后再打开。"));
    return false;
}

SqliteDb::Attempt SqliteDb::openChecked(const QString& path, const QString& real, bool inUse, Mode mode,
                                        const QStringList& requiredTables, Schema schema)
{
    const QString logProblem = DbFileCheck::logProblem(real, !inUse, path);
    if (!logProblem.isEmpty()) {
        openFailure_ = OpenFailure::LogBeside;
        setError(SQLITE_CANTOPEN, logProblem);
        return Attempt::Refused;
    }
    // SQLite would apply a log beside the file (and remove it) at the first
    // read: what the file is with it applied is checked on a copy first, and
    // that check stands for the file's own, as long as the file and its logs
    // are the ones copied.
    bool logs = !DbFileCheck::logsBeside(real).isEmpty();
    bool copyChecked = logs && !inUse;
    // The files SQLite is to read were looked at (copied, or found to hold
    // nothing it takes) and stamped: they must be the same when it reads them.
    const bool stamped = copyChecked;
    DbStamps checked;
    if (copyChecked) {
        const DbVerdict copy = DbFileCheck::checkCopyWithLogs(real, requiredTables, schema, &checked);
        if (copy.changed)
            return Attempt::Changed;
        if (!copy.ok()) {
            openFailure_ = copy.failure;
            setError(copy.code, copy.why, copy.detail);
            return Attempt::Refused;
        }
        // Logs SQLite takes nothing of: the file is checked where it lies, as
        // one without them.
        if (copy.logsUnused)
            logs = copyChecked = false;
    }
    sqlite3* db = nullptr;
    int rc = DbFileCheck::openConnection(real, SQLITE_OPEN_READWRITE, &db);
    if (rc != SQLITE_OK) {
        setError(rc, describeError(rc, real), db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
        openFailure_ = (rc & 0xff) == SQLITE_READONLY ? OpenFailure::ReadOnly : OpenFailure::Other;
        sqlite3_close_v2(db);
        return Attempt::Refused;
    }
    // A refused file is left as it was: closing folds no log it had into it.
    const bool hadLog = stamped && checked.wal.present;
    const auto drop = [&db, hadLog] {
        if (hadLog)
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    };
    // Before SQLite reads anything: the connection has the file that was
    // looked at, and the logs it is about to read are those that were.
    if (stamped && (DbFileCheck::stampsOf(real) != checked || DbFileCheck::hasMoved(db))) {
        drop();
        return Attempt::Changed;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyWaitMs);

    // The schema and the tables are checked before the journal mode of
    // someone else's file changes. The pages are read as they stand only
    // without a log SQLite takes (else its copy was read, or it is open and
    // was read then).
    DbVerdict v = DbFileCheck::checkConnection(db_, requiredTables, schema,
                                               DbFileCheck::Depth{!copyChecked, !logs, false});
    // After: what was checked is still what the name gives. A connection
    // checked where the file lay may have read it while another file was
    // put under its name.
    if (v.ok() && stamped) {
        const DbStamps now = DbFileCheck::stampsOf(real);
        // SQLite run as root gives a log it opens the database's owner again,
        // which sets the log's change time; its contents keep their time.
        DbStamps expected = checked;
        expected.wal.changed = now.wal.changed;
        expected.journal.changed = now.journal.changed;
        if (checked.journal.present && !now.journal.present && !DbFileCheck::hasMoved(db_)) {
            // The connection rolled a journal back into the file: that it was
            // the journal looked at cannot be told any more, so the file is
            // checked as it now is.
            v = DbFileCheck::checkConnection(db_, requiredTables, schema,
                                             DbFileCheck::Depth{true, !now.wal.present, false});
        } else if (now != expected || DbFileCheck::hasMoved(db_)) {
            drop();
            db_ = nullptr;
            return Attempt::Changed;
        }
    }
    // SQLite opens a file it may not write read-only without a word; every
    // later save would then fail.
    if (v.ok() && sqlite3_db_readonly(db_, "main") == 1) {
        v.code = SQLITE_READONLY;
        v.why = describeError(v.code, real);
    }
    if (v.ok()) {
        const char* setup = mode == Mode::Meeting ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                                  : "PRAGMA synchronous=FULL;";
        if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
            v.code = sqlite3_extended_errcode(db_);
            v.why = describeError(v.code, real);
            v.detail = QString::fromUtf8(sqlite3_errmsg(db_));
        }
        // In place of SQLite's automatic checkpoint, which it turns off.
        if (v.ok() && mode == Mode::Meeting)
            sqlite3_wal_hook(db_, &SqliteDb::walHook, this);
    }
    if (!v.ok()) {
        drop();
        db_ = nullptr;
        if ((v.code & 0xff) == SQLITE_READONLY)
            v.why = describeError(v.code, real);
        DbFileCheck::classify(v, real, !requiredTables.isEmpty());
        openFailure_ = v.failure;
        setError(v.code, v.why, v.detail);
        return Attempt::Refused;
    }
    path_ = path;
    real_ = real;
    static std::atomic<quint64> openings{0};
    opening_ = ++openings;
    RegisterOpenDatabase(this, real, mode == Mode::Meeting);
    return Attempt::Opened;
}

bool SqliteDb::hasMoved() const { return db_ && DbFileCheck::hasMoved(db_); }

int64_t SqliteDb::totalChanges() const { return db_ ? sqlite3_total_changes64(db_) : 0; }

bool SqliteDb::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

namespace {

// SQLite skips its checkpoint when it closes a connection whose file is gone
// from its name, and leaves that connection's logs there: they are renamed
// aside, so that SQLite never reads them into a file that comes to the name.
void SetMovedLogsAside(const QString& real, const LogIdentities& own)
{
    const QString shown = QDir::toNativeSeparators(real);
    const QString lead =
        QStringLiteral(
            "数据库文件 %1 已不在原处（已被删除、改名，或被另一个文件替换），关闭它的连接留下的日志文件 ")
            .arg(shown);
    // Another connection of ours on that name reads them (it is closed first where it matters).
    if (UseOfOpenDatabase(real) != OpenDatabaseUse::None) {
        ShowErr(QStringLiteral("SqliteDb_close"),
                lead + QStringLiteral("本程序另一个连接仍在使用，保留在原处"), false, true);
        return;
    }
    // Logs another file brought with it to that name are that file's: they stay with it.
    const LogsAside aside = SetLogsAside(real, {QStringLiteral("-wal"), QStringLiteral("-shm")}, &own);
    if (!aside.any())
        return;
    ShowErr(QStringLiteral("SqliteDb_close"),
            lead + aside.text() +
                (aside.kept.size() == aside.from.size() ? QStringLiteral("，不会并入这个名字下的其他文件")
                                                        : QString()),
            false, true);
}

} // namespace

bool SqliteDb::close()
{
    if (!db_)
        return true;
    const bool moved = hasMoved();
    const QString real = real_;
    // Which files its logs are, told while it still has them open.
    const LogIdentities own = moved ? LogsOpenHere(real) : LogIdentities();
    UnregisterOpenDatabase(this);
    sqlite3_wal_hook(db_, nullptr, nullptr);
    sqlite3_finalize(dataVersion_);
    dataVersion_ = nullptr;
    follower_.reset();
    record_ = nullptr;
    ownState_.reset();
    seenVersion_ = -1;
    const int rc = sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    real_.clear();
    if (moved)
        SetMovedLogsAside(real, own);
    if (rc != SQLITE_OK) {
        setSqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

SqlStatement SqliteDb::prepare(const QString& sql)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
        SqlStatement s;
        s.failed_ = true;
        s.error_ = error_;
        s.detail_ = errorDetail_;
        s.errorCode_ = errorCode_;
        return s;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, u.constData(), static_cast<int>(u.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        setErrorFromDb();
        if (rc == SQLITE_OK)
            setError(SQLITE_MISUSE, QStringLiteral("空的SQL语句"));
        sqlite3_finalize(stmt);
        SqlStatement s;
        s.failed_ = true;
        s.error_ = error_;
        s.detail_ = errorDetail_;
        s.errorCode_ = errorCode_;
        return s;
    }
    return SqlStatement(this, db_, stmt);
}

int SqliteDb::execute(const QString& sql, const QVariantList& values)
{
    SqlStatement st = prepare(sql);
    if (!st.isValid())
        return -1;
    // sqlite3_changes keeps the count of the last write, so a statement that
    // wrote nothing (DDL, a select) must not report it again.
    const int64_t before = sqlite3_total_changes64(db_);
    if (!st.bindAll(values) || !st.exec()) {
        setError(st.errorCode(), st.error(), st.errorDetail());
        return -1;
    }
    return sqlite3_total_changes64(db_) == before ? 0 : changes();
}

int SqliteDb::busyWaitMs() const
{
    if (!db_)
        return 0;
    sqlite3_stmt* st = nullptr;
    int ms = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        ms = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return ms;
}

SqliteDb::BriefWait::BriefWait(SqliteDb& db, int ms) : db_(db)
{
    if (!db_.db_)
        return;
    const int inForce = db_.busyWaitMs();
    if (ms >= inForce)
        return;
    restore_ = inForce;
    sqlite3_busy_timeout(db_.db_, std::max(ms, 0));
}

SqliteDb::BriefWait::~BriefWait()
{
    if (restore_ >= 0 && db_.db_)
        sqlite3_busy_timeout(db_.db_, restore_);
}

bool SqliteDb::checkpoint()
{
    if (!db_)
        return false;
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    if (rc != SQLITE_OK) {
        setErrorFromDb();
        return false;
    }
    // -1 and -1: the file keeps no write-ahead log.
    return copied >= logFrames;
}

namespace {

std::function<void(SqliteDb::CommitStep)>& CommitStepWatch()
{
    static std::function<void(SqliteDb::CommitStep)> watch;
    return watch;
}

void Watch(SqliteDb::CommitStep step)
{
    if (CommitStepWatch())
        CommitStepWatch()(step);
}

} // namespace

void SqliteDb::setCommitStepWatch(std::function<void(CommitStep)> watch)
{
    CommitStepWatch() = std::move(watch);
}

int SqliteDb::walHook(void* self, sqlite3*, const char*, int)
{
    static_cast<SqliteDb*>(self)->afterCommit();
    // Whatever came of it, the commit stands.
    return SQLITE_OK;
}

void SqliteDb::afterCommit()
{
    if (!db_)
        return;
    // A commit made from inside the steps below: the record that runs
    // follows it before the checkpoint.
    if (inHook_) {
        committedInHook_ = true;
        return;
    }
    // Nothing here runs a loop: a box asked for meanwhile (the record cannot
    // be written, nor the log) comes once the statement that committed has
    // returned.
    const HalfDoneStep step(HalfDoneStep::Later);
    inHook_ = true;
    // The record goes before the checkpoint: a stop between the commit and
    // the record leaves the file without this commit's frames (the log then
    // holds the state recorded as of an earlier commit), a stop during the
    // checkpoint a file that, with the whole log over it, is the state recorded.
    bool recorded = true;
    if (follower_) {
        Watch(CommitStep::Committed);
        do {
            committedInHook_ = false;
            recorded = record_(readContents(false));
        } while (committedInHook_ && db_);
        Watch(CommitStep::Recorded);
    }
    int logFrames = 0, copied = 0;
    if (recorded) {
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    } else {
        // The record no longer follows the log: the log is folded in and
        // emptied, without waiting for readers, so that none lies beside the
        // file for a start to apply to an older copy put there. Twice: each
        // time the log's generation steps on by one, and a start takes a log
        // one step after the record beside the file recorded as written on it.
        BriefWait noWait(*this, 0);
        for (int i = 0; i < 2; ++i)
            sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    }
    if (follower_)
        Watch(CommitStep::Checkpointed);
    inHook_ = false;
}

int64_t SqliteDb::dataVersion()
{
    if (!dataVersion_ &&
        sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK)
        return -1;
    const int64_t v = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
    sqlite3_reset(dataVersion_);
    return v;
}

std::optional<ContentState> SqliteDb::readContents(bool fromFiles)
{
    const auto sources = [this](sqlite3_file** file, sqlite3_file** log) {
        *file = *log = nullptr;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, file);
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, log);
    };
    sqlite3_file *file = nullptr, *log = nullptr;
    if (!fromFiles) {
        // Another connection's commits since the last look: if the log
        // started over meanwhile, some of them may be in the file only.
        const int64_t version = dataVersion();
        const bool others = version < 0 || version != seenVersion_;
        seenVersion_ = version;
        sources(&file, &log);
        SqliteFileSource f(file), w(log);
        if (follower_->follow(f, w, others))
            return follower_->state();
    }
    // A read transaction keeps any checkpoint from writing the file while it
    // is read, and the log from starting over.
    const bool began =
        sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (began)
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    seenVersion_ = dataVersion();
    sources(&file, &log);
    SqliteFileSource f(file), w(log);
    const bool ok = follower_->recompute(f, w);
    if (began)
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!ok)
        return std::nullopt;
    return follower_->state();
}

std::optional<ContentState> SqliteDb::followContents(ContentRecord record)
{
    if (!db_)
        return std::nullopt;
    follower_ = std::make_unique<ContentFollower>();
    record_ = [this, record = std::move(record)](const std::optional<ContentState>& contents) {
        ownState_ = contents;
        return record(contents);
    };
    ownState_ = readContents(true);
    return ownState_;
}

int SqliteDb::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

int64_t SqliteDb::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

bool SqliteDb::begin()
{
    // Begun at once: the write lock is this connection's.
    const bool begun = execute(QStringLiteral("BEGIN IMMEDIATE")) >= 0;
    // It holds no write of its own (the BEGIN counts as one).
    writes_.clear();
    return begun;
}

bool SqliteDb::commit()
{
    if (execute(QStringLiteral("COMMIT")) < 0)
        return false;
    writes_.clear();
    return true;
}

bool SqliteDb::rollback()
{
    if (!db_)
        return false;
    writes_.clear();
    if (sqlite3_get_autocommit(db_))
        return true; // nothing open: a failed statement may already have ended it
    return execute(QStringLiteral("ROLLBACK")) >= 0;
}

bool SqliteDb::endOpenTransaction()
{
    if (!db_ || sqlite3_get_autocommit(db_))
        return true;
    ++endedTransactions_;
    cut_ = CutStore{};
    cut_.cut = true;
    // Made into text before the roll-back, on the tables the writes were made on.
    cut_.writes = writeTexts();
    writes_.clear();
    if (holding_) {
        cut_.what = holding_->what_ ? holding_->what_() : QString();
        cut_.byTheEnd = holding_->byTheEnd_;
    }
    // Pending statements of the code that began it are aborted with it.
    const bool ok = execute(QStringLiteral("ROLLBACK")) >= 0 && sqlite3_get_autocommit(db_);
    transactionStuck_ = !ok;
    return ok;
}

SqliteDb::CutStore SqliteDb::storeCutAgain()
{
    CutStore cut = std::exchange(cut_, CutStore{});
    Holding* h = cut.cut ? holding_ : nullptr;
    if (h && !cut.byTheEnd && h->again_ && !transactionStuck_) {
        // A Holding made meanwhile (the store made again) is part of this one.
        h->storedAgain_ = h->again_();
        cut.storedAgain = h->storedAgain_;
    }
    // Taken: a later store of the end's own is not this one.
    if (h)
        holding_ = nullptr;
    return cut;
}

SqliteDb::Holding::Holding(SqliteDb& db, std::function<QString()> what, std::function<bool()> again)
    : what_(std::move(what)), again_(std::move(again))
{
    // Part of the store whose transaction is open; made outside any (a box
    // shown after a store, a store made again), it is a store of its own.
    if (db.holding_ && db.inTransaction())
        return;
    db_ = &db;
    db.holding_ = this;
    // Kept alive as an open Transaction keeps it (release).
    ++db.liveTransactions_;
}

SqliteDb::Holding::Holding(SqliteDb& db, std::function<QString()> what, ByTheEnd)
    : Holding(db, std::move(what))
{
    byTheEnd_ = true;
}

SqliteDb::Holding::~Holding()
{
    if (!db_)
        return;
    if (db_->holding_ == this)
        db_->holding_ = nullptr;
    if (--db_->liveTransactions_ == 0 && db_->released_)
        delete db_;
}

void SqliteDb::release(std::unique_ptr<SqliteDb>& db)
{
    SqliteDb* d = db.release();
    if (!d)
        return;
    d->close();
    if (d->liveTransactions_ > 0)
        d->released_ = true;
    else
        delete d;
}

SqliteDb::Transaction::Transaction(SqliteDb& db)
    : db_(db), writesAt_(db.writes_.size()), ended_(db.endedTransactions_)
{
    ++db_.liveTransactions_;
    if (db_.transactionStuck_ && db_.db_ && !sqlite3_get_autocommit(db_.db_)) {
        // It would be part of a transaction the close rolls back.
        db_.setError(SQLITE_ERROR, QStringLiteral("程序正在结束，未完成的存入无法撤销，不再存入"));
        return;
    }
    if (db_.db_ && !sqlite3_get_autocommit(db_.db_)) {
        savepoint_ = QStringLiteral("vt_sp%1").arg(++db_.savepoints_);
        started_ = db_.execute(QStringLiteral("SAVEPOINT ") + savepoint_) >= 0;
        return;
    }
    started_ = db_.begin();
}

SqliteDb::Transaction::~Transaction()
{
    // One ended from outside is no longer there to roll back.
    if (started_ && !done_ && db_.endedTransactions_ == ended_) {
        const QString keep = db_.error_;
        const QString keepDetail = db_.errorDetail_;
        const int keepCode = db_.errorCode_;
        if (savepoint_.isEmpty()) {
            db_.rollback();
        } else if (db_.db_ && !sqlite3_get_autocommit(db_.db_)) {
            db_.execute(QStringLiteral("ROLLBACK TO ") + savepoint_);
            db_.execute(QStringLiteral("RELEASE ") + savepoint_);
            // What the step wrote is no longer held.
            db_.writes_.truncate(writesAt_);
        }
        // The reason for the roll-back is the interesting error, not the roll-back.
        db_.error_ = keep;
        db_.errorDetail_ = keepDetail;
        db_.errorCode_ = keepCode;
    }
    if (--db_.liveTransactions_ == 0 && db_.released_)
        delete &db_;
}

bool SqliteDb::Transaction::commit()
{
    if (!started_ || done_)
        return false;
    if (db_.endedTransactions_ != ended_) {
        db_.setError(SQLITE_ERROR, QStringLiteral("程序正在结束，这次存入已撤销"));
        return false;
    }
    if (savepoint_.isEmpty() ? !db_.commit() : db_.execute(QStringLiteral("RELEASE ") + savepoint_) < 0)
        return false;
    done_ = true;
    return true;
}

int SqliteDb::removeStalePartials(const QString& folder)
{
    static const QRegularExpression kEarlier(
        QRegularExpression::anchoredPattern(QStringLiteral("\\..+\\.vtpart(-journal|-wal|-shm)?")));
    const int removed = RemoveMarkedLeftovers(folder, false, LeftoverSoundness);
    QStringList earlier;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (kEarlier.match(name).hasMatch())
            earlier << name;
    if (!earlier.isEmpty())
        ShowErr(QStringLiteral("SqliteDb_removeStalePartials"),
                QStringLiteral("%1 中的 %2 像是本程序的旧版本保存会议文件时中断留下的未完成副本，"
                               "但没有本程序的标记，无法确认，予以保留；确认不再需要后可删除")
                    .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), earlier.join(QStringLiteral("、"))),
                false, true);
    return removed;
}

bool SqliteDb::isIdentifier(const QString& name)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return re.match(name).hasMatch();
}

bool SqliteDb::hasTable(const QString& table)
{
    SqlStatement st =
        prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    return st.bindAll({table}) && st.next();
}

int SqliteDb::fieldSize(const QString& table, const QString& field)
{
    SqlStatement st =
        prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE"));
    if (!st.bindAll({table, field}) || !st.next())
        return -1;
    static const QRegularExpression re(QStringLiteral("CHAR[A-Z]*\\s*\\(\\s*(\\d+)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(st.text(0));
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

} // namespace vt
