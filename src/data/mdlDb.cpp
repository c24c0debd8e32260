#include "data/mdlDb.h"

#include "core/MsgBox.h"
#include "core/OpenMeetingRecord.h"
#include "core/mdlGeneralSub.h"
#include "data/DbFileCheck.h"
#include "data/MeetingLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <sqlite3.h>
#include <functional>
#include <vector>

namespace vt
{

namespace
{

const QString kNl = QStringLiteral("\n");

QStringList MeetTables()
{
    return {QStringLiteral("T_HY"), QStringLiteral("T_RY"), QStringLiteral("T_YA"),
            QStringLiteral("T_AJ"), QStringLiteral("T_TY"), QStringLiteral("T_ZX")};
}

void Trace(const QString& location, const QString& message)
{
    ShowErr(location, message, false, true);
}

// Steps every recordset open takes first: no connection is a quiet failure
// with a trace; a closed one is reopened on sPath.
bool ConnReady()
{
    if (!gAdoConn) {
        Trace(QStringLiteral("gAdoConn Is Nothing"), QStringLiteral("OpenADORst"));
        return false;
    }
    if (!gAdoConn->isOpen() && !OpenADOConn()) {
        Trace(QStringLiteral("OpenADOConn"), QStringLiteral("OpenADORst"));
        return false;
    }
    return true;
}

// SQLite's own words of why a file was refused go to the log only; the
// operator reads them in Chinese.
void TraceDetail(const QString& location, const SqliteDb& db, const QString& path)
{
    if (!db.errorDetail().isEmpty())
        Trace(location, path + QStringLiteral("：") + db.errorDetail());
}

// Why a file cannot be opened as a meeting file, naming it, in the operator's words.
QString MeetFileProblem(const SqliteDb& db, const QString& path)
{
    const QString file = QStringLiteral("文件") + path;
    switch (db.openFailure()) {
    case SqliteDb::OpenFailure::Folder:
        return file + QStringLiteral("是一个文件夹，不是会议文件，无法打开。");
    case SqliteDb::OpenFailure::NoFile:
        return file + QStringLiteral("不存在或已被删除。");
    case SqliteDb::OpenFailure::NotAFile:
        return file + DbFileCheck::specialFileKind(path) + QStringLiteral("，不是普通文件，不能作为会议文件打开。");
    case SqliteDb::OpenFailure::ReadOnly:
        if (SqliteDb::onReadOnlyDisk(DbFileCheck::realPath(path)))
            return file +
                   QStringLiteral("所在文件夹的磁盘不能写入（以只读方式挂载），无法作为会议文件打开。") +
                   kNl + QStringLiteral("请把它复制到可以写入的磁盘再打开。");
        return file + QStringLiteral("是只读的，不能写入，无法作为会议文件打开。") + kNl +
               QStringLiteral("请去掉它的只读属性，或把它复制到可以写入的文件夹再打开。");
    case SqliteDb::OpenFailure::Damaged:
        return file + QStringLiteral("已损坏，无法打开。") + kNl + db.error();
    case SqliteDb::OpenFailure::NotOurs:
        return file + QStringLiteral("不是本系统的会议文件，无法打开。");
    default:
        return file + QStringLiteral("无法打开：") + db.error();
    }
}

bool NamesValid(std::initializer_list<QString> names, const QString& location)
{
    for (const QString& n : names) {
        if (!SqliteDb::isIdentifier(n)) {
            MsgBox(QStringLiteral("无效的表名或字段名：") + n, vbInformation, location);
            return false;
        }
    }
    return true;
}

// Writes each (row id, value) pair into the order field; the caller's
// transaction keeps the rows all-or-nothing.
bool WriteOrder(const QString& table, const QString& orderField,
                const std::vector<std::pair<QVariant, QVariant>>& rows, const QString& location)
{
    const QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + orderField +
                        QStringLiteral("=? Where rowid=?");
    for (const auto& [rowId, value] : rows) {
        if (MeetDb().execute(sql, {value, rowId}) != 1) {
            MsgBox(MeetDb().error().isEmpty() ? QStringLiteral("行已不存在") : MeetDb().error(),
                   vbInformation, location);
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The file the meeting connection of that opening opened.
struct ConnFile {
    quint64 opening = 0;
    FileIdentity id;
};
ConnFile gConnFile;

// The next start tells by it whether a log beside the meeting's name was
// written on top of the file that lies there: what the database held (the
// file with its log applied) is recorded now and after every commit.
void RecordMeetConn()
{
    const QString real = gAdoConn->realPath();
    const FileIdentity id = IdentityOf(real);
    // Taken from the file the connection has: none moved in between.
    const bool moved = gAdoConn->hasMoved();
    if (!moved)
        gConnFile = {gAdoConn->opening(), id};
    const std::optional<ContentState> now = gAdoConn->followContents(
        [real](const std::optional<ContentState>& contents) { return RecordMeetingContents(real, contents); });
    // The identity only helps.
    RecordOpenMeeting(real, moved ? FileIdentity() : id, now);
}

} // namespace

bool OpenADOConn()
{
    const QString path = sPath;
    if (!QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("库文件不存在或已被删除：") + kNl + path, vbInformation,
               QStringLiteral("打开文件"));
        return false;
    }
    CloseADOConn(QStringLiteral("OpenADOConn ") + path);
    gAdoConn = std::make_unique<SqliteDb>();
    Trace(QStringLiteral("sPath=") + path, QStringLiteral("gAdoConn = New SqliteDb"));
    if (!gAdoConn->open(path, SqliteDb::Mode::Meeting, MeetTables(), SqliteDb::Schema::Meeting)) {
        const QString why = gAdoConn->error();
        TraceDetail(QStringLiteral("OpenADOConn"), *gAdoConn, path);
        CloseADOConn(QStringLiteral("OpenADOConn"));
        MsgBox(why + kNl + QStringLiteral("数据库打开出错：") + kNl + path, vbInformation,
               QStringLiteral("打开数据库"));
        return false;
    }
    Trace(QStringLiteral("sPath=") + path, QStringLiteral("OpenADOConn"));
    RecordMeetConn();
    return true;
}

FileIdentity MeetConnFileAtOpening()
{
    return gAdoConn && gAdoConn->isOpen() && gConnFile.opening == gAdoConn->opening() ? gConnFile.id
                                                                                      : FileIdentity{};
}

bool OpenMeetConn(const QString& path, QString* problem, const FileIdentity* expected)
{
    // The logs beside that name are those of the open meeting, whose file is
    // gone from it: they would be read as the logs of the file there now.
    if (MeetFileMoved() && FilePlace(path) == gAdoConn->realPath()) {
        if (problem)
            *problem = MovedMeetingNameText(path);
        return false;
    }
    if (const QString tooLong = MeetNameTooLong(path); !tooLong.isEmpty()) {
        if (problem)
            *problem = tooLong;
        return false;
    }
    auto db = std::make_unique<SqliteDb>();
    if (!db->open(path, SqliteDb::Mode::Meeting, MeetTables(), SqliteDb::Schema::Meeting)) {
        TraceDetail(QStringLiteral("OpenADOConn"), *db, path);
        if (problem)
            *problem = MeetFileProblem(*db, path);
        return false;
    }
    // Checked with the file open: the connection has the file that lies there.
    if (expected && (!IdentityOf(db->realPath()).sameFile(*expected) || db->hasMoved())) {
        db->close();
        if (problem)
            *problem = QStringLiteral("文件%1在写入后被另一个文件替换，没有打开它。")
                           .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The same traces as OpenADOConn writes for a file it opens.
    CloseADOConn(QStringLiteral("OpenADOConn ") + path);
    gAdoConn = std::move(db);
    Trace(QStringLiteral("sPath=") + path, QStringLiteral("gAdoConn = New SqliteDb"));
    Trace(QStringLiteral("sPath=") + path, QStringLiteral("OpenADOConn"));
    RecordMeetConn();
    return true;
}

bool IsMeetFile(const QString& path, QString* problem)
{
    // The system mode changes no journal setting of the file it looks at.
    SqliteDb db;
    if (db.open(path, SqliteDb::Mode::System, MeetTables(), SqliteDb::Schema::Meeting))
        return true;
    TraceDetail(QStringLiteral("IsMeetFile"), db, path);
    if (problem)
        *problem = MeetFileProblem(db, path);
    return false;
}

DbSoundness DatabaseSoundness(const QString& path, bool meeting, QString* why)
{
    SqliteDb db;
    const bool ok = meeting
                        ? db.open(path, SqliteDb::Mode::System, MeetTables(), SqliteDb::Schema::Meeting)
                        : db.open(path, SqliteDb::Mode::System,
                                  {QStringLiteral("T_YF"), QStringLiteral("T_MB"), QStringLiteral("T_ZX")},
                                  SqliteDb::Schema::System);
    if (ok)
        return DbSoundness::Sound;
    if (why)
        *why = db.error();
    const SqliteDb::OpenFailure f = db.openFailure();
    return f == SqliteDb::OpenFailure::Damaged || f == SqliteDb::OpenFailure::NotOurs ? DbSoundness::Broken
                                                                                      : DbSoundness::Unknown;
}

DbSoundness LeftoverSoundness(const QString& path, QString* why)
{
    const auto unknown = [why](const QString& text) {
        if (why)
            *why = text;
        return DbSoundness::Unknown;
    };
    // Opening a file of an open database, even to copy it, would drop the
    // connection's locks.
    if (UseOfOpenDatabase(path) != OpenDatabaseUse::None)
        return unknown(QStringLiteral("本程序正在使用它"));
    const QString logs = DbFileCheck::logProblem(path);
    if (!logs.isEmpty())
        return unknown(logs);
    const std::pair<QStringList, SqliteDb::Schema> kinds[] = {
        {MeetTables(), SqliteDb::Schema::Meeting},
        {{QStringLiteral("T_YF"), QStringLiteral("T_MB"), QStringLiteral("T_ZX")}, SqliteDb::Schema::System}};
    QString broken;
    for (const auto& [tables, schema] : kinds) {
        // A file that changes while it is copied is copied again, as an opening does.
        DbVerdict v;
        for (int tries = 0; tries < 3; ++tries) {
            v = DbFileCheck::checkCopyWithLogs(path, tables, schema, nullptr, true);
            if (!v.changed)
                break;
        }
        if (v.ok())
            return DbSoundness::Sound;
        if (v.failure != SqliteDb::OpenFailure::Damaged && v.failure != SqliteDb::OpenFailure::NotOurs)
            return unknown(v.why);
        // What is wrong with it as a meeting file is said, unless it is none at all.
        if (broken.isEmpty() || !v.missingTable)
            broken = v.why;
    }
    if (why)
        *why = broken;
    return DbSoundness::Broken;
}

void CloseADOConn(const QString& reason)
{
    if (!gAdoConn)
        return;
    const bool moved = gAdoConn->hasMoved();
    const QString real = gAdoConn->realPath();
    const bool ok = gAdoConn->close();
    // Closed where it lies with nothing left beside it: no log of it can
    // remain for a file put there later.
    if (!moved && !real.isEmpty() && LogsBeside(real).isEmpty())
        ForgetOpenMeeting(real);
    const QString why = gAdoConn->error();
    SqliteDb::release(gAdoConn);
    Trace(QStringLiteral("CloseADOConn"), reason);
    if (!ok)
        MsgBox(reason + kNl + QStringLiteral("关闭数据库出错：") + kNl + why, vbInformation,
               QStringLiteral("CloseADOConn"));
}

namespace
{

constexpr int kCheckpointTries = 30;
constexpr int kCheckpointRetryMs = 1000;
bool gCheckpointDue = false;

void CheckpointTry(int left)
{
    if (!gAdoConn || !gAdoConn->isOpen() || gAdoConn->checkpoint()) {
        gCheckpointDue = false;
        return;
    }
    if (left <= 1) {
        gCheckpointDue = false;
        Trace(QStringLiteral("mdlDB_CheckpointMeeting"),
              QStringLiteral("会议文件的日志未能全部并入会议文件（另有程序在读取它）：") + gAdoConn->path());
        return;
    }
    QTimer::singleShot(kCheckpointRetryMs, [left] { CheckpointTry(left - 1); });
}

} // namespace

bool MeetingIsOpen() { return gAdoConn && gAdoConn->isOpen(); }

SqliteDb& MeetDb()
{
    if (gAdoConn)
        return *gAdoConn;
    // Never opened: what a statement on it says is all it keeps.
    static SqliteDb none;
    return none;
}

QString NoMeetingText(const QString& what)
{
    return QStringLiteral("没有打开任何会议文件，不能使用“%1”！请先新建或打开一个会议文件。").arg(what);
}

bool MeetingOpenElseTell(const QString& what)
{
    if (MeetingIsOpen())
        return true;
    const QString text = NoMeetingText(what);
    Trace(QStringLiteral("MeetingOpenElseTell"), text);
    MsgBox(text, vbInformation, QStringLiteral("提示"));
    return false;
}

QString MeetFileRefusal()
{
    return gAdoConn && gAdoConn->isOpen() ? gAdoConn->error() : QStringLiteral("数据库未打开");
}

bool MeetFileMoved() { return gAdoConn && gAdoConn->isOpen() && gAdoConn->hasMoved(); }

QString MeetNameTooLong(const QString& path)
{
    const QFileInfo fi(path);
    const int longest = LongestNameIn(fi.absolutePath());
    const int bytes = int(QFile::encodeName(fi.fileName()).size());
    // "-wal" and "-shm" are as long; a meeting file keeps no rollback journal.
    constexpr int kLog = 4;
    if (bytes + kLog <= longest)
        return QString();
    return QStringLiteral(
               "文件名 %1 太长：会议文件旁边要有以它的名字加“-wal”“-shm”命名的日志文件，"
               "而这个文件夹中的文件名最长 %2 字节，所以会议文件的文件名最长 %3 字节（这个是 %4 字节）。"
               "请用短一些的文件名。")
        .arg(QDir::toNativeSeparators(path))
        .arg(longest)
        .arg(longest - kLog)
        .arg(bytes);
}

QString MovedMeetingNameText(const QString& name)
{
    return QStringLiteral("%1 是已不在原处的会议文件原来的名字，那里还有本程序正在写入的日志文件，"
                          "或已是另一个文件。请先另存本程序打开着的内容，再使用这个名字。")
        .arg(QDir::toNativeSeparators(name));
}

namespace {

QString HoldingsText(const std::function<qint64(const QString&)>& count)
{
    const qint64 results = count(QStringLiteral("Select Count(*) From T_YA Where ya_state>0"));
    const qint64 answers = count(QStringLiteral("Select Count(*) From T_AJ"));
    const qint64 signIns = count(QStringLiteral("Select Count(*) From T_RY Where ry_signTime<>''"));
    if (results < 0 || answers < 0 || signIns < 0)
        return QString();
    return QStringLiteral("%1 项议案结果、%2 条记名表决、%3 人签到").arg(results).arg(answers).arg(signIns);
}

} // namespace

QString MeetingHoldings()
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return QString();
    return HoldingsText([](const QString& sql) -> qint64 {
        SqlStatement st = MeetDb().prepare(sql);
        return st.isValid() && st.next() ? st.int64(0) : -1;
    });
}

QString MeetingHoldingsIn(const QString& file)
{
    sqlite3* db = nullptr;
    const auto close = qScopeGuard([&db] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return QString();
    return HoldingsText([db](const QString& sql) -> qint64 {
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        qint64 n = -1;
        if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    });
}

void CheckpointMeetingSoon()
{
    if (gCheckpointDue)
        return;
    gCheckpointDue = true;
    QTimer::singleShot(0, [] { CheckpointTry(kCheckpointTries); });
}

bool OpenAdoRst(const QString& sql, const QVariantList& values)
{
    if (!ConnReady())
        return false;
    return OpenRecordset(MeetDb(), gAdoRst, glCntRecord, sql, values, QStringLiteral("mdlDB_OpenAdoRst"));
}

void CloseAdoRst()
{
    gAdoRst.clear();
}

int32_t AdoConnExecute(const QString& sql, const QVariantList& values)
{
    const int n = gAdoConn && gAdoConn->isOpen() ? MeetDb().execute(sql, values) : -1;
    if (n < 0) {
        const QString why = gAdoConn ? gAdoConn->error() : QStringLiteral("数据库未打开");
        // A cause the operator can act on is told in plain words; the number
        // and SQLite's text go to the log.
        if (gAdoConn && !gAdoConn->errorDetail().isEmpty()) {
            SetLastError(gAdoConn->errorCode(), why, QStringLiteral("mdlDB_AdoConnExecute"),
                         gAdoConn->errorDetail());
            ShowErr(QString(), QString());
            return -1;
        }
        MsgBox(why + kNl + QStringLiteral("SQL语句：") + sql, vbInformation,
               QStringLiteral("mdlDB_AdoConnExecute"));
        return -1;
    }
    return n;
}

bool RoomForOneMore(const LimitedTable& table)
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return true; // the write that follows reports the closed file
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select Count(*) From ") + QLatin1String(table.table));
    const qint64 rows = st.next() ? st.int64(0) : 0;
    st = SqlStatement();
    if (rows < kMaxMeetingRows)
        return true;
    MsgBox(QStringLiteral("会议中已") + TooManyRowsText(table, rows) + QStringLiteral("，不能再添加。"), vbInformation,
           QStringLiteral("提示"));
    return false;
}

QString SqlStr(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

namespace
{

using OrderRows = std::vector<std::pair<QVariant, QVariant>>;
enum class Plan { Fail, Done, Write };

// Reads gsSQL (row id, order value) inside one transaction, lets plan turn the
// rows into (row id, new value) pairs, writes them and commits.
bool ReorderRows(const QString& table, const QString& orderField, const QVariantList& values,
                 const QString& where, const std::function<Plan(const Recordset&, OrderRows&)>& plan)
{
    if (!ConnReady())
        return false;
    SqliteDb::Transaction tx(MeetDb());
    if (!tx.started()) {
        MsgBox(MeetDb().error(), vbInformation, where);
        return false;
    }
    if (!OpenAdoRst(gsSQL, values))
        return false;
    OrderRows rows;
    const Plan p = plan(gAdoRst, rows);
    CloseAdoRst();
    if (p != Plan::Write)
        return p == Plan::Done;
    if (!WriteOrder(table, orderField, rows, where))
        return false;
    if (!tx.commit()) {
        MsgBox(MeetDb().error(), vbInformation, where);
        return false;
    }
    return true;
}

} // namespace

bool ReSortNo(const QString& table, const QString& orderField, const QString& condition, int32_t startNo,
              const QVariantList& condValues)
{
    const QString where = QStringLiteral("mdlDB_ReSortNo");
    if (!NamesValid({table, orderField}, where))
        return false;
    gsSQL = QStringLiteral("Select rowid, ") + orderField + QStringLiteral(" From ") + table;
    if (!condition.isEmpty())
        gsSQL += QStringLiteral(" Where ") + condition;
    // rowid settles ties so equal order values keep their insertion order.
    gsSQL += QStringLiteral(" Order By ") + orderField + QStringLiteral(", rowid");
    return ReorderRows(table, orderField, condValues, where, [&](const Recordset& rst, OrderRows& rows) {
        for (int i = 0; i < rst.count(); ++i)
            rows.emplace_back(rst.rows[static_cast<size_t>(i)].value(0), QVariant(qlonglong(startNo) + i));
        return rows.empty() ? Plan::Done : Plan::Write;
    });
}

bool ChangeNo(const QString& table, const QString& orderField, const QString& keyField, int32_t id1,
              int32_t id2)
{
    const QString where = QStringLiteral("mdlDB_ChangeNo");
    if (!NamesValid({table, orderField, keyField}, where))
        return false;
    gsSQL = QStringLiteral("Select rowid, ") + orderField + QStringLiteral(" From ") + table +
            QStringLiteral(" Where ") + keyField + QStringLiteral(" In(?,?)");
    return ReorderRows(table, orderField, {id1, id2}, where, [](const Recordset& rst, OrderRows& rows) {
        if (rst.count() != 2)
            return Plan::Fail;
        const QVariant a = rst.rows[0].value(1), b = rst.rows[1].value(1);
        if (a == b)
            return Plan::Done;
        rows = {{rst.rows[0].value(0), b}, {rst.rows[1].value(0), a}};
        return Plan::Write;
    });
}

} // namespace vt
