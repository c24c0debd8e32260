// The checks of a database file before it is opened: the files beside it,
// the file a link names, the words a damaged file is refused with, and the
// copies a check leaves when it is killed.
#include "data/DbFileCheck.h"

#include "DataFixture.h"
#include "core/mdlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace vt::test
{
namespace
{

const QStringList kMeetTables{"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"};

QString CopyOf(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return to;
}

QString Template()
{
    return QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb");
}

// Reads the schema through a plain connection of the given file layer, as
// another program would: SQLite then applies the files beside the database.
bool ReadPlain(const QString& file, const char* vfs)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, vfs) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

// A meeting file whose seat map holds more seats than the program numbers (or
// that holds more delegates) is refused before anything of it is used (before
// its journal mode changes), by the opening and by the check of a file
// received from elsewhere (before it replaces one of ours), also when the
// map comes with the log beside the file; the opening leaves the files as
// they were. A map of as many seats as the program takes passes, and so does
// a broken one of as many cells: its own report comes when the map is loaded.
TEST(DbFileCheck, AMeetingOfMoreSeatsOrDelegatesThanTheProgramNumbersIsRefusedByEveryCheck)
{
    TempApp app;
    QTemporaryDir dir;
    QString why;
    const QString big = CopyOf(Template(), dir.filePath("big/m.QMF"));
    ASSERT_TRUE(FillSeatMap(big, 32768, &why)) << why.toStdString();
    QString bigMap;
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(big, SqliteDb::Mode::System));
        SqlStatement st = db.prepare(QStringLiteral("Select zx_par From T_ZX"));
        ASSERT_TRUE(st.next());
        bigMap = st.text(0);
    }
    const QString tooManySeats = QStringLiteral("会议文件中座位图有32768个座位，本系统最多可用32767个。");
    const struct {
        const char* name;
        std::function<bool(const QString&, QString*)> make;
        bool passes;
        QString refused;
    } cases[] = {
        {"32768 seats", [](const QString& f, QString* w) { return FillSeatMap(f, 32768, w); }, false, tooManySeats},
        {"32768 delegates", [](const QString& f, QString* w) { return FillDelegates(f, 32768, w); }, false,
         QStringLiteral("会议文件中有32768名代表，本系统最多可用32767名。")},
        {"32768 seats in the log beside the file",
         [&](const QString& f, QString* w) {
             return LeaveWriteAheadLog(f, {QStringLiteral("Insert Into T_ZX(zx_par) Values('") + bigMap + "')"}, w);
         },
         false, tooManySeats},
        {"32767 seats", [](const QString& f, QString* w) { return FillSeatMap(f, 32767, w); }, true, {}},
        {"32768 broken cells",
         [](const QString& f, QString* w) {
             return AddNumberedRows(
                 f, QStringLiteral("Insert Into T_ZX(zx_par) Values('2,16384,1' || replace(hex(zeroblob(?1)), '00', '/0'))"),
                 32768, 1, w);
         },
         true, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = CopyOf(Template(), dir.filePath(QStringLiteral("%1/m.QMF").arg(++n)));
        ASSERT_TRUE(c.make(file, &why)) << why.toStdString();
        const QStringList before = DatabaseFiles(file);
        {
            SqliteDb db;
            EXPECT_EQ(db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting), c.passes)
                << db.error().toStdString();
            if (!c.passes) {
                EXPECT_EQ(db.error(), c.refused);
                EXPECT_EQ(DatabaseFiles(file), before);
            }
        }
        // A received file is checked as it is, its log folded in.
        QString problem;
        EXPECT_EQ(DbFileCheck::checkForeignFile(file, kMeetTables, &problem, {}, {}, SqliteDb::Schema::Meeting),
                  c.passes)
            << problem.toStdString();
        if (!c.passes) {
            EXPECT_EQ(problem, c.refused);
        }
    }
}

// A rollback journal left beside a meeting file names another meeting file
// in another folder as its "super-journal": SQLite alone deletes that file
// when it rolls the journal back. The program refuses the file, naming the
// journal, the other file and what to do; and even a connection that skips
// the check rolls the journal back without deleting anything else.
TEST(DbFileCheck, AJournalNamingAnotherFileDeletesNothing)
{
    TempApp app;
    QTemporaryDir dir;
    const QString file = CopyOf(Template(), dir.filePath("收到的会议/m.QMF"));
    const QString other = CopyOf(Template(), dir.filePath("另一个会议/重要.QMF"));
    QString why;
    ASSERT_TRUE(LeaveSuperJournal(file, other, &why)) << why.toStdString();
    const QStringList before = DatabaseFiles(file) + DatabaseFiles(other);

    // The fixture is what it claims: plain SQLite deletes the other file.
    {
        const QString file2 = CopyOf(Template(), dir.filePath("试/m.QMF"));
        const QString other2 = CopyOf(Template(), dir.filePath("试/别处/重要.QMF"));
        ASSERT_TRUE(LeaveSuperJournal(file2, other2, &why));
        ASSERT_TRUE(ReadPlain(file2, "unix"));
        ASSERT_FALSE(QFile::exists(other2));
    }

    for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
        SqliteDb db;
        EXPECT_FALSE(db.open(file, mode, kMeetTables, SqliteDb::Schema::Meeting));
        EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::LogBeside);
        EXPECT_EQ(db.error(), QStringLiteral("文件旁的日志m.QMF-journal不是本系统写下的：它要数据库删除另一个文件") +
                                  other + QStringLiteral("。为保护那个文件，本程序不打开这个文件。请移走这个日志后再打开。"));
        EXPECT_EQ(DatabaseFiles(file) + DatabaseFiles(other), before);
    }
    QString problem;
    EXPECT_FALSE(IsMeetFile(file, &problem));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("文件") + file + QStringLiteral("无法打开：文件旁的日志")))
        << problem.toStdString();
    EXPECT_FALSE(DbFileCheck::checkForeignFile(file, kMeetTables, &problem, {}, {}, SqliteDb::Schema::Meeting));
    EXPECT_EQ(DatabaseFiles(file) + DatabaseFiles(other), before);

    // Every connection of the program goes through a file layer that opens
    // no super-journal: the journal is rolled back, nothing else is deleted.
    sqlite3* db = nullptr;
    ASSERT_EQ(DbFileCheck::openConnection(file, SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(DatabaseFiles(other), before.mid(4));
    EXPECT_TRUE(ReadPlain(file, nullptr));
}

// What a journal names is told as the operator can read it, however it is written.
TEST(DbFileCheck, TheNameAJournalGivesIsShownPlainly)
{
    QTemporaryDir dir;
    const QString file = CopyOf(Template(), dir.filePath("m.QMF"));
    struct Case {
        const char* name;
        QString named;
        QString shown;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("/x/y.QMF"), QStringLiteral("/x/y.QMF")},
        {"direction and control characters", QStringLiteral("/x/\u202Ey\u0007.QMF"), QStringLiteral("/x/y.QMF")},
        {"very long", QStringLiteral("/") + QString(2000, QLatin1Char('a')),
         QStringLiteral("/") + QString(511, QLatin1Char('a')) + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        ASSERT_TRUE(LeaveSuperJournal(file, c.named, &why)) << why.toStdString();
        EXPECT_EQ(DbFileCheck::superJournalOf(file + "-journal"), c.shown);
    }
    // A journal of our own, crashed midway, names nothing.
    QFile::remove(file + "-journal");
    QString why;
    QStringList rows;
    for (int i = 0; i < 120; ++i)
        rows << "Insert Into T_ZX(zx_par) Values('" + QString(400, 'z') + "')";
    ASSERT_TRUE(LeaveHotJournal(file, rows, &why)) << why.toStdString();
    EXPECT_EQ(DbFileCheck::superJournalOf(file + "-journal"), QString());
    SqliteDb db;
    EXPECT_TRUE(db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting))
        << db.error().toStdString();
}

// A file reached through a link, or through a linked folder, is checked as
// SQLite works on it: the file the link names with the logs beside that
// file. One that must be refused keeps its bytes and its log; a sound one
// opens with what its log holds.
TEST(DbFileCheck, ALinkIsFollowedToTheFileAndTheLogsBesideIt)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString target = CopyOf(Template(), app.root() + QStringLiteral("/别处/会议.QMF"));
    QDir().mkpath(app.root() + QStringLiteral("/这里"));
    const QString link = app.root() + QStringLiteral("/这里/链接.QMF");
    ASSERT_TRUE(QFile::link(target, link));
    const QString folderLink = app.root() + QStringLiteral("/文件夹链接");
    ASSERT_TRUE(QFile::link(app.root() + QStringLiteral("/别处"), folderLink));
    QString why;
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(target, SqliteDb::Mode::System));
        ASSERT_GE(db.execute("Create Trigger t_wipe After Update On T_YA Begin Delete From T_RY; End"), 0);
    }
    ASSERT_TRUE(LeaveWriteAheadLog(target, {"Update T_HY Set hy_name='改过'"}, &why)) << why.toStdString();
    const QStringList before = DatabaseFiles(target);
    for (const QString& path : {link, folderLink + QStringLiteral("/会议.QMF")}) {
        SCOPED_TRACE(path.toStdString());
        for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
            SqliteDb db;
            EXPECT_FALSE(db.open(path, mode, kMeetTables, SqliteDb::Schema::Meeting));
            EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged);
            EXPECT_EQ(DatabaseFiles(target), before);
        }
    }

    // Sound, with a result in its log: opened through the link, the result is there.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    CopyOf(Template(), target);
    ASSERT_TRUE(LeaveWriteAheadLog(target, {"Update T_HY Set hy_name='崩溃前'"}, &why)) << why.toStdString();
    SqliteDb db;
    ASSERT_TRUE(db.open(link, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting))
        << db.error().toStdString();
    EXPECT_EQ(db.path(), link);
    SqlStatement st = db.prepare("Select hy_name From T_HY");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("崩溃前"));
    // The logs of the open file are known as its own, whichever name they are asked by.
    EXPECT_EQ(UseOfOpenDatabase(target + "-wal"), OpenDatabaseUse::Other);
    EXPECT_TRUE(QDir(gSysPath.Temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// SQLite opens none of its files through a link: a log beside a file that is
// a link made it fail with no cause the operator could act on, or pass the
// journal by. The file is refused naming the link, and what the link names
// is left as it is, or not made.
TEST(DbFileCheck, ALogThatIsALinkIsRefusedNamingIt)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/m.QMF");
    const QString other = app.root() + QStringLiteral("/另一个/重要.QMF");
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(suffix) + (dangling ? ", to nothing" : ", to another file"));
            for (const char* s : {"", "-wal", "-journal", "-shm"}) {
                QFile::remove(file + QLatin1String(s));
                QFile::remove(other + QLatin1String(s));
            }
            CopyOf(Template(), file);
            {
                SqliteDb db; // in write-ahead-log mode from now on
                ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
            }
            if (!dangling)
                CopyOf(Template(), other);
            QDir().mkpath(QFileInfo(other).absolutePath());
            ASSERT_TRUE(QFile::link(other, file + QLatin1String(suffix)));
            const QStringList before = DatabaseFiles(other);
            for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
                SqliteDb db;
                EXPECT_FALSE(db.open(file, mode, kMeetTables, SqliteDb::Schema::Meeting));
                EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::LogBeside);
                EXPECT_EQ(db.error(),
                          QStringLiteral("文件旁的m.QMF%1是一个链接，不是普通文件，无法检查它。请移走它后再打开。")
                              .arg(QLatin1String(suffix)));
                EXPECT_EQ(DatabaseFiles(other), before);
            }
            QString why;
            EXPECT_FALSE(DbFileCheck::checkForeignFile(file, kMeetTables, &why, {}, {}, SqliteDb::Schema::Meeting));
            EXPECT_EQ(DatabaseFiles(other), before);
        }
    }
}

// A log SQLite cannot be left with is refused saying what it is and that it
// must be moved away; reached through a link, the log is named with its
// folder, which is not the folder the operator opened the file from.
TEST(DbFileCheck, ARefusedLogIsNamedWhereItLiesWithWhatToDo)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/别处/m.QMF");
    const QString link = app.root() + QStringLiteral("/这里/链接.QMF");
    QDir().mkpath(QFileInfo(link).absolutePath());
    struct Case {
        const char* name;
        const char* suffix;
        std::function<bool(const QString& log)> make;
        const char* what; // what the log is, as the box says it
    };
    const Case cases[] = {
        {"pipe", "-wal", [](const QString& log) { return MakePipe(log); }, "是一个管道（FIFO），不是普通文件，无法检查它。请移走它后再打开。"},
        {"folder", "-journal", [](const QString& log) { return QDir().mkpath(log); }, "是一个文件夹，不是普通文件，无法检查它。请移走它后再打开。"},
        {"link", "-wal", [&](const QString& log) { return QFile::link(file, log); }, "是一个链接，不是普通文件，无法检查它。请移走它后再打开。"},
        {"journal naming another file", "-journal",
         [&](const QString& log) { return LeaveSuperJournal(file, app.root() + QStringLiteral("/重要.QMF")) && QFileInfo(log).isFile(); },
         "不是本系统写下的：它要数据库删除另一个文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* s : {"", "-wal", "-journal", "-shm"}) {
            QDir(file + QLatin1String(s)).removeRecursively();
            QFile::remove(file + QLatin1String(s));
        }
        CopyOf(Template(), file);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(file, link));
        const QString log = file + QLatin1String(c.suffix);
        ASSERT_TRUE(c.make(log));
        const bool journal = QString::fromUtf8(c.what).startsWith(QStringLiteral("不是"));
        const QString what = (journal ? QStringLiteral("日志") : QString());
        for (const QString& opened : {file, link}) {
            SqliteDb db;
            EXPECT_FALSE(db.open(opened, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting));
            EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::LogBeside);
            const QString named = opened == file ? QStringLiteral("文件旁的") + what + QFileInfo(log).fileName()
                                                 : QStringLiteral("链接所指向的文件旁的") + what + log;
            EXPECT_TRUE(db.error().startsWith(named + QString::fromUtf8(c.what))) << db.error().toStdString();
            EXPECT_TRUE(db.error().contains(QStringLiteral("请移走"))) << db.error().toStdString();
        }
    }
}

// A damaged file is refused in the operator's words, naming what is damaged
// where it is known; SQLite's own lines are kept for the log.
TEST(DbFileCheck, DamageIsToldInChineseAndSqlitesLinesKeptForTheLog)
{
    QTemporaryDir dir;
    const auto filled = [&](const char* name) {
        const QString f = CopyOf(Template(), dir.filePath(QString::fromUtf8(name)));
        SqliteDb db;
        EXPECT_TRUE(db.open(f, SqliteDb::Mode::System));
        SqliteDb::Transaction tx(db);
        for (int i = 1; i <= 300; ++i) {
            db.execute("Insert Into T_RY(ry_no, ry_name) Values(?, ?)", {QString::number(i), QStringLiteral("代表%1").arg(i)});
            db.execute("Insert Into T_AJ(ya_id, ry_id, aj_key) Values(?, ?, '1')", {i % 7, i});
        }
        EXPECT_TRUE(tx.commit());
        return f;
    };
    struct Case {
        const char* file;
        const char* object; // whose root page is damaged
        QString why;
    };
    const Case cases[] = {
        {"delegates.QMF", "T_RY", QStringLiteral("数据库文件已损坏：数据表T_RY（代表）的数据有错误")},
        {"answers.QMF", "T_AJ_ya_id", QStringLiteral("数据库文件已损坏：数据表T_AJ（记名表决）的数据有错误")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString f = filled(c.file);
        ASSERT_TRUE(DamageTablePage(f, QString::fromUtf8(c.object)));
        SqliteDb db;
        EXPECT_FALSE(db.open(f, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting));
        EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged);
        EXPECT_EQ(db.error(), c.why);
        EXPECT_FALSE(db.errorDetail().isEmpty());
        // SQLite's lines name pages, cells, rows or indexes.
        EXPECT_TRUE(db.errorDetail().contains(QRegularExpression("page|row|index|entries", QRegularExpression::CaseInsensitiveOption)))
            << db.errorDetail().toStdString();
    }
}

// A log beside a file is taken as far as SQLite reads it: a log of a
// gibibyte whose tail is a hole (no bytes on disk) costs the check nothing,
// whatever the valid part before it holds. With files limited to 64 MiB,
// the check copied such a log whole and refused the file.
TEST(DbFileCheck, OnlyWhatSqliteReadsOfALogIsCopied)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/m.QMF");
    const auto grow = [](const QString& log) {
        QFile f(log);
        return f.open(QIODevice::ReadWrite) && f.resize(qint64(1) << 30);
    };
    struct Case {
        const char* name;
        std::function<bool(QString*)> make;
        QString name_; // hy_name opened
        int rows;      // delegates opened
    };
    QStringList rows;
    for (int i = 0; i < 60; ++i)
        rows << QStringLiteral("Insert Into T_RY(ry_no, ry_name, ry_resume) Values('%1', '新', '%2')").arg(i).arg(QString(400, 'r'));
    const std::vector<Case> cases = {
        {"a hole of 1 GiB",
         [&](QString*) {
             {
                 SqliteDb db; // in write-ahead-log mode from then on
                 if (!db.open(file, SqliteDb::Mode::Meeting))
                     return false;
             }
             return grow(file + "-wal");
         },
         QString(), 0},
        {"a commit, then a hole of 1 GiB",
         [&](QString* why) {
             return LeaveWriteAheadLog(file, {"Update T_HY Set hy_name='崩溃前'", rows[0]}, why) && grow(file + "-wal");
         },
         QStringLiteral("崩溃前"), 1},
        {"a journal written without syncs, then a hole of 1 GiB",
         [&](QString* why) {
             if (!LeaveHotJournal(file, rows, why))
                 return false;
             QFile j(file + "-journal");
             // The record count -1: every record to the end of the file.
             return j.open(QIODevice::ReadWrite) && j.seek(8) && j.write("\xff\xff\xff\xff", 4) == 4 &&
                    (j.close(), grow(file + "-journal"));
         },
         QString(), 0},
    };
    const QString shipped = [] {
        SqliteDb db;
        db.open(QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"), SqliteDb::Mode::System);
        SqlStatement st = db.prepare("Select hy_name From T_HY");
        return st.next() ? st.text(0) : QString();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        CopyOf(Template(), file);
        QString why;
        ASSERT_TRUE(c.make(&why)) << why.toStdString();
        SqliteDb db;
        {
            // Files of this process may not grow past 64 MiB while it opens.
            FileSizeLimit limit(64 << 20);
            ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting))
                << db.error().toStdString();
        }
        SqlStatement st = db.prepare("Select hy_name, (Select count(*) From T_RY) From T_HY");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), c.name_.isNull() ? shipped : c.name_);
        EXPECT_EQ(st.int64(1), c.rows);
        EXPECT_TRUE(QDir(gSysPath.Temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

// Puts another file under a database's name, and removes its log, the
// moment the check has read the log: as a program watching the folder can.
class Swapper
{
public:
    Swapper(const QString& file, const QString& impostor)
    {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(fd_, QFile::encodeName(QFileInfo(file).absolutePath()).constData(), IN_CLOSE_NOWRITE);
        const QByteArray log = QFile::encodeName(QFileInfo(file).fileName() + "-wal");
        const QByteArray to = QFile::encodeName(file), from = QFile::encodeName(impostor);
        thread_ = std::thread([this, log, to, from] {
            alignas(inotify_event) char buf[4096];
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    if (e->len && log == e->name) {
                        ::rename(from.constData(), to.constData());
                        ::unlink((to + "-wal").constData());
                        swapped_ = true;
                        return;
                    }
                    at += ssize_t(sizeof(inotify_event)) + e->len;
                }
            }
        });
    }
    ~Swapper()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    // Waits until it has swapped (or gives up after twenty seconds).
    bool swapped()
    {
        for (int i = 0; i < 4000 && !swapped_; ++i)
            QThread::msleep(5);
        return swapped_;
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false}, swapped_{false};
    std::thread thread_;
};

// A file checked on a copy (a log lies beside it) is opened only if the file
// SQLite then works on, and the log it applies, are the ones checked. A
// damaged file renamed over the checked one while its copy was checked is
// refused, or the checked file is what opens: never the other one.
TEST(DbFileCheck, AFileSwappedWhileItsCopyIsCheckedIsNeverTheOneOpened)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/m.QMF");
    const QString impostor = app.root() + QStringLiteral("/坏.QMF");
    QStringList rows;
    for (int i = 0; i < 400; ++i)
        rows << QStringLiteral("Insert Into T_RY(ry_no, ry_name, ry_resume) Values('%1', '代表', '%2')").arg(i).arg(QString(300, 'r'));
    int refused = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        CopyOf(Template(), file);
        CopyOf(Template(), impostor);
        QString why;
        ASSERT_TRUE(LeaveWriteAheadLog(impostor, rows, &why)) << why.toStdString();
        {
            SqliteDb fold;
            ASSERT_TRUE(fold.open(impostor, SqliteDb::Mode::System));
        }
        ASSERT_TRUE(DamageTablePage(impostor, QStringLiteral("T_RY")));
        ASSERT_TRUE(LeaveWriteAheadLog(file, QStringList{"Update T_HY Set hy_name='检查过的'"} + rows, &why));

        const SqliteDb::Mode mode = round % 2 ? SqliteDb::Mode::System : SqliteDb::Mode::Meeting;
        Swapper swapper(file, impostor);
        SqliteDb db;
        const bool opened = db.open(file, mode, kMeetTables, SqliteDb::Schema::Meeting);
        ASSERT_TRUE(swapper.swapped());
        if (!opened) {
            ++refused;
            continue;
        }
        SqlStatement st = db.prepare("Select hy_name From T_HY");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), QStringLiteral("检查过的"));
        st = db.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), QStringLiteral("ok"));
    }
    RecordProperty("refused", refused);
}

// Counts what is made in a folder from now on: the copies of a check are made
// in the Temp folder.
class MadeIn
{
public:
    explicit MadeIn(const QString& folder)
    {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE);
    }
    ~MadeIn() { ::close(fd_); }
    MadeIn(const MadeIn&) = delete;
    MadeIn& operator=(const MadeIn&) = delete;
    int count()
    {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0)
            for (ssize_t at = 0; at < n; ++made_)
                at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<const inotify_event*>(buf + at)->len;
        return made_;
    }

private:
    int fd_ = -1;
    int made_ = 0;
};

// Logs SQLite ignores, as crashes and other programs leave them beside a
// meeting file. Each makes them beside a sound file; hy_name is what the
// file then holds ("" for the shipped name).
struct IgnoredLog {
    const char* name;
    std::function<bool(const QString& file, QString* why)> make;
    const char* hy_name;
};

bool Grow(const QString& path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(size);
}

bool PlainSql(const QString& file, const char* sql, QString* why)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok && why)
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return ok;
}

const std::vector<IgnoredLog>& IgnoredLogs()
{
    static const std::vector<IgnoredLog> logs = {
        {"a write-ahead log of 1 GiB, all hole",
         [](const QString& file, QString*) {
             {
                 SqliteDb db; // in write-ahead-log mode from then on
                 if (!db.open(file, SqliteDb::Mode::Meeting))
                     return false;
             }
             return Grow(file + "-wal", qint64(1) << 30);
         },
         ""},
        {"a write-ahead log whose header a crash left half written",
         [](const QString& file, QString* why) {
             if (!LeaveWriteAheadLog(file, {"Update T_HY Set hy_name='未写完'"}, why))
                 return false;
             QFile wal(file + "-wal");
             return wal.open(QIODevice::ReadWrite) && wal.seek(24) && wal.write("\0\0\0\0", 4) == 4;
         },
         ""},
        {"a journal kept after its commit, its header zeroed",
         [](const QString& file, QString* why) {
             return PlainSql(file, "PRAGMA journal_mode=PERSIST; Update T_HY Set hy_name='提交过'", why) &&
                    QFileInfo(file + "-journal").size() > 0;
         },
         "提交过"},
        {"a journal cut to nothing after its commit",
         [](const QString& file, QString* why) {
             return PlainSql(file, "PRAGMA journal_mode=TRUNCATE; Update T_HY Set hy_name='提交过'", why) &&
                    QFileInfo::exists(file + "-journal");
         },
         "提交过"},
        {"the index of a log, alone", [](const QString& file, QString*) { return Grow(file + "-shm", 32768); }, ""},
    };
    return logs;
}

// A meeting file whose table of delegates has its root page damaged.
bool MakeDamaged(const QString& file)
{
    QString rows = QStringLiteral("Begin;");
    for (int i = 0; i < 40; ++i)
        rows += QStringLiteral("Insert Into T_RY(ry_no, ry_name, ry_resume) Values('%1', '代表', '%2');").arg(i).arg(QString(300, 'r'));
    return PlainSql(file, (rows + QStringLiteral("Commit;")).toUtf8().constData(), nullptr) &&
           DamageTablePage(file, QStringLiteral("T_RY"));
}

QString ShippedName()
{
    SqliteDb db;
    db.open(Template(), SqliteDb::Mode::System);
    SqlStatement st = db.prepare("Select hy_name From T_HY");
    return st.next() ? st.text(0) : QString();
}

// Logs SQLite takes nothing of are no reason to copy the file: it is opened
// and checked where it lies, as a file without them, and nothing is made in
// the Temp folder. A log it takes is (the opposite case); a damaged file
// beside an ignored log is refused and left as it was.
TEST(DbFileCheck, LogsSqliteIgnoresAreNoReasonForACopy)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/m.QMF");
    const QString shipped = ShippedName();
    const auto fresh = [&] {
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        CopyOf(Template(), file);
    };
    std::vector<IgnoredLog> cases = IgnoredLogs();
    cases.push_back({"a write-ahead log with a commit",
                     [](const QString& f, QString* why) {
                         return LeaveWriteAheadLog(f, {"Update T_HY Set hy_name='崩溃前'"}, why);
                     },
                     "崩溃前"});
    for (const IgnoredLog& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QString why;
        ASSERT_TRUE(c.make(file, &why)) << why.toStdString();
        const bool taken = &c == &cases.back();
        MadeIn made(gSysPath.Temp);
        SqliteDb db;
        ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting))
            << db.error().toStdString();
        EXPECT_EQ(made.count() > 0, taken);
        SqlStatement st = db.prepare("Select hy_name From T_HY");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.text(0), *c.hy_name ? QString::fromUtf8(c.hy_name) : shipped);
    }

    // Damaged, beside a log it ignores (a header never finished).
    fresh();
    ASSERT_TRUE(MakeDamaged(file));
    QString why;
    ASSERT_TRUE(IgnoredLogs()[1].make(file, &why)) << why.toStdString();
    const QStringList before = DatabaseFiles(file).mid(0, 3); // the file, its -wal and -journal
    MadeIn made(gSysPath.Temp);
    SqliteDb db;
    EXPECT_FALSE(db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting));
    EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged) << db.error().toStdString();
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(DatabaseFiles(file).mid(0, 3), before);
}

// Takes the lock SQLite takes first to read a file, from a description of
// the file of its own: a connection of this process then waits for it (its
// busy time) as it would for another program.
class ReadLock
{
public:
    explicit ReadLock(const QString& file) : fd_(::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC))
    {
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = 0x40000000; // the byte SQLite locks before it reads
        l.l_len = 1;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &l) == 0;
    }
    ~ReadLock() { release(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    bool held() const { return held_; }
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool held_ = false;
};

// A file checked where it lies (the logs beside it are ignored) is opened
// only if it is still the file under its name once checked: a damaged file
// renamed over it while it is checked is what is then checked, and refused.
TEST(DbFileCheck, AFileSwappedWhileItIsCheckedWhereItLiesIsNeverTheOneOpened)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/m.QMF");
    const QString impostor = app.root() + QStringLiteral("/坏.QMF");
    for (const IgnoredLog& c : {IgnoredLogs()[0], IgnoredLogs()[2]}) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        CopyOf(Template(), file);
        QString why;
        ASSERT_TRUE(c.make(file, &why)) << why.toStdString();
        CopyOf(Template(), impostor);
        ASSERT_TRUE(MakeDamaged(impostor));

        // The check waits to read the file; the damaged one takes its name
        // meanwhile, and then the check reads on.
        ReadLock lock(file);
        ASSERT_TRUE(lock.held());
        MadeIn made(gSysPath.Temp);
        std::thread swap([&] {
            QThread::msleep(300);
            ::rename(QFile::encodeName(impostor).constData(), QFile::encodeName(file).constData());
            lock.release();
        });
        SqliteDb db;
        const bool opened = db.open(file, SqliteDb::Mode::Meeting, kMeetTables, SqliteDb::Schema::Meeting);
        swap.join();
        EXPECT_FALSE(opened);
        EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged) << db.error().toStdString();
        EXPECT_EQ(made.count(), 0);
    }
}

// A check killed midway leaves its copy folder (the whole file and its log)
// in the Temp folder; they are removed, each said in the log, and nothing
// else is: not a folder of another name, nor one of that name that holds
// what no check puts there.
TEST(DbFileCheck, CopiesLeftByAKilledCheckAreRemoved)
{
    TempApp app; // the log
    QTemporaryDir dir;
    const QString temp = dir.filePath("Temp");
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside + "/keep");
    const QString keptFile = CopyOf(Template(), outside + "/keep/m.QMF");
    for (const char* name : {".vtcheck-a1B2c3", ".vtcheck-Zz9Yy8"}) {
        CopyOf(Template(), temp + "/" + name + "/check.db");
        CopyOf(Template(), temp + "/" + name + "/check.db-wal");
    }
    QDir().mkpath(temp + "/.vtcheck-empty0");
    QDir().mkpath(temp + "/vtcheck-other");
    CopyOf(Template(), temp + "/.vtcheck-mine/check.db");
    CopyOf(Template(), temp + "/.vtcheck-Ab12Cd/check.db");
    CopyOf(Template(), temp + "/.vtcheck-Ab12Cd/笔记.QMF");
    CopyOf(Template(), temp + "/picture.jpg");
    ASSERT_TRUE(QFile::link(outside, temp + "/.vtcheck-link00"));

    EXPECT_EQ(DbFileCheck::removeLeftoverCopies(temp), 3);

    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{".vtcheck-Ab12Cd", ".vtcheck-link00", ".vtcheck-mine", "picture.jpg", "vtcheck-other"}));
    EXPECT_TRUE(QFile::exists(temp + "/.vtcheck-Ab12Cd/笔记.QMF"));
    EXPECT_TRUE(QFile::exists(keptFile));
    const QString logged = LogText();
    for (const char* name : {".vtcheck-a1B2c3", ".vtcheck-Zz9Yy8", ".vtcheck-empty0"})
        EXPECT_TRUE(logged.contains(QStringLiteral("正在删除上次检查数据库时中断留下的 %1")
                                        .arg(QDir::toNativeSeparators(temp + "/" + name))))
            << name << "\n"
            << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("%1 中有检查数据库时不会留下的文件，予以保留")
                                    .arg(QDir::toNativeSeparators(temp + "/.vtcheck-Ab12Cd"))))
        << logged.toStdString();
}

} // namespace
} // namespace vt::test
