#include "data/DbFileCheck.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "data/DbLogCopy.h"
#include "data/MeetingLimits.h"
#include "data/SchemaScripts.h"
#include "data/mdlMeetMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt
{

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

// Why a meeting file holds more than the program takes: more delegates,
// agenda items or projection items than it numbers, or a seat map (the one
// the meeting loads) of more seats; "" when it holds no more.
QString OverMeetingLimits(sqlite3* db)
{
    for (const LimitedTable& t : kLimitedTables) {
        qint64 rows = 0;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + t.table;
        if (EachRow(db, sql.constData(), {}, [&](sqlite3_stmt* st) { rows = sqlite3_column_int64(st, 0); }) &&
            rows > kMaxMeetingRows)
            return QStringLiteral("会议文件中") + TooManyRowsText(t, rows) + QStringLiteral("。");
    }
    int seats = 0;
    EachRow(db, "SELECT zx_par FROM T_ZX ORDER BY rowid LIMIT 1", {}, [&](sqlite3_stmt* st) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        seats = SeatsOverTheLimit(QString::fromUtf8(text, sqlite3_column_bytes(st, 0)));
    });
    return seats > 0 ? QStringLiteral("会议文件中") + TooManySeatsText(seats) + QStringLiteral("。") : QString();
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

// The file layer of every connection: the system's own, except that it opens
// no super-journal. SQLite opens the file a hot journal names as its
// super-journal only to read it and then delete it; refused, it deletes nothing.
sqlite3_vfs gGuardedVfs{};
sqlite3_vfs* gSystemVfs = nullptr;

int GuardedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    if (flags & SQLITE_OPEN_SUPER_JOURNAL)
        return SQLITE_CANTOPEN;
    return gSystemVfs->xOpen(gSystemVfs, name, file, flags, outFlags);
}

// Makes the guarded layer the default of every connection of the process.
bool GuardFileLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The program reads no count of SQLite's memory, which would take a
        // lock at each of the many allocations of a write. Set before SQLite
        // starts (the look-up below starts it); after, it is refused unharmed.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        gSystemVfs = sqlite3_vfs_find(nullptr);
        if (!gSystemVfs)
            return;
        gGuardedVfs = *gSystemVfs;
        gGuardedVfs.pNext = nullptr;
        gGuardedVfs.zName = "vantrelle";
        gGuardedVfs.xOpen = GuardedOpen;
        if (sqlite3_vfs_register(&gGuardedVfs, 1) != SQLITE_OK)
            gSystemVfs = nullptr;
    });
    return gSystemVfs != nullptr;
}

// The names of the program's tables in the operator's words.
QString TableWords(const QString& table)
{
    static const QHash<QString, QString> kWords = {
        {QStringLiteral("t_hy"), QStringLiteral("会议参数")}, {QStringLiteral("t_ry"), QStringLiteral("代表")},
        {QStringLiteral("t_ya"), QStringLiteral("议程")},     {QStringLiteral("t_aj"), QStringLiteral("记名表决")},
        {QStringLiteral("t_ty"), QStringLiteral("投影")},     {QStringLiteral("t_zx"), QStringLiteral("座位图")},
        {QStringLiteral("t_yf"), QStringLiteral("操作员")},   {QStringLiteral("t_mb"), QStringLiteral("显示模板")},
    };
    const auto it = kWords.constFind(table.toLower());
    return it == kWords.constEnd() ? table : table + QStringLiteral("（") + *it + QStringLiteral("）");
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
// must be folded in first (on a file no one else uses) or be empty.
QString StorageProblem(sqlite3* db)
{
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

// The name prefix of the folders the copies of a check lie in.
const QString kCopyPrefix = QStringLiteral(".vtcheck-");

// What SQLite's integrity check finds wrong: its own lines, empty when nothing.
QStringList IntegrityLines(sqlite3* db, const char* sql, const QByteArray& table = {})
{
    QStringList problems;
    const bool ran = EachRow(db, sql, table, [&](sqlite3_stmt* st) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString line = t ? QString::fromUtf8(t) : QString();
        if (line != QLatin1String("ok"))
            problems << line;
    });
    if (!ran)
        problems << QString::fromUtf8(sqlite3_errmsg(db));
    return problems;
}

// What is damaged, in the operator's words, once the integrity check of the
// whole file has found something: each table checked alone (with its
// indexes) tells whether it is one of the damaged.
QString DamageWords(sqlite3* db)
{
    QStringList tables;
    EachRow(db, "SELECT name FROM sqlite_master WHERE type='table' AND rootpage>0 ORDER BY name", {},
            [&](sqlite3_stmt* st) {
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            });
    QStringList damaged;
    if (!IntegrityLines(db, "SELECT * FROM pragma_integrity_check('sqlite_master')").isEmpty())
        damaged << QStringLiteral("数据库的表结构");
    for (const QString& t : tables)
        if (!IntegrityLines(db, "SELECT * FROM pragma_integrity_check(?1)", t.toUtf8()).isEmpty())
            damaged << QStringLiteral("数据表") + TableWords(t);
    if (damaged.isEmpty())
        return QStringLiteral("文件中不属于任何数据表的页面有错误");
    return damaged.join(QStringLiteral("、")) + QStringLiteral("的数据有错误");
}

FileStamp StampOf(const struct stat& st)
{
    FileStamp s;
    s.present = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

FileStamp StampAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return StampOf(st);
}

// A file held open while it is copied, so the copy is of one file even
// when its name is given to another meanwhile.
struct HeldFile {
    int fd = -1;
    FileStamp stamp;
    bool special = false; // there, but no regular file
    int errnum = 0;       // could not be opened for another reason
    explicit HeldFile(const QString& path)
    {
        // Never through a link, never waiting on a pipe.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP)
                special = true;
            else if (errno != ENOENT)
                errnum = errno;
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            errnum = errno;
        } else if (!S_ISREG(st.st_mode)) {
            special = true;
        } else {
            stamp = StampOf(st);
            return;
        }
        ::close(fd);
        fd = -1;
    }
    ~HeldFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // The file as the open handle sees it now.
    FileStamp now() const
    {
        struct stat st {};
        return fd >= 0 && ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp{};
    }
};

// A fresh file of the copy, for writing only.
int CreateCopyFile(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

} // namespace

QString DbFileCheck::foreignObject(sqlite3* db, SqliteDb::Schema schema)
{
    if (schema == SqliteDb::Schema::Any)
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

int DbFileCheck::openConnection(const QString& path, int flags, sqlite3** db)
{
    *db = nullptr;
    if (!GuardFileLayer())
        return SQLITE_CANTOPEN;
    // Each connection serves the one thread that opened it (the program's
    // own: the event loop's), so SQLite's lock around each call on it is
    // left out; its locks over what connections share stay.
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), db, flags | SQLITE_OPEN_NOMUTEX, gGuardedVfs.zName);
    if (*db) {
        sqlite3_extended_result_codes(*db, 1);
        // Nothing stored in a file may call the program's functions.
        sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    return rc;
}

QString DbFileCheck::integrityOf(sqlite3* db, int* rc)
{
    QString said;
    const bool ran = EachRow(db, "PRAGMA integrity_check(1)", {}, [&](sqlite3_stmt* st) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        said = t ? QString::fromUtf8(t) : QString();
    });
    if (rc)
        *rc = ran ? SQLITE_OK : sqlite3_extended_errcode(db);
    return ran ? said : QString::fromUtf8(sqlite3_errmsg(db));
}

DbFileCheck::Folded DbFileCheck::foldLogAndCheck(const QString& path)
{
    Folded r;
    sqlite3* db = nullptr;
    int rc = openConnection(path, SQLITE_OPEN_READWRITE, &db);
    int logFrames = -1, folded = -1;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &folded);
    r.allFolded = rc == SQLITE_OK && folded >= logFrames;
    if (r.allFolded) {
        int checked = SQLITE_OK;
        const QString said = integrityOf(db, &checked);
        if (checked == SQLITE_OK)
            r.integrity = said;
        else
            rc = checked;
    }
    r.why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int closed = sqlite3_close_v2(db);
    if (rc == SQLITE_OK && closed != SQLITE_OK)
        rc = closed;
    r.rc = rc;
    return r;
}

QString DbFileCheck::realPath(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

QStringList DbFileCheck::logsBeside(const QString& path)
{
    QStringList out;
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const QFileInfo fi(path + QLatin1String(suffix));
        if (fi.exists() || fi.isSymLink())
            out << fi.filePath();
    }
    return out;
}

QString DbFileCheck::logProblem(const QString& path, bool readJournal, const QString& named)
{
    // Reached through a link, the logs lie in another folder than the name
    // the operator gave: they are named with theirs.
    const bool elsewhere = !named.isEmpty() && QFileInfo(named).absolutePath() != QFileInfo(path).absolutePath();
    const auto beside = [elsewhere](const QString& log, const QString& what) {
        return (elsewhere ? QStringLiteral("链接所指向的文件旁的") + what + QDir::toNativeSeparators(log)
                          : QStringLiteral("文件旁的") + what + QFileInfo(log).fileName());
    };
    for (const QString& log : logsBeside(path)) {
        struct stat st {};
        // SQLite opens none of its files through a link (it fails with no
        // cause to tell, or passes a journal by), would wait on a pipe, or
        // read a device without end.
        if (::lstat(QFile::encodeName(log).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return beside(log, {}) + QStringLiteral("是一个链接，不是普通文件，无法检查它。请移走它后再打开。");
        const QString kind = QFileInfo(log).isDir() ? QStringLiteral("是一个文件夹") : specialFileKind(log);
        if (!kind.isEmpty())
            return beside(log, {}) + kind + QStringLiteral("，不是普通文件，无法检查它。请移走它后再打开。");
    }
    const QString journal = path + QStringLiteral("-journal");
    if (!readJournal || !QFileInfo(journal).isFile())
        return {};
    const QString other = superJournalOf(journal);
    if (other.isEmpty())
        return {};
    return beside(journal, QStringLiteral("日志")) + QStringLiteral("不是本系统写下的：它要数据库删除另一个文件") + other +
           QStringLiteral("。为保护那个文件，本程序不打开这个文件。请移走这个日志后再打开。");
}

QString DbFileCheck::superJournalOf(const QString& journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // From the end: the name, its length (4 bytes), its checksum (4), the magic (8).
    const qint64 size = f.size();
    if (size < 16 || !f.seek(size - 16))
        return {};
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || tail.mid(8) != QByteArray(reinterpret_cast<const char*>(kJournalMagic), 8))
        return {};
    const uint32_t length = Be32(tail, 0);
    // Any name at all counts: a journal of ours never names one.
    if (length == 0 || qint64(length) > size - 16)
        return {};
    // Shown to the operator: none of the characters that would hide or reorder the sentence round it.
    const QString name = f.seek(size - 16 - length)
                             ? ShownText(QFile::decodeName(f.read(std::min<qint64>(length, 512))))
                             : QString();
    if (name.isEmpty())
        return QStringLiteral("（名字无法读出）");
    return length > 512 ? name + QStringLiteral("…") : name;
}

bool DbFileCheck::hasDatabaseHeader(const QString& path)
{
    // One of our open databases: reading it through a handle of its own would
    // release the connection's locks.
    if (UseOfOpenDatabase(path) != OpenDatabaseUse::None)
        return true;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

bool DbFileCheck::checkForeignFile(const QString& path, const QStringList& requiredTables, QString* why,
                                   const QString& checkColumn, const QString& valuePattern,
                                   SqliteDb::Schema schema, DbStamps* checked)
{
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("文件不存在"));
    // The logs SQLite applies are those beside the file a link names.
    const QString real = realPath(path);
    const QString logs = logProblem(real, UseOfOpenDatabase(real) == OpenDatabaseUse::None, path);
    if (!logs.isEmpty())
        return refuse(logs);
    const QString swapped = changedWhileChecked();
    const FileStamp start = StampAt(real);
    sqlite3* db = nullptr;
    if (openConnection(real, SQLITE_OPEN_READWRITE, &db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return refuse(QStringLiteral("不是数据库文件"));
    }
    // The connection holds the file looked at first, and keeps checking it
    // whatever is put under its name.
    if (hasMoved(db) || StampAt(real) != start) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        return refuse(swapped);
    }
    // Nothing in the file's schema may run our code or rewrite the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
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
        // Folding the log in writes the file: what the disk refuses (no
        // room) is said as such, not as damage of the file.
        const int folded =
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        const int code = sqlite3_extended_errcode(db);
        const QString foreign =
            folded != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(db)) : StorageProblem(db);
        if (folded != SQLITE_OK && (code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB)
            bad = SqliteDb::describeError(code, real);
        else if (!foreign.isEmpty())
            bad = QStringLiteral("数据库文件已损坏：") + foreign;
    }
    // A meeting the program would refuse to open replaces none of ours.
    if (bad.isEmpty() && schema == SqliteDb::Schema::Meeting)
        bad = OverMeetingLimits(db);
    if (bad.isEmpty() && !checkColumn.isEmpty()) {
        const QStringList tf = checkColumn.split(QLatin1Char('.'));
        if (tf.size() != 2 || !SqliteDb::isIdentifier(tf[0]) || !SqliteDb::isIdentifier(tf[1])) {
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
    if (bad.isEmpty() && hasMoved(db))
        bad = swapped;
    sqlite3_close_v2(db);
    // Closed, its log folded in: the file as checked is the one under the name.
    const DbStamps end = stampsOf(real);
    if (bad.isEmpty() && (end.db.device != start.device || end.db.inode != start.inode))
        bad = swapped;
    if (bad.isEmpty() && checked)
        *checked = end;
    return bad.isEmpty() ? true : refuse(bad);
}

QString DbFileCheck::specialFileKind(const QString& path)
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

DbVerdict DbFileCheck::checkConnection(sqlite3* db, const QStringList& requiredTables, SqliteDb::Schema schema,
                                       Depth depth)
{
    DbVerdict v;
    const auto fail = [&v](int code, const QString& why, const QString& detail = {}) {
        v.code = code;
        v.why = why;
        v.detail = detail;
        return v;
    };
    // Reading the schema proves the file is a database, and the tables that
    // it is the right one.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A schema that does not read (broken pages, an unknown module) is damage too.
        int code = sqlite3_extended_errcode(db);
        if ((code & 0xff) == SQLITE_ERROR)
            code = SQLITE_CORRUPT;
        return fail(code, SqliteDb::describeError(code), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    for (const QString& t : requiredTables) {
        bool found = false;
        EachRow(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", t.toUtf8(),
                [&](sqlite3_stmt*) { found = true; });
        if (!found) {
            v.missingTable = true;
            return fail(SQLITE_NOTADB, QStringLiteral("缺少数据表") + t);
        }
    }
    // Triggers and views would run at the next write; the file is refused before any.
    const QString foreign = foreignObject(db, schema);
    if (!foreign.isEmpty())
        return fail(SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏：") + foreign);
    // A damaged file would open with tables that read as empty and accept
    // writes on top of the damage; the integrity check refuses it first. What
    // SQLite found is told in the operator's words, its own lines go to the log.
    if (depth.integrity) {
        const QStringList damage = IntegrityLines(db, "PRAGMA integrity_check(3)");
        if (!damage.isEmpty())
            return fail(SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏：") + DamageWords(db),
                        damage.join(QStringLiteral("; ")).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    }
    // Tables that were given each other's rows pass that check and fail
    // later, when the rows are used.
    if (depth.storage) {
        // Folding the log in writes the file: what refuses it (a full disk)
        // is no damage of the file.
        if (depth.foldLog && sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                                       nullptr) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(db);
            return fail(code, SqliteDb::describeError(code), QString::fromUtf8(sqlite3_errmsg(db)));
        }
        const QString rows = StorageProblem(db);
        if (!rows.isEmpty())
            return fail(SQLITE_CORRUPT, QStringLiteral("数据库文件已损坏：") + rows);
    }
    // A meeting of more delegates, items or seats than the program numbers
    // is refused before anything of it is used.
    if (schema == SqliteDb::Schema::Meeting) {
        const QString over = OverMeetingLimits(db);
        if (!over.isEmpty()) {
            fail(SQLITE_TOOBIG, over);
            v.failure = SqliteDb::OpenFailure::Other;
            return v;
        }
    }
    return v;
}

DbStamps DbFileCheck::stampsOf(const QString& path)
{
    return {StampAt(path), StampAt(path + QStringLiteral("-wal")), StampAt(path + QStringLiteral("-journal"))};
}

bool DbFileCheck::hasMoved(sqlite3* db)
{
    int moved = 1;
    return !db || sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
}

DbVerdict DbFileCheck::checkCopyWithLogs(const QString& path, const QStringList& requiredTables,
                                         SqliteDb::Schema schema, DbStamps* checked, bool evenWithoutLogs)
{
    DbVerdict v;
    const QString folder = ScratchFolder();
    // Whether a log lies beside the file (a copy is then made for it).
    bool logs = true;
    const auto cannotCopy = [&v, &folder, &logs] {
        v.code = SQLITE_CANTOPEN;
        v.why = (logs ? QStringLiteral("文件旁有未写完的日志，") : QString()) +
                QStringLiteral("无法先在临时文件夹%1中检查它。请确认这个文件夹可以写入、"
                               "磁盘有空间后再试。")
                    .arg(QDir::toNativeSeparators(folder));
        v.failure = SqliteDb::OpenFailure::Other;
        return v;
    };
    const auto changed = [&v] {
        v.code = SQLITE_BUSY;
        v.why = changedWhileChecked();
        v.failure = SqliteDb::OpenFailure::Other;
        v.changed = true;
        return v;
    };
    // Made only when SQLite takes something of a log: the copies lie in it.
    std::optional<QTemporaryDir> dir;
    QString copy;
    {
        // Held open only while looked at: a handle of ours closed later would
        // drop the locks of a connection opened on the file meanwhile.
        const HeldFile db(path), wal(path + QStringLiteral("-wal")), journal(path + QStringLiteral("-journal"));
        const DbStamps before{db.stamp, wal.stamp, journal.stamp};
        // Looked at before: what is no file now was put there meanwhile.
        if (db.special || wal.special || journal.special || !db.stamp.present)
            return changed();
        logs = wal.fd >= 0 || journal.fd >= 0;
        if (db.errnum || wal.errnum || journal.errnum)
            return cannotCopy();
        // Logs SQLite reads nothing of, and leaves as they are while it reads
        // the file, are no reason for a copy: the file is checked where it lies.
        LogUse walUse, journalUse;
        walUse.ignored = journalUse.ignored = true;
        if (wal.fd >= 0)
            walUse = WalUse(wal.fd, wal.stamp.size);
        if (journal.fd >= 0)
            journalUse = JournalUse(journal.fd, journal.stamp.size, db.stamp.size);
        if (!walUse.ok || !journalUse.ok)
            return cannotCopy();
        // Beside an empty file SQLite removes whatever log it finds.
        const bool unused = walUse.ignored && journalUse.ignored && db.stamp.size > 0 && !evenWithoutLogs;
        bool copied = true;
        const auto copyTo = [&copied](const QString& to, const auto& write) {
            if (!copied)
                return;
            const int out = CreateCopyFile(to);
            if (out < 0) {
                copied = false;
                return;
            }
            const LogCopy c = write(out);
            copied = ::close(out) == 0 && c.ok;
            if (copied && c.length == 0)
                QFile::remove(to); // SQLite takes nothing of that log: the copy has none
        };
        if (!unused) {
            dir.emplace(QDir(folder).filePath(kCopyPrefix + QStringLiteral("XXXXXX")));
            copy = dir->filePath(QStringLiteral("check.db"));
            copied = dir->isValid();
            copyTo(copy, [&](int out) { return CopyDatabaseFile(db.fd, db.stamp.size, out); });
            for (const HeldFile* log : {&wal, &journal})
                if (log->fd >= 0)
                    copyTo(copy + (log == &wal ? QStringLiteral("-wal") : QStringLiteral("-journal")), [&](int out) {
                        return CopyLogPart(log == &wal, log->fd, log->stamp.size, db.fd, db.stamp.size, out);
                    });
        }
        // The files looked at are the files the names give, unchanged from first to last.
        if (DbStamps{db.now(), wal.now(), journal.now()} != before || stampsOf(path) != before)
            return changed();
        if (!copied)
            return cannotCopy();
        if (checked)
            *checked = before;
        if (unused) {
            v.logsUnused = true;
            return v;
        }
    }

    sqlite3* conn = nullptr;
    const int rc = openConnection(copy, SQLITE_OPEN_READWRITE, &conn);
    if (rc != SQLITE_OK) {
        v.code = rc;
        v.detail = conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString();
    } else {
        // The pages are read with the log folded in.
        v = checkConnection(conn, requiredTables, schema, Depth{true, true, true});
    }
    sqlite3_close_v2(conn);
    // The copy lies in the temporary folder: a copy it cannot open, or
    // reads and writes of it that its disk refuses (no room for the log
    // folded in or for its index), say that folder, not the file.
    const int primary = v.code & 0xff;
    if (rc != SQLITE_OK || primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        const QString detail = primary == SQLITE_FULL ? QStringLiteral("磁盘空间不足") : v.detail;
        cannotCopy();
        v.detail = detail;
        return v;
    }
    classify(v, copy, !requiredTables.isEmpty());
    return v;
}

void DbFileCheck::classify(DbVerdict& v, const QString& file, bool tablesRequired)
{
    if (v.ok()) {
        v.failure = SqliteDb::OpenFailure::None;
        return;
    }
    if (v.failure != SqliteDb::OpenFailure::None)
        return;
    // An empty file where tables are required, or one that starts as a
    // database and does not read as one, was a database once: it is damaged,
    // not foreign.
    const bool emptied = QFileInfo(file).size() == 0 && tablesRequired;
    switch (v.code & 0xff) {
    case SQLITE_READONLY:
        v.failure = SqliteDb::OpenFailure::ReadOnly;
        break;
    case SQLITE_CORRUPT:
        v.failure = SqliteDb::OpenFailure::Damaged;
        break;
    case SQLITE_NOTADB:
        v.failure = emptied || (!v.missingTable && hasDatabaseHeader(file)) ? SqliteDb::OpenFailure::Damaged
                                                                            : SqliteDb::OpenFailure::NotOurs;
        break;
    default:
        v.failure = SqliteDb::OpenFailure::Other;
    }
    if (emptied) {
        v.code = SQLITE_CORRUPT;
        v.why = QStringLiteral("数据库文件已损坏：文件是空的");
    }
}

int DbFileCheck::removeLeftoverCopies(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    // The folders a check makes (QTemporaryDir: six letters or digits) and
    // the files it puts in them; a folder holding anything else is not one.
    static const QRegularExpression kCopyFolder(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(kCopyPrefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    static const QStringList kCopyFiles{QStringLiteral("check.db"), QStringLiteral("check.db-wal"),
                                        QStringLiteral("check.db-journal"), QStringLiteral("check.db-shm")};
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kCopyPrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        // Only a folder of its own: a link named so is not followed anywhere.
        if (QFileInfo(path).isSymLink() || !kCopyFolder.match(name).hasMatch())
            continue;
        const QStringList inside =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool checks = std::all_of(inside.begin(), inside.end(),
                                        [](const QString& f) { return kCopyFiles.contains(f); });
        const QString shown = QDir::toNativeSeparators(path);
        if (!checks) {
            ShowErr(QStringLiteral("DbFileCheck_removeLeftoverCopies"),
                    QStringLiteral("文件夹 %1 中有检查数据库时不会留下的文件，予以保留").arg(shown),
                    false, true);
            continue;
        }
        if (KeptFromRemoval(path, QStringLiteral("DbFileCheck_RemoveLeftoverCopies")))
            continue;
        // Said before it is made: a stop midway leaves no removal unsaid.
        ShowErr(QStringLiteral("DbFileCheck_removeLeftoverCopies"),
                QStringLiteral("正在删除上次检查数据库时中断留下的 %1").arg(shown), false, true);
        if (QDir(path).removeRecursively())
            ++removed;
        else
            ShowErr(QStringLiteral("DbFileCheck_removeLeftoverCopies"),
                    QStringLiteral("上次检查数据库时中断留下的 %1 未能全部删除").arg(shown), false, true);
    }
    return removed;
}

} // namespace vt
