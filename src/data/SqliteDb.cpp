#include "data/SqliteDb.h"

#include "core/mdlFile.h"
#include "data/SchemaScripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <sqlite3.h>
#include <utility>

namespace vt
{

// ---- SqlStatement --------------------------------------------------------

namespace
{

// The cause and what to do about it, for the failures an operator can act on.
std::optional<QString> CauseWords(int code)
{
    switch (code & 0xff) {
    case SQLITE_READONLY:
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

// A failure SQLite reported: the operator's text, and SQLite's own text for
// the log when the two differ (empty otherwise).
std::pair<QString, QString> FailureTexts(int code, const QString& sqliteText)
{
    QString text = SqliteDb::operatorText(code, sqliteText);
    QString detail = text == sqliteText ? QString() : sqliteText;
    return {std::move(text), std::move(detail)};
}

} // namespace

SqlStatement::~SqlStatement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      error_(std::move(other.error_)), detail_(std::move(other.detail_)), errorCode_(other.errorCode_),
      failed_(other.failed_), texts_(std::move(other.texts_))
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        error_ = std::move(other.error_);
        detail_ = std::move(other.detail_);
        errorCode_ = other.errorCode_;
        failed_ = other.failed_;
        texts_ = std::move(other.texts_);
    }
    return *this;
}

void SqlStatement::setError()
{
    failed_ = true;
    errorCode_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    std::tie(error_, detail_) =
        FailureTexts(errorCode_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("无效的语句"));
}

bool SqlStatement::bind(int index, const QVariant& value)
{
    if (!stmt_)
        return false;
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt_, index, value.toBool() ? 1 : 0);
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
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, u.constData(), static_cast<sqlite3_uint64>(u.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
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
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        setError();
        return false;
    }
    return true;
}

bool SqlStatement::bindText(int index, QStringView text)
{
    if (!stmt_)
        return false;
    if (index < 1 || index > sqlite3_bind_parameter_count(stmt_)) {
        setError();
        return false;
    }
    if (size_t(index) > texts_.size())
        texts_.resize(size_t(index));
    QByteArray& bytes = texts_[size_t(index - 1)];
    // Plain ASCII is its own UTF-8; anything else takes Qt's conversion, as bind() does.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (ascii) {
        bytes.resize(text.size());
        std::transform(text.begin(), text.end(), bytes.data(), [](QChar ch) { return char(ch.unicode()); });
    } else {
        bytes = text.toUtf8();
    }
    if (sqlite3_bind_text64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                            SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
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

namespace
{

// A statement's words as SQLite reads them: comments and spacing dropped,
// names unquoted and in lower case (SQLite matches names without regard to
// case), string literals kept as written. Two texts with the same words
// define the same object.
QStringList SqlWords(const QString& sql)
{
    QStringList words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            // A quoted text runs to its closing quote; a doubled quote stands for one.
            const QChar endQuote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString text;
            ++i;
            while (i < n) {
                if (sql.at(i) == endQuote) {
                    if (endQuote != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == endQuote) {
                        text += endQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql.at(i++);
            }
            words << (c == QLatin1Char('\'') ? QLatin1Char('\'') + text + QLatin1Char('\'') : text.toLower());
        } else if (isWordChar(c)) {
            const qsizetype from = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            words << sql.mid(from, i - from).toLower();
        } else {
            words << QString(c);
            ++i;
        }
    }
    return words;
}

// One row of a query's results as a text, the values apart by a unit separator.
QString RowText(sqlite3_stmt* st)
{
    QString row;
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
        if (c > 0)
            row += QChar(0x1f);
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        row += t ? QString::fromUtf8(t) : QStringLiteral("<null>");
    }
    return row;
}

// What SQLite reports of a table or an index it has read from the schema:
// columns with types, defaults, not-null and key, hidden columns, the kind of
// table (rowid, strict); for a table its indexes (unique, partial, how they
// came) and foreign keys; for an index its columns, order, collation and key
// columns. Empty when a report cannot be read.
QString ShapeOf(sqlite3* db, const QString& type, const QString& name)
{
    static const char* const kTable[] = {
        "SELECT cid, lower(name), lower(type), \"notnull\", dflt_value, pk, hidden FROM "
        "pragma_table_xinfo(?1)",
        "SELECT lower(name), \"unique\", origin, partial FROM pragma_index_list(?1) ORDER BY lower(name)",
        "SELECT id, seq, lower(\"table\"), lower(\"from\"), lower(\"to\"), on_update, on_delete, match "
        "FROM pragma_foreign_key_list(?1)",
        "SELECT type, ncol, wr, strict FROM pragma_table_list(?1) WHERE schema='main'",
    };
    static const char* const kIndex[] = {
        "SELECT seqno, cid, lower(name), \"desc\", lower(coll), key FROM pragma_index_xinfo(?1)",
    };
    const QByteArray bound = name.toUtf8();
    QString shape;
    const bool table = type == QLatin1String("table");
    const auto run = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            shape += RowText(st) + QChar(0x1e);
        sqlite3_finalize(st);
        shape += QChar(0x1d);
        return rc == SQLITE_DONE;
    };
    if (table) {
        for (const char* sql : kTable)
            if (!run(sql))
                return {};
    } else if (type == QLatin1String("index")) {
        for (const char* sql : kIndex)
            if (!run(sql))
                return {};
    }
    return shape;
}

// An object of a schema as it is defined.
struct ObjectDef {
    QString type;  // as the schema table names it: table, index
    QString table; // the table it belongs to, in lower case
    QStringList words;
    QString shape;
};

// Every object a schema script creates, SQLite's own (sqlite_sequence,
// automatic indexes, the statistics tables of ANALYZE) included, by its name
// in lower case.
QHash<QString, ObjectDef> ObjectsOf(const char* script)
{
    QHash<QString, ObjectDef> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto text = [st](int c) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                };
                ObjectDef def{text(0), text(2).toLower(), SqlWords(text(3)), {}};
                def.shape = ShapeOf(db, def.type, text(1));
                out.insert(text(1).toLower(), def);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

const QHash<QString, ObjectDef>& OwnObjects(SqliteDb::Schema schema)
{
    static const QHash<QString, ObjectDef> meeting = ObjectsOf(schema_scripts::kMeeting);
    static const QHash<QString, ObjectDef> system = ObjectsOf(schema_scripts::kSystem);
    return schema == SqliteDb::Schema::Meeting ? meeting : system;
}

// The operator's word for a kind of schema object.
QString KindName(const QString& type)
{
    if (type == QLatin1String("table"))
        return QStringLiteral("数据表");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    return QStringLiteral("对象");
}

// Nothing stored in a file may call the program's functions.
void DistrustSchema(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

} // namespace

QString SqliteDb::foreignObject(sqlite3* db, Schema schema)
{
    if (schema == Schema::Any)
        return {};
    const QHash<QString, ObjectDef>& own = OwnObjects(schema);
    // First what the schema table holds, read as stored: nothing is asked of
    // an object before its definition is known to be one of ours, so no
    // module of a virtual table is ever loaded.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master", -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    QString foreign, changed;
    QList<std::pair<QString, QString>> found; // (type, name) of every object
    QSet<QString> seen;
    int rc = SQLITE_DONE;
    while (foreign.isEmpty() && changed.isEmpty() && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto text = [st](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        };
        const QString type = text(0), name = text(1), key = name.toLower();
        const QStringList words = SqlWords(text(4));
        // A table without pages of its own, or whose text declares one, is a
        // virtual table, however its text is spelled.
        const bool virtualTable = (type == QLatin1String("table") && sqlite3_column_int64(st, 3) == 0) ||
                                  (words.size() > 1 && words.at(1) == QLatin1String("virtual"));
        const auto it = own.constFind(key);
        if (virtualTable)
            foreign = QStringLiteral("虚拟表") + name;
        else if (it == own.constEnd() || it->type != type || seen.contains(key))
            foreign = KindName(type) + name;
        else if (it->table != text(2).toLower() || it->words != words)
            changed = KindName(type) + name;
        seen.insert(key);
        found.append({type, name});
    }
    if (foreign.isEmpty() && changed.isEmpty() && rc != SQLITE_DONE)
        foreign = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (!foreign.isEmpty())
        return QStringLiteral("含有本系统数据库以外的对象（%1）").arg(foreign);
    // Then what SQLite reports of each object it has read: columns, keys,
    // defaults, indexes, each as the program's own schema has them.
    for (const auto& [type, name] : found) {
        if (!changed.isEmpty())
            break;
        if (ShapeOf(db, type, name) != own.value(name.toLower()).shape)
            changed = KindName(type) + name;
    }
    return changed.isEmpty() ? QString() : QStringLiteral("%1的定义与本系统的不同").arg(changed);
}

QString SqliteDb::describeError(int code)
{
    return CauseWords(code).value_or(QStringLiteral("数据库出错（代码%1）").arg(code));
}

QString SqliteDb::operatorText(int code, const QString& sqliteText)
{
    return CauseWords(code).value_or(sqliteText);
}

bool SqliteDb::hasDatabaseHeader(const QString& path)
{
    // One of our open databases: reading it through a handle of its own would
    // release the connection's locks.
    if (UseOfOpenDatabase(path) != OpenDatabaseUse::None)
        return true;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

SqliteDb::~SqliteDb()
{
    close();
}

void SqliteDb::setError(int code, const QString& text, const QString& detail)
{
    errorCode_ = code;
    error_ = text;
    errorDetail_ = detail;
}

void SqliteDb::setSqliteError(int code, const QString& sqliteText)
{
    const auto [text, detail] = FailureTexts(code, sqliteText);
    setError(code, text, detail);
}

void SqliteDb::setErrorFromDb()
{
    if (db_)
        setSqliteError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

bool SqliteDb::checkForeignFile(const QString& path, const QStringList& requiredTables, QString* why,
                                const QString& checkColumn, const QString& valuePattern, Schema schema)
{
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("文件不存在"));
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return refuse(QStringLiteral("不是数据库文件"));
    }
    // Nothing in the file's schema may run our code or rewrite the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    DistrustSchema(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    QString bad;
    auto scalarRows = [db](const char* sql, QStringList& rows) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    };
    // The schema first, read as stored: nothing in it is used before it is
    // known to be ours. Then every page.
    QStringList rows;
    if (!scalarRows("SELECT name FROM sqlite_master WHERE type='table'", rows)) {
        bad = QStringLiteral("数据库文件已损坏或不是数据库文件");
    } else {
        for (const QString& t : requiredTables)
            if (!rows.contains(t, Qt::CaseInsensitive)) {
                bad = QStringLiteral("缺少数据表") + t;
                break;
            }
        if (bad.isEmpty()) {
            const QString foreign = foreignObject(db, schema);
            if (!foreign.isEmpty())
                bad = QStringLiteral("数据库文件已损坏：") + foreign;
        }
    }
    rows.clear();
    if (bad.isEmpty() &&
        (!scalarRows("PRAGMA integrity_check", rows) || rows != QStringList{QStringLiteral("ok")}))
        bad = QStringLiteral("数据库文件已损坏或不是数据库文件");
    if (bad.isEmpty() && !checkColumn.isEmpty()) {
        const QStringList tf = checkColumn.split(QLatin1Char('.'));
        if (tf.size() != 2 || !isIdentifier(tf[0]) || !isIdentifier(tf[1])) {
            bad = QStringLiteral("检查项无效");
        } else {
            rows.clear();
            const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(tf[1], tf[0]).toUtf8();
            const QRegularExpression re(QRegularExpression::anchoredPattern(valuePattern));
            if (!scalarRows(sql.constData(), rows))
                bad = QStringLiteral("无法读取") + checkColumn;
            for (const QString& v : rows)
                if (bad.isEmpty() && !re.match(v).hasMatch())
                    bad = checkColumn + QStringLiteral("含有不允许的值");
        }
    }
    sqlite3_close_v2(db);
    return bad.isEmpty() ? true : refuse(bad);
}

bool SqliteDb::open(const QString& path, Mode mode, const QStringList& requiredTables, Schema schema)
{
    close();
    error_.clear();
    errorCode_ = 0;
    openFailure_ = OpenFailure::None;
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        openFailure_ = fi.isDir() ? OpenFailure::Folder : OpenFailure::NoFile;
        setError(SQLITE_CANTOPEN,
                 fi.isDir() ? QStringLiteral("这是一个文件夹，不是文件") : QStringLiteral("文件不存在"));
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, describeError(rc));
        openFailure_ = (rc & 0xff) == SQLITE_READONLY ? OpenFailure::ReadOnly : OpenFailure::Other;
        sqlite3_close_v2(db);
        return false;
    }
    db_ = db;
    path_ = path;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 3000);
    DistrustSchema(db_);

    // Reading the schema proves the file is a database, and the tables that it
    // is the right one, before the journal mode of someone else's file changes.
    QString why;
    int code = SQLITE_OK;
    bool missingTable = false;
    rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A schema that does not read (broken pages, an unknown module) is damage too.
        code = sqlite3_extended_errcode(db_);
        if ((code & 0xff) == SQLITE_ERROR)
            code = SQLITE_CORRUPT;
        why = describeError(code);
    }
    if (code == SQLITE_OK) {
        for (const QString& t : requiredTables) {
            if (!hasTable(t)) {
                code = SQLITE_NOTADB;
                missingTable = true;
                why = QStringLiteral("缺少数据表") + t;
                break;
            }
        }
    }
    // Triggers and views would run at the next write; the file is refused before any.
    if (code == SQLITE_OK) {
        const QString foreign = foreignObject(db_, schema);
        if (!foreign.isEmpty()) {
            code = SQLITE_CORRUPT;
            why = QStringLiteral("数据库文件已损坏：") + foreign;
        }
    }
    // A damaged file would open with tables that read as empty and accept
    // writes on top of the damage; the quick check refuses it first.
    if (code == SQLITE_OK) {
        const QString damage = quickCheck();
        if (!damage.isEmpty()) {
            code = SQLITE_CORRUPT;
            why = QStringLiteral("数据库文件已损坏：") + damage;
        }
    }
    // SQLite opens a file it may not write read-only without a word; every
    // later save would then fail.
    if (code == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) {
        code = SQLITE_READONLY;
        why = describeError(code);
    }
    if (code == SQLITE_OK) {
        const char* setup = mode == Mode::Meeting ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                                  : "PRAGMA synchronous=FULL;";
        rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            code = sqlite3_extended_errcode(db_);
            why = describeError(code);
        }
    }
    if (code != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        path_.clear();
        setError(code, why);
        // An empty file where tables are required, or one that starts as a
        // database and does not read as one, was a database once: it is
        // damaged, not foreign.
        const bool emptied = fi.size() == 0 && !requiredTables.isEmpty();
        switch (code & 0xff) {
        case SQLITE_READONLY:
            openFailure_ = OpenFailure::ReadOnly;
            break;
        case SQLITE_CORRUPT:
            openFailure_ = OpenFailure::Damaged;
            break;
        case SQLITE_NOTADB:
            openFailure_ = emptied || (!missingTable && hasDatabaseHeader(path)) ? OpenFailure::Damaged
                                                                                : OpenFailure::NotOurs;
            break;
        default:
            openFailure_ = OpenFailure::Other;
        }
        if (emptied)
            setError(SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏：文件是空的"));
        return false;
    }
    RegisterOpenDatabase(this, path_, mode == Mode::Meeting);
    return true;
}

QString SqliteDb::quickCheck()
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check(3)", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db_));
    QStringList problems;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString line = t ? QString::fromUtf8(t) : QString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE)
        problems << QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(st);
    return problems.join(QLatin1Char('\n'));
}

bool SqliteDb::close()
{
    if (!db_)
        return true;
    UnregisterOpenDatabase(this);
    const int rc = sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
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
    return SqlStatement(db_, stmt);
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
    return execute(QStringLiteral("BEGIN IMMEDIATE")) >= 0;
}

bool SqliteDb::commit()
{
    return execute(QStringLiteral("COMMIT")) >= 0;
}

bool SqliteDb::rollback()
{
    if (!db_)
        return false;
    if (sqlite3_get_autocommit(db_))
        return true; // nothing open: a failed statement may already have ended it
    return execute(QStringLiteral("ROLLBACK")) >= 0;
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db)
{
    if (db_.db_ && !sqlite3_get_autocommit(db_.db_)) {
        savepoint_ = QStringLiteral("vt_sp%1").arg(++db_.savepoints_);
        started_ = db_.execute(QStringLiteral("SAVEPOINT ") + savepoint_) >= 0;
        return;
    }
    started_ = db_.begin();
}

SqliteDb::Transaction::~Transaction()
{
    if (started_ && !done_) {
        const QString keep = db_.error_;
        const QString keepDetail = db_.errorDetail_;
        const int keepCode = db_.errorCode_;
        if (savepoint_.isEmpty()) {
            db_.rollback();
        } else if (db_.db_ && !sqlite3_get_autocommit(db_.db_)) {
            db_.execute(QStringLiteral("ROLLBACK TO ") + savepoint_);
            db_.execute(QStringLiteral("RELEASE ") + savepoint_);
        }
        // The reason for the roll-back is the interesting error, not the roll-back.
        db_.error_ = keep;
        db_.errorDetail_ = keepDetail;
        db_.errorCode_ = keepCode;
    }
}

bool SqliteDb::Transaction::commit()
{
    if (!started_ || done_)
        return false;
    if (savepoint_.isEmpty() ? !db_.commit() : db_.execute(QStringLiteral("RELEASE ") + savepoint_) < 0)
        return false;
    done_ = true;
    return true;
}

QString SqliteDb::partialName(const QString& file, bool unique)
{
    const QFileInfo fi(file);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
           (unique ? QStringLiteral(".XXXXXX") : QString()) + QStringLiteral(".vtpart");
}

int SqliteDb::removeStalePartials(const QString& folder)
{
    static const QRegularExpression kPartial(QStringLiteral("^\\..+\\.vtpart(-journal|-wal|-shm)?$"));
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (kPartial.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

bool SqliteDb::isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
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

bool SqliteDb::backupTo(const QString& file)
{
    if (!db_) {
        setError(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
        return false;
    }
    // The copy would replace the open file (or its journal) under its own
    // connection, or under another one of ours.
    if (UseOfOpenDatabase(file) != OpenDatabaseUse::None) {
        setError(SQLITE_CANTOPEN, QStringLiteral("不能复制到正在使用的数据库文件"));
        return false;
    }
    // Written beside the target first, so a failed copy never leaves a broken file.
    removeStalePartials(QFileInfo(file).absolutePath());
    const QString tmp = partialName(file);
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(tmp + QLatin1String(suffix));
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DistrustSchema(dst);
    if (rc != SQLITE_OK) {
        setSqliteError(rc,
                       dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(dst);
        QFile::remove(tmp);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", db_, "main");
    if (!b) {
        setSqliteError(sqlite3_errcode(dst), QString::fromUtf8(sqlite3_errmsg(dst)));
        sqlite3_close_v2(dst);
        QFile::remove(tmp);
        return false;
    }
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    const int closeRc = sqlite3_close_v2(dst);
    if (rc != SQLITE_DONE || closeRc != SQLITE_OK) {
        setSqliteError(rc != SQLITE_DONE ? rc : closeRc,
                       QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : closeRc)));
        QFile::remove(tmp);
        return false;
    }
    // A journal left by an older file of that name must not be replayed into the copy.
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-journal"));
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(file).constData()) != 0) {
        setError(SQLITE_CANTOPEN, QStringLiteral("无法写入文件"));
        QFile::remove(tmp);
        return false;
    }
    return true;
}

} // namespace vt
