#include "data/LastMeetingCheck.h"

#include "core/LeftoverRecovery.h"
#include "core/OpenDatabases.h"
#include "core/OpenMeetingRecord.h"
#include "core/WholeFile.h"
#include "core/mdlFile.h"
#include "data/ContentMark.h"
#include "data/DbFileCheck.h"
#include "data/mdlDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include <cstdio>
#include <sqlite3.h>

namespace vt {

namespace {

const QString kWal = QStringLiteral("-wal");
const QString kShm = QStringLiteral("-shm");

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The place of the file a name gives, its links followed, also to a target
// that is gone (where the connection's logs were).
QString PlaceOf(const QString& meetfile)
{
    QString at = meetfile;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(at);
        if (!fi.isSymLink() || fi.exists())
            break;
        at = fi.symLinkTarget();
    }
    return FilePlace(at);
}

// A copy of the meeting file with the log beside it applied, beside it as
// "<name>.含日志-<time>.QMF": made from copies of the two under the
// program's marked name, opened by SQLite so that it applies the log, its log
// folded in and the copy closed, then renamed to its name, which nothing
// else may have taken meanwhile. The copy's path; "" with why.
QString CopyWithLog(const QString& place, QString* why, bool* broken)
{
    const QString target = KeptAsideName(place, QStringLiteral("含日志"));
    const QString tmp = NewMarkedFileFor(target, why);
    if (tmp.isEmpty())
        return QString();
    const auto drop = [&tmp] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(tmp + QLatin1String(suffix));
    };
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(tmp + QLatin1String(suffix));
    if (!CopyFileTo(place, tmp, why) || !CopyFileTo(place + kWal, tmp + kWal, why)) {
        drop();
        return QString();
    }
    // A log applied to a file it was not written on gives a broken
    // database: no copy of the meeting, and never offered as one.
    const DbFileCheck::Folded f = DbFileCheck::foldLogAndCheck(tmp);
    int rc = f.rc;
    QString damage;
    if (!f.integrity.isEmpty() && f.integrity != QLatin1String("ok"))
        damage = f.integrity;
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
        damage = f.why;
        rc = SQLITE_OK;
    }
    const QString& sqliteWhy = f.why;
    *broken = !damage.isEmpty();
    if (rc != SQLITE_OK || !f.allFolded || !damage.isEmpty()) {
        *why = !damage.isEmpty()
                   ? QStringLiteral("并入后的数据库已损坏：%1；这个日志多半不是这个文件的，副本已删除")
                         .arg(damage)
               : rc == SQLITE_OK            ? QStringLiteral("日志未能全部并入副本")
               : (rc & 0xff) == SQLITE_FULL ? QStringLiteral("磁盘空间不足")
                                            : sqliteWhy;
        drop();
        return QString();
    }
    QFile::remove(tmp + kWal);
    QFile::remove(tmp + kShm);
    if (!RenameNew(tmp, target)) {
        *why = WriteFailureWords(qt_error_string(errno));
        drop();
        return QString();
    }
    return target;
}

// A database file read as it lies: its log is not read, and nothing is
// written beside it. nullptr with why.
sqlite3* OpenAsItLies(const QString& path, QString* why)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK)
        return db;
    *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The user tables of a database (not SQLite's own), false with why.
bool TablesOf(sqlite3* db, QStringList* tables, QString* why)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT name FROM sqlite_master WHERE type='table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            *tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE)
        return true;
    *why = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

// How a row of a table is named in the box: by its integer primary key
// (which is its rowid), else by its rowid.
QString KeyOf(sqlite3* db, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    QString key;
    int keys = 0;
    if (sqlite3_prepare_v2(db, "SELECT name, upper(type) FROM pragma_table_info(?) WHERE pk > 0", -1, &st,
                           nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++keys;
            if (QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) ==
                QLatin1String("INTEGER"))
                key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    sqlite3_finalize(st);
    return keys == 1 && !key.isEmpty() ? key : QStringLiteral("rowid");
}

// The rows of one table of one of the two databases, in rowid order; a table
// the database does not have reads as one without rows.
class TableReader {
public:
    // `side` names the database in what is said ("会议文件", "副本").
    bool open(sqlite3* db, const QString& side, const QString& table, bool present, QString* why)
    {
        side_ = side;
        if (!present)
            return true;
        const QByteArray sql = ("SELECT rowid, * FROM " + Quoted(table) + " ORDER BY rowid").toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr) != SQLITE_OK) {
            *why = QStringLiteral("%1中的表 %2 无法逐行读取：%3")
                       .arg(side, table, QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
        for (int i = 1; i < sqlite3_column_count(st_); ++i)
            columns_ << QString::fromUtf8(sqlite3_column_name(st_, i));
        db_ = db;
        table_ = table;
        return next(why);
    }
    ~TableReader() { sqlite3_finalize(st_); }
    // The next row; false with why on a read error.
    bool next(QString* why)
    {
        if (!st_) {
            more_ = false;
            return true;
        }
        const int rc = sqlite3_step(st_);
        more_ = rc == SQLITE_ROW;
        if (more_ || rc == SQLITE_DONE)
            return true;
        *why = QStringLiteral("%1中的表 %2 无法逐行读取：%3")
                   .arg(side_, table_, QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }
    bool more() const { return more_; }
    qint64 rowid() const { return sqlite3_column_int64(st_, 0); }
    const QStringList& columns() const { return columns_; }
    sqlite3_stmt* row() const { return st_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QString side_, table_;
    QStringList columns_;
    bool more_ = false;
};

// Column `i` of the row (-1: a column that side does not have, read as NULL).
int TypeAt(sqlite3_stmt* st, int i) { return i < 0 ? SQLITE_NULL : sqlite3_column_type(st, i); }

bool SameValue(sqlite3_stmt* a, int i, sqlite3_stmt* b, int j)
{
    const int type = TypeAt(a, i);
    if (type != TypeAt(b, j))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(a, i) == sqlite3_column_int64(b, j);
    case SQLITE_FLOAT:
        return sqlite3_column_double(a, i) == sqlite3_column_double(b, j);
    default: {
        const void* x = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(a, i))
                                            : sqlite3_column_blob(a, i);
        const void* y = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(b, j))
                                            : sqlite3_column_blob(b, j);
        const int n = sqlite3_column_bytes(a, i);
        return n == sqlite3_column_bytes(b, j) && (n == 0 || std::memcmp(x, y, size_t(n)) == 0);
    }
    }
}

// No value: NULL, or an empty text.
bool EmptyAt(sqlite3_stmt* st, int i)
{
    const int type = TypeAt(st, i);
    return type == SQLITE_NULL ||
           ((type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_column_bytes(st, i) == 0);
}

// Rows counted with the first few of them, to be named.
struct RowsSeen {
    static constexpr int kNamed = 3;
    qint64 count = 0;
    std::vector<qint64> first;
    void add(qint64 rowid)
    {
        if (count++ < kNamed)
            first.push_back(rowid);
    }
    // "ry_id 295、296、297 等"
    QString named(const QString& key) const
    {
        QStringList ids;
        for (const qint64 id : first)
            ids << QString::number(id);
        return key + QLatin1Char(' ') + ids.join(QStringLiteral("、")) +
               (count > qint64(first.size()) ? QStringLiteral(" 等") : QString());
    }
};

// How the copy with the log applied differs from the file opened as put,
// row by row: each table's rows matched by rowid (an integer primary key is
// the rowid) and compared by every value, both read once in rowid order.
struct CopyCompared {
    QString more;   // what the copy holds more or otherwise, "" for nothing
    QString lacked; // what of the file the copy lacks, "" for nothing
    QString failed; // why they could not be compared
};
CopyCompared Compared(const QString& place, const QString& copy)
{
    CopyCompared r;
    QString why;
    sqlite3* file = OpenAsItLies(place, &why);
    sqlite3* with = file ? OpenAsItLies(copy, &why) : nullptr;
    if (!with)
        why = (file ? QStringLiteral("副本无法打开：") : QStringLiteral("会议文件无法打开：")) + why;
    const auto done = [&] {
        sqlite3_close_v2(with);
        sqlite3_close_v2(file);
        r.failed = why;
        return r;
    };
    QStringList fileTables, copyTables;
    if (!with)
        return done();
    if (!TablesOf(file, &fileTables, &why)) {
        why = QStringLiteral("会议文件中的表无法读取：") + why;
        return done();
    }
    if (!TablesOf(with, &copyTables, &why)) {
        why = QStringLiteral("副本中的表无法读取：") + why;
        return done();
    }
    QStringList tables = fileTables + copyTables;
    tables.sort();
    tables.removeDuplicates();
    QStringList more, lacked;
    for (const QString& table : tables) {
        const bool inFile = fileTables.contains(table), inCopy = copyTables.contains(table);
        const QString key = KeyOf(inFile ? file : with, table);
        TableReader a, b;
        if (!a.open(file, QStringLiteral("会议文件"), table, inFile, &why) ||
            !b.open(with, QStringLiteral("副本"), table, inCopy, &why))
            return done();
        // Each column of either side, where it is on each (-1: not there).
        std::vector<std::pair<int, int>> columns;
        for (int i = 0; i < a.columns().size(); ++i) {
            const qsizetype j = b.columns().indexOf(a.columns()[i]);
            columns.emplace_back(i + 1, j < 0 ? -1 : int(j) + 1);
        }
        for (int j = 0; j < b.columns().size(); ++j)
            if (!a.columns().contains(b.columns()[j]))
                columns.emplace_back(-1, j + 1);
        RowsSeen onlyFile, onlyCopy, changed, emptied;
        while (a.more() || b.more()) {
            if (!b.more() || (a.more() && a.rowid() < b.rowid())) {
                onlyFile.add(a.rowid());
                if (!a.next(&why))
                    return done();
                continue;
            }
            if (!a.more() || b.rowid() < a.rowid()) {
                onlyCopy.add(b.rowid());
                if (!b.next(&why))
                    return done();
                continue;
            }
            bool same = true, lost = false;
            for (const auto& [i, j] : columns) {
                if (SameValue(a.row(), i, b.row(), j))
                    continue;
                same = false;
                if (!EmptyAt(a.row(), i) && EmptyAt(b.row(), j))
                    lost = true;
            }
            if (!same)
                changed.add(a.rowid());
            if (lost)
                emptied.add(a.rowid());
            if (!a.next(&why) || !b.next(&why))
                return done();
        }
        // "T_RY 多出 2 行（ry_id 7、8），改动 1 行（ry_id 3）"
        QStringList adds;
        if (onlyCopy.count)
            adds << QStringLiteral("多出 %1 行（%2）").arg(onlyCopy.count).arg(onlyCopy.named(key));
        if (changed.count)
            adds << QStringLiteral("改动 %1 行（%2）").arg(changed.count).arg(changed.named(key));
        if (!adds.isEmpty())
            more << table + QLatin1Char(' ') + adds.join(QStringLiteral("，"));
        // "T_RY 的 6 行（ry_id 295、296、297 等）和 5 行中已有的内容（ry_id 1、2、3 等）"
        QStringList lacks;
        if (onlyFile.count)
            lacks << QStringLiteral("的 %1 行（%2）").arg(onlyFile.count).arg(onlyFile.named(key));
        if (emptied.count)
            lacks << QStringLiteral("%1 行中已有的内容（%2）").arg(emptied.count).arg(emptied.named(key));
        if (!lacks.isEmpty())
            lacked << table + QLatin1Char(' ') + lacks.join(QStringLiteral("和 "));
    }
    r.more = more.join(QStringLiteral("；"));
    r.lacked = lacked.join(QStringLiteral("；"));
    why.clear();
    return done();
}

// Not sure whether the log beside the file is its own: nothing may be lost.
// Where all the log holds is in the file already, the log goes aside and no
// copy is needed. Else the file opens as put (the log and its index go
// aside) only once a copy of it with that log applied lies beside it; where
// no copy can be written (a full disk), the log stays with the file, which is
// not opened; a copy that gives a broken database shows the log is not the
// file's: it goes aside. A log another program holds stays, and the file is
// not opened.
void NotSure(LastMeetingCheck& r, const QString& place, const LogReading& read, const QString& why)
{
    r.unsure = why;
    if (LogsInUseByAnother(place)) {
        r.held = true;
        return;
    }
    if (read.commits.empty() ||
        (read.commits.back().pages == read.filePages && read.commits.back().mark == read.fileMark)) {
        r.logInFile = true;
        r.logs = SetLogsAside(place, {kWal, kShm});
        return;
    }
    // The copy first: a stop before the log goes aside leaves all as it was.
    bool broken = false;
    r.copy = CopyWithLog(place, &r.copyFailed, &broken);
    if (r.copy.isEmpty() && !broken) {
        r.logKept = true;
        return;
    }
    if (!r.copy.isEmpty()) {
        const CopyCompared compared = Compared(place, r.copy);
        r.compared = compared.more;
        r.lacked = compared.lacked;
        r.compareFailed = compared.failed;
        r.copyLacks = !r.lacked.isEmpty();
    }
    r.logs = SetLogsAside(place, {kWal, kShm});
}

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The folder a path lies in, its links followed; "" when it is not there.
QString RealFolder(const QString& path) { return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath(); }

// How many times the log started over since the generation of position `p`
// (each time its checkpoint number and its first salt go up by one): 0 for
// that generation, -1 for a log that follows from none of it (another file's,
// or none).
qint64 RestartsSince(const WalHeader& h, const LogPosition& p)
{
    if (!h.valid || !p.valid)
        return -1;
    const quint32 k = h.checkpoint - p.checkpoint;
    if (k != h.salt1 - p.salt1 || k > (1u << 24) || (k == 0 && h.salt2 != p.salt2))
        return -1;
    return k;
}

} // namespace

bool IsRecordedFile(const QString& path, const FileIdentity& id, const ContentState& holds)
{
    if (IdentityOf(path).sameFile(id))
        return true;
    if (!holds.pageSize)
        return false;
    PathSource f(path), w(path + kWal);
    return ReadWithLog(f, w).holds(holds) >= 0;
}

RecordedCopy FindRecordedCopy(const QString& copy, const QString& temp, const FileIdentity& written,
                              const ContentState& holds)
{
    RecordedCopy r;
    if (copy.isEmpty())
        return r;
    const auto foreign = [&r](const QString& why) {
        r.state = RecordedCopy::State::Foreign;
        r.why = why;
        return r;
    };
    // The program records whole paths only.
    if (!QDir::isAbsolutePath(copy) || (!temp.isEmpty() && !QDir::isAbsolutePath(temp)))
        return foreign(QStringLiteral("记录中的 %1 不是完整的路径").arg(Shown(temp.isEmpty() || !QDir::isAbsolutePath(copy) ? copy : temp)));
    r.copy = Clean(copy);
    r.temp = temp.isEmpty() ? QString() : Clean(temp);
    r.proven = written.present || holds.pageSize;
    const QFileInfo at(r.copy);
    if (at.exists() || at.isSymLink()) {
        if (at.isFile() && IsRecordedFile(r.copy, written, holds)) {
            r.state = RecordedCopy::State::AtName;
            return r;
        }
        // Which file was written is not told: the one there is not taken for it.
        if (!r.proven && at.isFile()) {
            r.state = RecordedCopy::State::Unproven;
            return r;
        }
        r.nameTaken = true;
    }
    const QFileInfo t(r.temp);
    if (!r.temp.isEmpty() && (t.exists() || t.isSymLink())) {
        // Only a file the program makes beside the copy's name, under its marked name.
        const QString folder = RealFolder(r.copy);
        if (t.isSymLink() || !t.isFile() || !IsSaveLeftoverOf(t.fileName(), r.copy) || folder.isEmpty() ||
            RealFolder(r.temp) != folder)
            return foreign(QStringLiteral("%1 不是本程序在 %2 旁边写副本时所用的文件")
                               .arg(Shown(r.temp), Shown(r.copy)));
        if (written.present && !IdentityOf(r.temp).sameFile(written))
            return foreign(QStringLiteral("%1 已不是本程序写副本时所用的那个文件（已被另一个文件替换）")
                               .arg(Shown(r.temp)));
        // A whole copy starts as a database does and has no log beside it:
        // else it is one cut short.
        const QStringList logs = LogsBeside(r.temp);
        QFile head(r.temp);
        const bool database = head.open(QIODevice::ReadOnly) && head.read(16) == QByteArray("SQLite format 3", 16);
        QString why;
        const DbSoundness sound =
            database && logs.isEmpty() ? LeftoverSoundness(r.temp, &why) : DbSoundness::Broken;
        if (!logs.isEmpty())
            why = QStringLiteral("它的一部分内容还在它旁边的 %1 中，没有并入和检查").arg(logs.join(QStringLiteral("、")));
        else if (!database)
            why = QStringLiteral("它还不是完整的数据库文件");
        r.state = sound == DbSoundness::Sound    ? RecordedCopy::State::InTemp
                  : sound == DbSoundness::Broken ? RecordedCopy::State::Unfinished
                                                 : RecordedCopy::State::Unsure;
        r.why = why;
        return r;
    }
    if (r.nameTaken)
        return foreign(QStringLiteral("%1 现在是另一个文件，不是本程序写出的副本").arg(Shown(r.copy)));
    r.state = RecordedCopy::State::Gone;
    return r;
}

QString NameForRecordedCopy(const RecordedCopy& found, const QString& word)
{
    return !found.nameTaken && NameFreeWithLogs(found.copy) ? found.copy : KeptAsideName(found.copy, word);
}

bool NameRecordedCopy(const RecordedCopy& found, const QString& to, QString* why)
{
    if (RenameNew(found.temp, to))
        return true;
    *why = errno == EEXIST ? QStringLiteral("那里已有文件") : WriteFailureWords(qt_error_string(errno));
    return false;
}

QString LastMeetingCheck::said(const QString& meetfile) const
{
    QString text;
    const QString sep = QStringLiteral("、");
    const QString logNames = logs.from.join(sep);
    const bool allAside = logs.any() && logs.inUse.isEmpty() && logs.failed.isEmpty();
    if (!unreadable.isEmpty())
        text += QStringLiteral("记录本程序上次打开的会议的文件 %1 无法读取（%2）。")
                    .arg(Shown(OpenMeetingRecordFile()), unreadable);
    if (!notAFile.isEmpty())
        text += QStringLiteral("会议文件 %1 旁边的 %2 不是普通文件（可能是管道或设备），不是日志文件；本程序没有"
                               "读取它，为不把它当作日志，也没有打开这个会议文件。请移走它后再打开。")
                    .arg(Shown(meetfile), notAFile);
    if (!recordStale.isEmpty())
        text += QStringLiteral("记录本程序上次打开的会议的文件 %1 现在无法写入（%2），它记下的可能不是会议文件 %3 "
                               "最后的内容，无法据它判断文件是否被换过。")
                    .arg(Shown(OpenMeetingRecordFile()), recordStale, Shown(meetfile)) +
                (held ? QString() : QStringLiteral("文件按它原样打开。"));
    if (otherContents)
        text +=
            QStringLiteral("会议文件 %1 现在的内容不是本程序上次打开它时最后的内容。").arg(Shown(meetfile));
    if (notAsRecorded)
        text += QStringLiteral("会议文件 %1 现在的内容不是本程序最后记下的它的内容：它可能在本程序之外被换过或改过；"
                               "如果本程序上次运行时无法写入记录它的文件 %2，也可能只是之后存入的内容没有记下。"
                               "无法判断是哪一种")
                    .arg(Shown(meetfile), Shown(OpenMeetingRecordFile())) +
                (held ? QStringLiteral("。") : QStringLiteral("，文件按它原样打开。"));
    if (held) {
        const QString beside = otherContents || notAsRecorded
                                   ? QStringLiteral("它旁边的日志文件")
                                   : QStringLiteral("会议文件 %1 旁边的日志文件").arg(Shown(meetfile));
        if (notItsLog)
            text += beside + QStringLiteral("是本程序上次打开的会议的日志，不是现在这个文件的");
        else if (!unsure.isEmpty())
            text += QStringLiteral("无法确定%1是否是它的（%2）").arg(beside, unsure);
        else
            text += beside + QStringLiteral("不能确定是它的");
        text += QStringLiteral("。这些日志文件正被其他程序使用，无法移开；为不把它们并入这个文件，本程序没有打开它。"
                               "请关闭使用它们的程序后再打开。");
    } else if (logKept) {
        text += QStringLiteral("无法确定会议文件 %1 旁边的日志文件是否是它的（%2）。并入这个日志后的副本未能写入"
                               "（%3）；为不丢失日志中的内容，日志文件保留在原处，本程序没有打开这个会议文件。"
                               "请腾出磁盘空间后重新启动本程序。")
                    .arg(Shown(meetfile), unsure, copyFailed);
    } else if (!unsure.isEmpty() && logInFile) {
        text += QStringLiteral("无法确定会议文件 %1 旁边的日志文件是否是它的（%2）。日志中的内容都已在文件中，"
                               "文件按它原样打开，")
                    .arg(Shown(meetfile), unsure);
        if (allAside)
            text += QStringLiteral("日志文件 %1 已改名为 %2。").arg(logNames, logs.kept.join(sep));
        else
            text += QStringLiteral("日志文件：") + logs.text() + QStringLiteral("。");
    } else if (!unsure.isEmpty()) {
        text +=
            QStringLiteral(
                "无法确定会议文件 %1 旁边的日志文件是否是它的（%2）。为不丢失任何内容，文件按它原样打开，")
                .arg(Shown(meetfile), unsure);
        if (allAside)
            text += QStringLiteral("日志文件 %1 已改名为 %2").arg(logNames, logs.kept.join(sep));
        else
            text += QStringLiteral("日志文件：") + logs.text();
        if (!copy.isEmpty()) {
            text += QStringLiteral("，并入这个日志后的内容已另写入 %1。").arg(Shown(copy));
            // A copy short of what the file holds is no later state of it:
            // never offered in its place; nor one that could not be compared.
            if (!compareFailed.isEmpty())
                text += QStringLiteral("无法逐行比较副本与会议文件（%1），不能确定副本是否缺少文件中的内容，"
                                       "请核对后再决定是否用它。会议在 %2 中继续。")
                            .arg(compareFailed, Shown(meetfile));
            else if (copyLacks)
                text += QStringLiteral("副本不能当作这个文件之后的内容：它缺少文件中 %1。会议在 %2 中继续，"
                                       "请不要用副本代替它；副本保留在那里，只供核对。")
                            .arg(lacked, Shown(meetfile)) +
                        (compared.isEmpty() ? QString()
                                            : QStringLiteral("副本与它逐行比较的其他不同：%1。").arg(compared));
            else if (compared.isEmpty())
                text += QStringLiteral("会议在 %1 中继续，副本逐行比较与它相同。").arg(Shown(meetfile));
            else
                text += QStringLiteral("会议在 %1 中继续，副本与它逐行比较的不同：%2。要用副本中的内容，请打开副本。")
                            .arg(Shown(meetfile), compared);
        }
        else
            text += QStringLiteral("，保留在那里；并入这个日志后的副本未能写入（%1）。").arg(copyFailed);
    } else if (notItsLog) {
        if (allAside)
            text += QStringLiteral(
                        "它旁边的日志文件 %1 是本程序上次打开的会议的日志，不是现在这个文件的，已改名为 %2，"
                        "不会并入这个文件。")
                        .arg(logNames, logs.kept.join(sep));
        else
            text += QStringLiteral("它旁边的日志文件是本程序上次打开的会议的日志，不是现在这个文件的：%1。")
                        .arg(logs.text());
        text += QStringLiteral("现在的文件按它原样打开。");
    } else if (missing && allAside) {
        text += QStringLiteral("它旁边留下的日志文件 %1 是本程序上次打开的那个文件的，已改名为 %2，"
                               "不会并入这个名字下现在或以后的文件。")
                    .arg(logNames, logs.kept.join(sep));
    } else if (missing && !logs.inUse.isEmpty()) {
        text += QStringLiteral("它旁边的日志文件 %1 正被其他程序使用，保留在原处。").arg(logNames);
    } else if (missing && logs.any()) {
        text += QStringLiteral("它旁边留下的日志文件 %1 是本程序上次打开的那个文件的：%2。")
                    .arg(logNames, logs.text());
    }
    const QString ended = QStringLiteral("本程序上次结束时会议文件已不在原处，");
    using State = RecordedCopy::State;
    const State state = State(rescueState);
    if (state == State::Foreign)
        text += ended + QStringLiteral("本程序的记录说它打开着的内容已写入 %1，但%2；本程序没有改动它们。")
                            .arg(Shown(rescue), rescueWhy);
    else if (state == State::Unfinished)
        text += ended + QStringLiteral("本程序正在把它打开着的内容写入 %1 时中断，副本没有写完（%2：%3），它保留在原处。")
                            .arg(Shown(rescue), Shown(rescueTemp), rescueWhy);
    else if (state == State::Unsure)
        text += ended + QStringLiteral("它打开着的内容写入了 %1（要改名为 %2），现在无法检查它是否完好（%3），"
                                       "保留在那里，没有改名。")
                            .arg(Shown(rescueTemp), Shown(rescue), rescueWhy);
    else if (state == State::InTemp && !rescueWhy.isEmpty())
        text += ended + QStringLiteral("它打开着的内容已写入 %1，但未能改名为 %2（%3），保留在那里。")
                            .arg(Shown(rescueTemp), Shown(rescue), rescueWhy);
    else if (state == State::InTemp && rescue != rescueNamed)
        text += ended + QStringLiteral("它打开着的内容已写入 %1（%2 现在是另一个文件，未作改动）。")
                            .arg(Shown(rescue), Shown(rescueNamed));
    else if (!rescue.isEmpty())
        text += rescueGone ? ended + QStringLiteral("它打开着的内容已写入 %1，但那里现在没有这个文件。")
                                         .arg(Shown(rescue))
                           : ended + QStringLiteral("它打开着的内容已写入 %1。").arg(Shown(rescue));
    return text;
}

LastMeetingCheck CheckLastMeeting(const QString& meetfile)
{
    LastMeetingCheck r;
    if (meetfile.isEmpty())
        return r;
    const MeetingRecord record = ReadMeetingRecord();
    if (record.kind == MeetingRecord::Kind::None)
        return r;
    const QString place = PlaceOf(meetfile);
    // A folder or a pipe there is no file a log could go with.
    const bool file = QFileInfo(place).isFile() && IdentityOf(place).present;
    // A log that is no regular file (a pipe) is never read: it is said, and
    // the file is not opened with it.
    if (file) {
        for (const QString& suffix : {kWal, kShm}) {
            struct stat st {};
            if (::stat(QFile::encodeName(place + suffix).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
                r.recorded = true;
                r.notAFile = QFileInfo(place + suffix).fileName();
                return r;
            }
        }
    }
    const auto reading = [&place] {
        PathSource f(place), w(place + kWal);
        return ReadWithLog(f, w);
    };
    if (record.kind == MeetingRecord::Kind::Unreadable) {
        r.recorded = true;
        r.unreadable = record.why;
        if (file) {
            const LogReading read = reading();
            if (read.hasCommits())
                NotSure(r, place, read, QStringLiteral("本程序的记录无法读取"));
        }
        return r;
    }
    if (record.place.isEmpty() || record.place != place)
        return r;
    r.recorded = true;
    // The end's copy, whatever step a stop cut: written whole under its
    // marked name, it takes its own now.
    const RecordedCopy found = FindRecordedCopy(record.rescue, record.rescueTemp, record.rescueId);
    QString rescued = found.copy;
    QString notRenamed;
    if (found.state == RecordedCopy::State::InTemp) {
        rescued = NameForRecordedCopy(found, QStringLiteral("救援副本"));
        if (!NameRecordedCopy(found, rescued, &notRenamed))
            rescued = found.copy;
    }
    // The copy the end wrote is news at this start whatever the file here
    // holds (the record is written anew once the meeting opens): it is
    // always named, also beside the meeting put back as it was.
    if (found.state != RecordedCopy::State::None) {
        r.rescue = rescued;
        r.rescueGone = !QFileInfo(rescued).isFile();
        r.rescueState = int(found.state);
        r.rescueTemp = found.temp;
        r.rescueNamed = found.copy;
        r.rescueWhy = found.state == RecordedCopy::State::InTemp ? notRenamed : found.why;
    }
    if (!file) {
        r.missing = true;
        r.logs = SetLogsAside(place, {kWal, QStringLiteral("-journal"), kShm});
        return r;
    }
    // A record of the place only: a log beside the file stays as it is.
    if (record.contents == MeetingRecord::Contents::NotRecorded)
        return r;
    const LogReading read = reading();
    // A file that cannot be read now is said when it is opened.
    if (!read.ok)
        return r;
    if (record.contents == MeetingRecord::Contents::Unknown) {
        if (read.hasCommits())
            NotSure(r, place, read, QStringLiteral("本程序上次未能记下会议文件的内容"));
        return r;
    }
    const ContentState& was = record.state;
    const qint64 restarts = RestartsSince(read.header, was.log);
    const bool laterLog = restarts > 0 && read.hasCommits();
    // The file alone, or with its log up to one of the commits in it, holds
    // what the program last had: the log was written on top of it (and may
    // hold commits made after the record). When it is the program's log, the
    // file's own pages under the log's frames must be what they were when
    // the log was written (or what a checkpoint copied from it): a copy of
    // that state changed only where the log writes would match too. A file
    // torn by a checkpoint stopped midway lies where it was. Whoever else
    // has the file and its logs open (a report tool), a log proven the
    // file's opens with it.
    const int64_t at = read.holds(was);
    if (at >= 0) {
        // The file alone as recorded, and a log of commits of another
        // generation: written on top of it when it is the program's next one
        // (the log started over after the commit recorded, and a kill came
        // before the record of the next), or the first log of a file
        // recorded as having none; any other is another file's log, or the
        // program's written while the record could not follow it.
        const bool next = was.log.valid ? restarts == 1 : read.header.checkpoint == 0;
        if (at == 0 && read.hasCommits() && !read.header.sameGeneration(was.log) && !next) {
            NotSure(r, place, read,
                    laterLog ? QStringLiteral("它是本程序的日志，但本程序最后记下会议文件的内容之后，"
                                              "日志又重新开始过")
                             : QStringLiteral("它不是本程序上次写下的日志，这个文件却与本程序最后记下的内容相同"));
            return r;
        }
        if (!read.continues(was.log) || read.fileFits(was) || IdentityOf(place).sameFile(record.id))
            return r;
        NotSure(r, place, read,
                QStringLiteral("它是本程序上次打开的会议的日志，但这个文件已不是写入日志时的原样"));
        return r;
    }
    if (read.continues(was.log) && read.commitsAfter(was.log)) {
        NotSure(r, place, read, QStringLiteral("它是本程序上次打开的会议的日志，记下之后又有写入"));
        return r;
    }
    // The program's log of a later generation than the one recorded, beside
    // a file that is not as recorded: what it was written on cannot be told.
    if (laterLog) {
        NotSure(r, place, read,
                QStringLiteral("它是本程序的日志，但本程序最后记下会议文件的内容之后，日志又重新开始过"));
        return r;
    }
    const bool held = read.header.valid && LogsInUseByAnother(place);
    // The program's log by its position, beside a file that is not the state
    // recorded, with a record an older version wrote (no checksum): the record
    // may be the one damaged. Nothing is set aside as another file's.
    if (read.continues(was.log) && read.hasCommits() && !record.checked) {
        NotSure(r, place, read, QStringLiteral("本程序的记录是旧版本写的，无法核对它是否完好"));
        return r;
    }
    if (read.continues(was.log)) {
        // The program's log, holding nothing after what was recorded: the
        // record followed the meeting up to that log's last commit, and the
        // file it was written on is not this one.
        r.otherContents = true;
        r.notItsLog = true;
        if (held)
            r.held = true;
        else
            r.logs = SetLogsAside(place, {kWal, kShm});
        return r;
    }
    // A log of another generation, put there with this file as a set: SQLite
    // applies it. One another program holds is not proven the file's.
    r.held = held;
    // Nothing proves the record followed the meeting to the last run's end: a
    // record that could not be written (nor removed) then stays as it was
    // while the program's commits go on into the file, their logs emptied
    // (or of a later generation, judged above). The file is not called
    // changed: what cannot be told is said, with why the record cannot be
    // written where it cannot be now either.
    if (QString why; !MeetingRecordWritable(&why))
        r.recordStale = why;
    else
        r.notAsRecorded = true;
    return r;
}

} // namespace vt
