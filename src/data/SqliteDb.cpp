#include "data/SqliteDb.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "data/SchemaScripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <sqlite3.h>
#include <utility>
#include <sys/stat.h>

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

// Runs one query on a raw connection, ?1 bound to `bound` unless it is null,
// and hands each row to `each`; true when it ran to its end.
template <typename F> bool EachRow(sqlite3* db, const char* sql, const QByteArray& bound, F&& each)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    if (!bound.isNull())
        sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        each(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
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
        const bool ok =
            EachRow(db, sql, bound, [&](sqlite3_stmt* st) { shape += RowText(st) + QChar(0x1e); });
        shape += QChar(0x1d);
        return ok;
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

// The pages of a database file, read through the connection's own handle of
// it: a handle of our own would drop the connection's locks when closed.
class PageReader
{
public:
    explicit PageReader(sqlite3* db)
    {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_ ||
            !file_->pMethods)
            file_ = nullptr;
    }
    bool valid() const { return file_ != nullptr; }
    void setGeometry(int pageSize, int usable, int64_t pages)
    {
        pageSize_ = pageSize;
        usable_ = usable;
        pages_ = pages;
    }
    int usable() const { return usable_; }
    int64_t pages() const { return pages_; }
    // Reads page pgno (from 1) into buf; false when it is outside the file
    // or cannot be read.
    bool read(int64_t pgno, QByteArray& buf) const
    {
        if (!file_ || pgno < 1 || pgno > pages_)
            return false;
        buf.resize(pageSize_);
        return file_->pMethods->xRead(file_, buf.data(), pageSize_, (pgno - 1) * pageSize_) == SQLITE_OK;
    }

private:
    sqlite3_file* file_ = nullptr;
    int pageSize_ = 0;
    int usable_ = 0;
    int64_t pages_ = 0;
};

uint32_t Be16(const QByteArray& b, int at)
{
    return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]);
}

uint32_t Be32(const QByteArray& b, int at)
{
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

// SQLite's variable-length integer at b[at], within end; false when it runs past end.
bool Varint(const QByteArray& b, int& at, int end, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const uint8_t c = uint8_t(b[at++]);
        if (i == 8) {
            value = (value << 8) | c;
            return true;
        }
        value = (value << 7) | (c & 0x7f);
        if (!(c & 0x80))
            return true;
    }
    return true;
}

// A table's rows as its definition has them: how many values each holds, and
// the column that stands for the row id (stored empty), -1 when none.
struct RowShape {
    QString name;
    int64_t root = 0;
    int columns = 0;
    int rowidColumn = -1;
};

// The first `want` bytes of a cell's record (or all of it when shorter),
// following the record onto its overflow pages when it does not fit the page.
bool RecordStart(const PageReader& pages, const QByteArray& page, int payloadAt, uint64_t payload, int want,
                 QByteArray& out)
{
    const int u = pages.usable();
    const uint64_t maxLocal = uint64_t(u - 35);
    const uint64_t minLocal = uint64_t((u - 12) * 32 / 255 - 23);
    uint64_t local = payload;
    if (payload > maxLocal) {
        const uint64_t k = minLocal + (payload - minLocal) % uint64_t(u - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    const uint64_t need = std::min<uint64_t>(payload, uint64_t(want));
    if (payloadAt + int64_t(local) > u)
        return false;
    out = page.mid(payloadAt, int(std::min(local, need)));
    if (uint64_t(out.size()) >= need)
        return true;
    if (payloadAt + int64_t(local) + 4 > u)
        return false;
    int64_t next = Be32(page, payloadAt + int(local));
    QByteArray overflow;
    for (int64_t hops = 0; uint64_t(out.size()) < need; ++hops) {
        if (hops >= pages.pages() || !pages.read(next, overflow))
            return false;
        next = Be32(overflow, 0);
        out += overflow.mid(4, int(std::min<uint64_t>(uint64_t(u - 4), need - uint64_t(out.size()))));
    }
    return true;
}

// "" when every row stored under a table's root page is a row of that table:
// as many values as it has columns, and no value where the row id stands. A
// table whose root page was given another table's rows reads without error
// and passes SQLite's checks; this is what tells.
QString ForeignRows(const PageReader& pages, const RowShape& t, std::vector<bool>& seen)
{
    const QString bad = QStringLiteral("数据表%1中存有不属于它的数据").arg(t.name);
    std::vector<int64_t> todo{t.root};
    QByteArray page, head;
    while (!todo.empty()) {
        const int64_t pgno = todo.back();
        todo.pop_back();
        if (pgno < 1 || pgno >= int64_t(seen.size()) || seen[size_t(pgno)] || !pages.read(pgno, page))
            return bad;
        seen[size_t(pgno)] = true;
        const int u = pages.usable();
        const int hdr = pgno == 1 ? 100 : 0;
        const uint8_t type = uint8_t(page[hdr]);
        if (type != 0x05 && type != 0x0d)
            return bad;
        const bool leaf = type == 0x0d;
        const int cells = int(Be16(page, hdr + 3));
        const int pointers = hdr + (leaf ? 8 : 12);
        if (pointers + 2 * cells > u)
            return bad;
        if (!leaf)
            todo.push_back(Be32(page, hdr + 8));
        for (int i = 0; i < cells; ++i) {
            int at = int(Be16(page, pointers + 2 * i));
            if (at < pointers + 2 * cells || at + 4 > u)
                return bad;
            if (!leaf) {
                todo.push_back(Be32(page, at));
                continue;
            }
            uint64_t payload = 0, rowid = 0;
            if (!Varint(page, at, u, payload) || !Varint(page, at, u, rowid))
                return bad;
            // A record's header: its own size, then one type per value.
            const int want = 9 * (t.columns + 1);
            if (!RecordStart(pages, page, at, payload, want, head))
                return bad;
            int p = 0;
            uint64_t headerSize = 0;
            if (!Varint(head, p, int(head.size()), headerSize) || headerSize > uint64_t(head.size()))
                return bad;
            int values = 0;
            while (p < int(headerSize)) {
                uint64_t serialType = 0;
                if (!Varint(head, p, int(headerSize), serialType))
                    return bad;
                if (values == t.rowidColumn && serialType != 0)
                    return bad;
                ++values;
            }
            if (values != t.columns)
                return bad;
        }
    }
    return {};
}

// "" when the rows of every table of the file are that table's own, else
// what is wrong. Reads the file's pages as they stand, so a write-ahead log
// must be folded in first (foldLog, on a file no one else uses) or be empty.
QString StorageProblem(sqlite3* db, bool foldLog)
{
    if (foldLog &&
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    const auto text = [](sqlite3_stmt* st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
    };
    PageReader pages(db);
    if (!pages.valid())
        return QStringLiteral("无法读取数据库文件");
    // One read transaction: no writer changes the pages while they are read.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    std::vector<RowShape> tables{{QStringLiteral("sqlite_master"), 1, 5, -1}};
    int pageSize = 0;
    int64_t pageCount = 0;
    bool ok = EachRow(db, "PRAGMA page_size", {},
                      [&](sqlite3_stmt* st) { pageSize = sqlite3_column_int(st, 0); }) &&
              EachRow(db, "PRAGMA page_count", {},
                      [&](sqlite3_stmt* st) { pageCount = sqlite3_column_int64(st, 0); }) &&
              EachRow(db, "SELECT name, rootpage, sql FROM sqlite_master WHERE type='table' AND rootpage>0",
                      {}, [&](sqlite3_stmt* st) {
                          RowShape t{text(st, 0), sqlite3_column_int64(st, 1), 0, -1};
                          // A descending INTEGER PRIMARY KEY is no row id.
                          t.rowidColumn = SqlWords(text(st, 2)).contains(QStringLiteral("desc")) ? -2 : -1;
                          tables.push_back(t);
                      });
    QString problem;
    QByteArray first;
    if (ok && pageCount == 0) {
        // An empty file: a database without a table yet.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return {};
    }
    if (ok && pageSize >= 512) {
        pages.setGeometry(pageSize, pageSize, pageCount);
        ok = pages.read(1, first);
        if (ok)
            pages.setGeometry(pageSize, pageSize - uint8_t(first[20]), pageCount);
    }
    if (!ok || pageSize < 512 || pages.usable() < 480)
        problem = QStringLiteral("无法读取数据库文件");
    std::vector<bool> seen(size_t(std::max<int64_t>(pageCount, 0)) + 1, false);
    for (RowShape& t : tables) {
        if (!problem.isEmpty())
            break;
        const QByteArray name = t.name.toUtf8();
        bool withoutRowid = false;
        int keys = 0, keyColumn = -1;
        QString keyType;
        ok = EachRow(db, "SELECT wr FROM pragma_table_list(?1) WHERE schema='main'", name,
                     [&](sqlite3_stmt* st) { withoutRowid = sqlite3_column_int(st, 0) != 0; }) &&
             EachRow(db, "SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden IN (0, 3)", name,
                     [&](sqlite3_stmt* st) { t.columns = sqlite3_column_int(st, 0); }) &&
             EachRow(db, "SELECT cid, type FROM pragma_table_info(?1) WHERE pk>0", name,
                     [&](sqlite3_stmt* st) {
                         ++keys;
                         keyColumn = sqlite3_column_int(st, 0);
                         keyType = text(st, 1);
                     });
        if (!ok) {
            problem = QStringLiteral("无法读取数据表") + t.name;
            break;
        }
        if (withoutRowid)
            continue; // kept as an index tree, with its key in every row
        t.rowidColumn = t.rowidColumn == -1 && keys == 1 &&
                                keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                            ? keyColumn
                            : -1;
        problem = ForeignRows(pages, t, seen);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return problem;
}

// Where a file with a log beside it is copied to be checked: the program's
// Temp folder, else the system's.
QString ScratchFolder()
{
    if (!gSysPath.Temp.isEmpty() && QFileInfo(gSysPath.Temp).isDir())
        return gSysPath.Temp;
    return QDir::tempPath();
}

// The files beside a database that SQLite reads with it, applies to it or
// removes: a write-ahead log and its index, a rollback journal.
QStringList LogsBeside(const QString& path)
{
    QStringList out;
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const QFileInfo fi(path + QLatin1String(suffix));
        if (fi.exists() || fi.isSymLink())
            out << fi.filePath();
    }
    return out;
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
        return EachRow(db, sql, {}, [&](sqlite3_stmt* st) {
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        });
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
    if (bad.isEmpty()) {
        const QString foreign = StorageProblem(db, true);
        if (!foreign.isEmpty())
            bad = QStringLiteral("数据库文件已损坏：") + foreign;
    }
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
    return openFile(path, mode, requiredTables, schema, false);
}

QString SqliteDb::specialFileKind(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return {};
    const QString kind = S_ISFIFO(st.st_mode)                          ? QStringLiteral("管道（FIFO）")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("设备")
                         : S_ISSOCK(st.st_mode)                       ? QStringLiteral("套接字")
                                                                      : QStringLiteral("特殊文件");
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return QStringLiteral("是指向") + kind + QFileInfo(path).canonicalFilePath() + QStringLiteral("的链接");
    return QStringLiteral("是一个") + kind;
}

bool SqliteDb::checkCopyWithLogs(const QString& path, const QStringList& requiredTables, Schema schema)
{
    const QString folder = ScratchFolder();
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral(".vtcheck-XXXXXX")));
    const QString copy = dir.filePath(QStringLiteral("check.db"));
    bool copied = dir.isValid() && QFile::copy(path, copy);
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString log = path + QLatin1String(suffix);
        if (copied && QFileInfo::exists(log))
            copied = QFile::copy(log, copy + QLatin1String(suffix));
    }
    if (!copied) {
        openFailure_ = OpenFailure::Other;
        setError(SQLITE_CANTOPEN, QStringLiteral("文件旁有未写完的日志，无法先在临时文件夹%1中检查它。请确认这个文件夹可以写入、"
                                                 "磁盘有空间后再试。")
                                      .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // A copy of a read-only file is read-only too; the file's own open tells that.
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::setPermissions(dir.filePath(f), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SqliteDb probe;
    if (probe.openFile(copy, Mode::System, requiredTables, schema, true))
        return true;
    openFailure_ = probe.openFailure_;
    setError(probe.errorCode_, probe.error_, probe.errorDetail_);
    return false;
}

bool SqliteDb::openFile(const QString& path, Mode mode, const QStringList& requiredTables, Schema schema,
                        bool isCopy)
{
    close();
    error_.clear();
    errorCode_ = 0;
    openFailure_ = OpenFailure::None;
    const QFileInfo fi(path);
    // A pipe would block the opening, a device reads without end: neither is opened.
    const QString special = specialFileKind(path);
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
    // SQLite would apply a log beside the file (and remove it) at the first
    // read: what the file is with it applied is checked on a copy first. A
    // log of one of our own open connections belongs to a file already checked.
    const QStringList besides = LogsBeside(path);
    for (const QString& log : besides) {
        // SQLite would open it and wait on a pipe, or read a device without end.
        const QString kind = QFileInfo(log).isDir() ? QStringLiteral("是一个文件夹") : specialFileKind(log);
        if (!kind.isEmpty()) {
            openFailure_ = OpenFailure::Other;
            setError(SQLITE_CANTOPEN, QStringLiteral("文件旁的%1%2，不是普通文件，无法检查它")
                                          .arg(QFileInfo(log).fileName(), kind));
            return false;
        }
    }
    const bool logs = !besides.isEmpty();
    if (logs && !isCopy && UseOfOpenDatabase(path) == OpenDatabaseUse::None &&
        !checkCopyWithLogs(path, requiredTables, schema))
        return false;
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
    // writes on top of the damage; the integrity check refuses it first.
    if (code == SQLITE_OK) {
        const QString damage = integrityCheck();
        if (!damage.isEmpty()) {
            code = SQLITE_CORRUPT;
            why = QStringLiteral("数据库文件已损坏：") + damage;
        }
    }
    // Tables that were given each other's rows pass that check and fail
    // later, when the rows are used. The pages are read as they stand: a copy
    // has its log folded in first; the file itself is read so only when it
    // had no log (else its copy was read, or it is open and was read then).
    if (code == SQLITE_OK && (isCopy || !logs)) {
        const QString foreign = StorageProblem(db_, isCopy);
        if (!foreign.isEmpty()) {
            code = SQLITE_CORRUPT;
            why = QStringLiteral("数据库文件已损坏：") + foreign;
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

QString SqliteDb::integrityCheck()
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check(3)", -1, &st, nullptr) != SQLITE_OK)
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
