#include "core/mdlFile.h"
#include "data/DbFileCheck.h"
#include "data/SqliteDb.h"

#include "DataFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace vt::test
{
namespace
{

QString Scalar(SqliteDb& db, const QString& sql)
{
    SqlStatement st = db.prepare(sql);
    return st.next() ? st.text(0) : QStringLiteral("<none>");
}

QString CopyOfTemplate(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"), path));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

TEST(SqliteDb, MeetingFilesUseWalWithFullSyncAndSystemFilesStaySingle)
{
    QTemporaryDir dir;
    SqliteDb meeting;
    ASSERT_TRUE(meeting.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting))
        << meeting.error().toStdString();
    EXPECT_EQ(Scalar(meeting, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Scalar(meeting, "PRAGMA synchronous"), "2");

    SqliteDb sys;
    ASSERT_TRUE(sys.open(CopyOfTemplate(dir, "s.mdb"), SqliteDb::Mode::System));
    EXPECT_EQ(Scalar(sys, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(Scalar(sys, "PRAGMA synchronous"), "2");
}

TEST(SqliteDb, OpenNeverCreatesAndRejectsWhatIsNoDatabase)
{
    QTemporaryDir dir;
    SqliteDb db;
    const QString missing = dir.filePath("missing.QMF");
    EXPECT_FALSE(db.open(missing, SqliteDb::Mode::Meeting));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(db.isOpen());

    const QString junk = dir.filePath("junk.QMF");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(db.open(junk, SqliteDb::Mode::Meeting));
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.error().isEmpty());
}

// The defined size comes from the declared VARCHAR(n); keys, numbers and
// list texts have none. The delegate number is limited by ry_no, not by its key.
TEST(SqliteDb, FieldSizeFromDeclaredType)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    const struct {
        const char* table;
        const char* field;
        int size;
    } cases[] = {
        {"T_RY", "ry_no", 20},    {"T_RY", "RY_NAME", 50}, {"t_hy", "hy_name", 100},
        {"T_TY", "ty_name", 100}, {"T_RY", "ry_id", -1},   {"T_YA", "ya_par", -1},
        {"T_RY", "ry_seat", -1},  {"T_RY", "no_such", -1}, {"T_NONE", "ry_no", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.fieldSize(c.table, c.field), c.size) << c.table << "." << c.field;
}

TEST(SqliteDb, TransactionRollsBackUnlessCommitted)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    {
        SqliteDb::Transaction tx(db);
        ASSERT_TRUE(tx.started());
        EXPECT_EQ(db.execute("Insert Into T_RY(ry_name) Values(?)", {QStringLiteral("张三")}), 1);
    }
    EXPECT_EQ(Scalar(db, "Select count(*) From T_RY"), "0");
    {
        SqliteDb::Transaction tx(db);
        EXPECT_EQ(db.execute("Insert Into T_RY(ry_name) Values(?)", {QStringLiteral("李四")}), 1);
        const int64_t id = db.lastInsertId();
        EXPECT_GT(id, 0);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(Scalar(db, "Select ry_name From T_RY"), QStringLiteral("李四"));
    EXPECT_EQ(db.execute("Update T_RY Set ry_seat=?", {3}), 1);
    EXPECT_EQ(db.changes(), 1);
}

TEST(SqliteDb, InnerTransactionIsAStepOfTheOuter)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    auto insert = [&](const char* name) {
        return db.execute("Insert Into T_RY(ry_name) Values(?)", {QString::fromUtf8(name)});
    };
    {
        SqliteDb::Transaction outer(db);
        ASSERT_TRUE(outer.started());
        EXPECT_EQ(insert("甲"), 1);
        {
            SqliteDb::Transaction kept(db);
            ASSERT_TRUE(kept.started());
            EXPECT_EQ(insert("乙"), 1);
            EXPECT_TRUE(kept.commit());
        }
        {
            SqliteDb::Transaction dropped(db);
            EXPECT_EQ(insert("丙"), 1);
        }
        EXPECT_EQ(Scalar(db, "Select group_concat(ry_name) From T_RY"), QStringLiteral("甲,乙"));
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(Scalar(db, "Select group_concat(ry_name) From T_RY"), QStringLiteral("甲,乙"));
    {
        // The outer roll-back undoes a committed inner step too.
        SqliteDb::Transaction outer(db);
        {
            SqliteDb::Transaction inner(db);
            EXPECT_EQ(insert("丁"), 1);
            EXPECT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(Scalar(db, "Select count(*) From T_RY"), "2");
}

// A transaction ended from outside (the program's end run inside one of its
// stores, in its commit): the roll-back takes every step of it, a store made
// after it commits on its own, and the code that began it, when it comes
// back, commits nothing and rolls back nothing of what came after. Released
// meanwhile, the connection stays (closed) until that code is done with it.
TEST(SqliteDb, ATransactionEndedFromOutsideCommitsNothingWhenItsCodeComesBack)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "m.QMF");
    auto db = std::make_unique<SqliteDb>();
    ASSERT_TRUE(db->open(file, SqliteDb::Mode::Meeting));
    SqliteDb& conn = *db;
    const auto insert = [&](const char* name) {
        return conn.execute("Insert Into T_RY(ry_name) Values(?)", {QString::fromUtf8(name)});
    };
    const auto names = [&] {
        SqliteDb fresh;
        EXPECT_TRUE(fresh.open(file, SqliteDb::Mode::Meeting));
        return Scalar(fresh, "Select group_concat(ry_name) From (Select ry_name From T_RY Order By ry_name)");
    };
    {
        SqliteDb::Transaction outer(conn);
        ASSERT_TRUE(outer.started());
        EXPECT_EQ(insert("甲"), 1);
        SqliteDb::Transaction inner(conn);
        EXPECT_EQ(insert("乙"), 1);
        // The end, inside the inner step's commit.
        ASSERT_TRUE(conn.endOpenTransaction());
        EXPECT_FALSE(conn.inTransaction());
        {
            SqliteDb::Transaction own(conn);
            ASSERT_TRUE(own.started());
            EXPECT_EQ(insert("丙"), 1);
            EXPECT_TRUE(own.commit());
        }
        EXPECT_EQ(names(), QStringLiteral("丙"));
        // A later transaction of someone else's is not the one they began.
        SqliteDb::Transaction later(conn);
        ASSERT_TRUE(later.started());
        EXPECT_EQ(insert("丁"), 1);
        EXPECT_FALSE(inner.commit());
        EXPECT_FALSE(outer.commit());
        EXPECT_TRUE(later.commit());
        // The end closes it, while the code that began the transaction has not come back yet.
        SqliteDb::release(db);
        EXPECT_FALSE(db);
        EXPECT_FALSE(conn.isOpen());
        EXPECT_FALSE(outer.commit());
        EXPECT_EQ(conn.execute("Select 1"), -1);
    }
    EXPECT_EQ(names(), QStringLiteral("丁,丙"));
    // Nothing open: nothing to end.
    SqliteDb other;
    ASSERT_TRUE(other.open(file, SqliteDb::Mode::Meeting));
    EXPECT_TRUE(other.endOpenTransaction());
    std::unique_ptr<SqliteDb> none;
    SqliteDb::release(none);
}

// What a store ended from outside held, for the end's line in the log: a
// store that says how is stored again in a transaction of its own (once,
// whatever it holds inside it), one the end's own steps store is named by
// its words, and any other is named with every write it had made, values
// included, but those of a step it had rolled back itself.
TEST(SqliteDb, AStoreEndedFromOutsideIsStoredAgainOrNamedWithItsWrites)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "m.QMF");
    auto db = std::make_unique<SqliteDb>();
    ASSERT_TRUE(db->open(file, SqliteDb::Mode::Meeting));
    SqliteDb& conn = *db;
    const auto insert = [&](const QString& name) {
        return conn.execute("Insert Into T_RY(ry_name, ry_ic) Values(?, ?)", {name, 7});
    };
    const auto names = [&] { return Scalar(conn, "Select group_concat(ry_name, ',') From T_RY"); };
    // A store committed before holds nothing now.
    {
        SqliteDb::Transaction done(conn);
        EXPECT_EQ(insert(QStringLiteral("早")), 1);
        ASSERT_TRUE(done.commit());
    }
    {
        SqliteDb::Transaction outer(conn);
        EXPECT_EQ(insert(QStringLiteral("甲")), 1);
        {
            SqliteDb::Transaction step(conn);
            EXPECT_EQ(insert(QStringLiteral("乙")), 1);
        }
        EXPECT_EQ(insert(QStringLiteral("O'丙")), 1);
        ASSERT_TRUE(conn.endOpenTransaction());
        const SqliteDb::CutStore cut = conn.storeCutAgain();
        EXPECT_TRUE(cut.cut);
        EXPECT_TRUE(cut.what.isEmpty());
        EXPECT_FALSE(cut.storedAgain);
        EXPECT_EQ(cut.writes, (QStringList{QStringLiteral("Insert Into T_RY(ry_name, ry_ic) Values('甲', 7)"),
                                           QStringLiteral("Insert Into T_RY(ry_name, ry_ic) Values('O''丙', 7)")}));
    }
    EXPECT_EQ(names(), QStringLiteral("早"));
    int again = 0;
    {
        const SqliteDb::Holding holding(
            conn, [] { return QStringLiteral("丁的签到"); },
            [&] {
                ++again;
                // The store made again, with a Holding of its own inside it.
                const SqliteDb::Holding inner(conn, [] { return QStringLiteral("内"); }, [&] { return ++again > 0; });
                SqliteDb::Transaction tx(conn);
                return insert(QStringLiteral("丁")) == 1 && tx.commit();
            });
        SqliteDb::Transaction store(conn);
        EXPECT_EQ(insert(QStringLiteral("丁")), 1);
        ASSERT_TRUE(conn.endOpenTransaction());
        const SqliteDb::CutStore cut = conn.storeCutAgain();
        EXPECT_EQ(cut.what, QStringLiteral("丁的签到"));
        EXPECT_TRUE(cut.storedAgain);
        EXPECT_TRUE(holding.storedAgain());
        EXPECT_FALSE(store.commit());
        // Nothing ended since: nothing to store again.
        EXPECT_FALSE(conn.storeCutAgain().cut);
    }
    EXPECT_EQ(again, 1);
    EXPECT_EQ(names(), QStringLiteral("早,丁"));
    {
        const SqliteDb::Holding holding(conn, [] { return QStringLiteral("议案的表决结果"); },
                                        SqliteDb::Holding::ByTheEnd{});
        SqliteDb::Transaction store(conn);
        EXPECT_EQ(insert(QStringLiteral("戊")), 1);
        ASSERT_TRUE(conn.endOpenTransaction());
        const SqliteDb::CutStore cut = conn.storeCutAgain();
        EXPECT_EQ(cut.what, QStringLiteral("议案的表决结果"));
        EXPECT_TRUE(cut.byTheEnd);
        EXPECT_FALSE(cut.storedAgain);
        // Released meanwhile, the connection stays until the Holding goes.
        SqliteDb::release(db);
        EXPECT_FALSE(conn.isOpen());
    }
}

// Each write a store cut into had made is named with the values it had when
// it was made, as SQLite writes them into the SQL: a statement reset and
// bound again row by row (its text buffer used again, after a long value
// too), nulls, reals, whole numbers, texts with quotes, byte arrays (also
// bytes the value does not own), a long write cut short; statements gone
// before the end asks; a step rolled back drops its writes, and a statement
// first used inside it is named after it.
TEST(SqliteDb, AStoreEndedFromOutsideNamesEachWriteWithTheValuesItWasMadeWith)
{
    QTemporaryDir dir;
    SqliteDb conn;
    ASSERT_TRUE(conn.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    const QString insert = QStringLiteral("Insert Into T_RY(ry_name, ry_seat, ry_resume) Values(?, ?, ?)");
    SqlStatement st = conn.prepare(insert);
    const auto row = [&](QStringView name, int64_t seat, QStringView resume) {
        return st.bindText(1, name) && st.bindInt(2, seat) && st.bindText(3, resume) && st.exec() && st.reset();
    };
    const auto named = [&](const QString& name, int64_t seat, const QString& resume) {
        QString r = resume;
        return QStringLiteral("Insert Into T_RY(ry_name, ry_seat, ry_resume) Values('%1', %2, '%3')")
            .arg(QString(name).replace(u'\'', QStringLiteral("''")))
            .arg(seat)
            .arg(r.replace(u'\'', QStringLiteral("''")));
    };
    const auto cut = [](const QString& text) {
        return text.size() > 1000 ? text.left(1000) + QStringLiteral("…（共%1字）").arg(text.size()) : text;
    };
    // Used in a store committed before: nothing of it is named.
    {
        SqliteDb::Transaction done(conn);
        ASSERT_TRUE(row(u"早", 1, u"") && done.commit());
    }
    QStringList expected;
    SqliteDb::Transaction store(conn);
    ASSERT_TRUE(store.started());
    for (int i = 1; i <= 300; ++i) {
        const QString name = (i % 7 == 0 ? QStringLiteral("O'名") : QStringLiteral("名")) + QString::number(i);
        const QString resume = i % 2 ? QStringLiteral("简历") + QString(i % 50, u'长') : QString();
        ASSERT_TRUE(row(name, i, resume)) << st.error().toStdString();
        expected << named(name, i, resume);
    }
    const QString longResume = QString(600, u'述') + QStringLiteral("'") + QString(600, u'x');
    ASSERT_TRUE(row(u"长", -5, longResume));
    expected << cut(named(QStringLiteral("长"), -5, longResume));
    ASSERT_TRUE(row(u"短", 0, u"a"));
    expected << named(QStringLiteral("短"), 0, QStringLiteral("a"));
    EXPECT_EQ(conn.execute("Update T_HY Set hy_passrate=?, hy_memo=?, hy_manproper=?, hy_countpass=?",
                           {1.0, QVariant(), true, 1.0 / 3}),
              1);
    expected << QStringLiteral(
        "Update T_HY Set hy_passrate=1.0, hy_memo=NULL, hy_manproper=1, hy_countpass=0.333333333333333");
    EXPECT_EQ(conn.execute("Update T_RY Set ry_photo=? Where ry_id=?", {QByteArray("\0\1\xff'", 4), 2}), 1);
    expected << QStringLiteral("Update T_RY Set ry_photo=x'0001ff27' Where ry_id=2");
    // Bytes the value does not own are written as they were when bound.
    char raw[] = "\x01\x02";
    {
        SqlStatement photo = conn.prepare(QStringLiteral("Update T_RY Set ry_photo=? Where ry_id=?"));
        ASSERT_TRUE(photo.bindAll({QByteArray::fromRawData(raw, 2), 5}));
        raw[0] = '\x7f';
        ASSERT_TRUE(photo.exec());
    }
    expected << QStringLiteral("Update T_RY Set ry_photo=x'0102' Where ry_id=5");
    EXPECT_EQ(Scalar(conn, "Select hex(ry_photo) From T_RY Where ry_id=5").toStdString(), "0102");
    const QByteArray picture(2000, '\x5a');
    EXPECT_EQ(conn.execute("Update T_RY Set ry_photo=? Where ry_id=?", {picture, 3}), 1);
    expected << cut(QStringLiteral("Update T_RY Set ry_photo=x'") + QString::fromLatin1(picture.toHex()) +
                    QStringLiteral("' Where ry_id=3"));
    {
        SqlStatement seat = conn.prepare(QStringLiteral("Update T_RY Set ry_seat=? Where ry_name=?"));
        {
            SqliteDb::Transaction step(conn);
            ASSERT_TRUE(seat.bindInt(1, 9) && seat.bindText(2, u"名1") && seat.exec() && seat.reset());
            ASSERT_TRUE(row(u"撤", 7, QString(500, u'撤')));
            EXPECT_EQ(conn.execute(QStringLiteral("Delete From T_RY Where ry_id=?"), {4}), 1);
        }
        ASSERT_TRUE(seat.bindInt(1, 8) && seat.bindText(2, u"名2") && seat.exec());
        expected << QStringLiteral("Update T_RY Set ry_seat=8 Where ry_name='名2'");
        ASSERT_TRUE(row(u"后", 301, u"b"));
        expected << named(QStringLiteral("后"), 301, QStringLiteral("b"));
    }
    EXPECT_EQ(conn.execute(QStringLiteral("Delete From T_RY Where ry_name=? And ry_seat=?"),
                           {QStringLiteral("它's"), 12345678901LL}),
              0);
    expected << QStringLiteral("Delete From T_RY Where ry_name='它''s' And ry_seat=12345678901");
    ASSERT_TRUE(conn.endOpenTransaction());
    const SqliteDb::CutStore cutStore = conn.storeCutAgain();
    ASSERT_EQ(cutStore.writes.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cutStore.writes[i].toStdString(), expected[i].toStdString()) << i;
    EXPECT_FALSE(store.commit());
}

TEST(SqliteDb, FailedStatementsAreFailures)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    EXPECT_EQ(db.execute("Update T_RY Set no_such=1"), -1);
    EXPECT_EQ(db.execute("Insert Into T_RY(ry_name) Values(?)", {}), -1); // a value is missing
    EXPECT_EQ(db.execute("Insert Into T_RY(ry_name) Values(?)", {1, 2}), -1);
    SqlStatement st = db.prepare("Select * From T_NONE");
    EXPECT_FALSE(st.isValid());
    EXPECT_FALSE(st.next());
    EXPECT_FALSE(st.error().isEmpty());
}

// Save-as copies an open meeting file (with its write-ahead log) into a
// self-contained file, replacing whatever stood there.
TEST(SqliteDb, BackupCopiesOpenDatabaseAndReplacesTarget)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    ASSERT_EQ(db.execute("Insert Into T_YA(ya_no, ya_name) Values(1, ?)", {QStringLiteral("预算报告")}), 1);

    const QString target = dir.filePath("副本.QMF");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a database");
    old.close();

    ASSERT_TRUE(db.backupTo(target)) << db.error().toStdString();
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    SqliteDb copy;
    ASSERT_TRUE(copy.open(target, SqliteDb::Mode::Meeting));
    EXPECT_EQ(Scalar(copy, "Select ya_name From T_YA"), QStringLiteral("预算报告"));

    EXPECT_FALSE(db.backupTo(dir.filePath("no/such/folder/x.QMF")));
    EXPECT_TRUE(db.isOpen());
}

// A copy under a new name is renamed in only while nothing is under that
// name, nor a log beside it: a file or a log that came there stays as it was
// and the copy is refused, naming the file, with nothing of it left behind;
// a free name takes it, and the file written is the one named.
TEST(SqliteDb, ABackupToANewNameNeverReplacesAnything)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    ASSERT_EQ(db.execute("Insert Into T_YA(ya_no, ya_name) Values(1, ?)", {QStringLiteral("预算报告")}), 1);
    const auto leftovers = [&dir] {
        return QDir(dir.path()).entryList({QStringLiteral("*.vtsave*")}, QDir::Files | QDir::Hidden);
    };
    for (const char* there : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(there);
        const QString target = dir.filePath(QStringLiteral("副本%1.QMF").arg(QString::fromLatin1(there)));
        const QString theirs = target + QLatin1String(there);
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("someone else's") > 0);
        f.close();
        const FileIdentity before = IdentityOf(theirs);

        FileIdentity written;
        EXPECT_FALSE(db.backupTo(target, SqliteDb::Into::New, &written));

        EXPECT_TRUE(db.error().contains(QDir::toNativeSeparators(target))) << db.error().toStdString();
        EXPECT_TRUE(IdentityOf(theirs).sameFile(before));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("someone else's"));
        f.close();
        EXPECT_EQ(QFileInfo::exists(target), !*there);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    const QString target = dir.filePath(QStringLiteral("新副本.QMF"));
    FileIdentity written;
    ASSERT_TRUE(db.backupTo(target, SqliteDb::Into::New, &written)) << db.error().toStdString();
    EXPECT_TRUE(IdentityOf(target).sameFile(written));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    SqliteDb copy;
    ASSERT_TRUE(copy.open(target, SqliteDb::Mode::Meeting));
    EXPECT_EQ(Scalar(copy, "Select ya_name From T_YA"), QStringLiteral("预算报告"));
}

// A copy of a file another program holds locked against readers gives up
// after the usual wait instead of holding the caller for good, and says why;
// once the lock is gone it is made.
TEST(SqliteDb, BackupOfAFileHeldByAnotherProgramGivesUpAfterTheWait)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("SysDB.mdb");
    ASSERT_TRUE(QFile::copy(CopyOfTemplate(dir, "m.QMF"), file));
    SqliteDb db;
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::System));
    SqliteDb other;
    ASSERT_TRUE(other.open(file, SqliteDb::Mode::System));
    ASSERT_GE(other.execute("BEGIN EXCLUSIVE"), 0);
    ASSERT_GE(other.execute("Insert Into T_YA(ya_no, ya_name) Values(1, 'x')"), 0);
    const QString target = dir.filePath("copy.mdb");
    EXPECT_FALSE(db.backupTo(target));
    EXPECT_EQ(db.errorCode() & 0xff, SQLITE_BUSY) << db.error().toStdString();
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(other.commit());
    EXPECT_TRUE(db.backupTo(target)) << db.error().toStdString();
}

// A meeting file with 64 bytes of its delegates' page overwritten still reads
// as a database with every table; the quick check refuses it before anything
// is written to it.
TEST(SqliteDb, DamagedFileIsRefusedUntouched)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "损坏.QMF");
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
        for (int i = 1; i <= 40; ++i)
            ASSERT_EQ(db.execute("Insert Into T_RY(ry_no, ry_name) Values(?, ?)",
                                 {QString::number(i), QStringLiteral("代表%1").arg(i)}),
                      1);
    }
    ASSERT_TRUE(DamageTablePage(file, "T_RY"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
        SqliteDb db;
        EXPECT_FALSE(db.open(file, mode, {"T_HY", "T_RY"}));
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.error().startsWith(QStringLiteral("数据库文件已损坏"))) << db.error().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(file + "-wal"));
}

// A save builds its copy under a marked name of its own and touches nothing
// else in the folder. What a save killed midway left goes at start-up, each
// file said in the log: files under the program's mark and their logs, but
// not those another program still holds (a save of its own in progress).
// The unmarked names earlier versions gave their partial files stay, and the
// log says so; so does anything else.
TEST(SqliteDb, OnlyMarkedPartialsOfKilledSavesGoEachSaid)
{
    TempApp app; // the log
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    const QString target = dir.filePath("副本.QMF");
    const QString a = SaveLeftoverName(target, "a1B2c3", 8);
    const QString b = SaveLeftoverName(dir.filePath("新会议.QMF"), "Zz9Yy8", 8);
    const QString held = SaveLeftoverName(dir.filePath("另一程序.QMF"), "Hh0Hh0", 8);
    const QStringList stale = {a, a + "-journal", b, b + "-wal", b + "-shm"};
    const QStringList earlier = {".副本.QMF.vtpart", ".副本.QMF.vtpart-journal", ".新会议.QMF.a1B2c3.vtpart",
                                 ".新会议.QMF.a1B2c3.vtpart-wal"};
    const QStringList kept = {".bashrc.backup", "notes.tmp", "副本.QMF.tmp",  ".vtpart",         "x.vtpart",
                              ".a.vtpart.old",  ".a.vtpart\n", "x.vtsave", ".x.vtsave", ".a.b.vtsave.old"};
    for (const QString& name : stale + earlier + kept + QStringList{held}) {
        QFile f(QFileInfo(name).isAbsolute() ? name : dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left behind");
    }
    // Another program holds the file its save is building (SQLite's lock bytes).
    QProcess other;
    other.start(QStringLiteral("python3"),
                {QStringLiteral("-c"), QStringLiteral("import fcntl, sys\n"
                                                      "f = open(sys.argv[1], 'r+b')\n"
                                                      "fcntl.lockf(f, fcntl.LOCK_SH, 1, 0x40000001)\n"
                                                      "print('held', flush=True)\n"
                                                      "sys.stdin.read()\n"),
                 held});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += other.readAllStandardOutput();
        return said.contains("held") || other.state() == QProcess::NotRunning;
    }, 20000));
    ASSERT_TRUE(said.contains("held")) << other.readAllStandardError().toStdString();
    // Beside the open meeting's own logs, which come and go with it.
    const auto files = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        names.removeAll(QStringLiteral("m.QMF-wal"));
        names.removeAll(QStringLiteral("m.QMF-shm"));
        return names.join(QLatin1Char('|'));
    };
    QStringList before = files().split(QLatin1Char('|'));

    // A save takes nothing of anyone's and leaves nothing of its own.
    ASSERT_TRUE(db.backupTo(target)) << db.error().toStdString();
    before << QStringLiteral("副本.QMF");
    before.sort();
    EXPECT_EQ(files(), before.join(QLatin1Char('|')));

    EXPECT_EQ(SqliteDb::removeStalePartials(dir.path()), int(stale.size()));
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    for (const QString& name : earlier + kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(held));
    const QString logged = LogText();
    const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    for (const QString& name : stale)
        EXPECT_TRUE(logged.contains(
            QStringLiteral("正在删除 %1 中上次保存 %2 时中断留下的 %3")
                .arg(folder, name.startsWith(a) ? "副本.QMF" : "新会议.QMF", QFileInfo(name).fileName())))
            << name.toStdString() << "\n"
            << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("%1 中的 %2 是本程序保存 另一程序.QMF 时所用的临时文件，正被使用，予以保留")
                                    .arg(folder, QFileInfo(held).fileName())))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("%1 中的 %2 像是本程序的旧版本保存会议文件时中断留下的未完成副本，"
                                               "但没有本程序的标记，无法确认，予以保留")
                                    .arg(folder, QStringList(earlier).join(QStringLiteral("、")))))
        << logged.toStdString();
    // Nothing else is spoken of.
    for (const char* name : {".bashrc.backup", "notes.tmp", "副本.QMF.tmp", "x.vtpart", ".a.vtpart.old", "x.vtsave",
                             ".a.b.vtsave.old"})
        EXPECT_FALSE(logged.contains(QString::fromUtf8(name))) << name;

    // Once the other program lets go of it, it is a leftover like any other.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(20000));
    EXPECT_EQ(SqliteDb::removeStalePartials(dir.path()), 1);
    EXPECT_FALSE(QFile::exists(held));
}

// A save writes under every name the folder takes with the write-ahead log
// beside it, as the meeting's own connection needs.
TEST(SqliteDb, ASaveTakesEveryNameTheFolderTakesWithItsLog)
{
    QTemporaryDir dir;
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    const int longest = LongestNameIn(dir.path());
    for (const int bytes : {longest - 20, longest - 8, longest - 5, longest - 4}) {
        SCOPED_TRACE(bytes);
        QString name;
        while (int(QFile::encodeName(name + QStringLiteral("会.QMF")).size()) <= bytes)
            name += QStringLiteral("会");
        while (int(QFile::encodeName(name + QStringLiteral(".QMF")).size()) < bytes)
            name += QLatin1Char('a');
        name += QStringLiteral(".QMF");
        const QString target = dir.filePath(name);
        ASSERT_TRUE(db.backupTo(target)) << db.error().toStdString();
        SqliteDb copy;
        EXPECT_TRUE(copy.open(target, SqliteDb::Mode::Meeting)) << copy.error().toStdString();
        EXPECT_EQ(Scalar(copy, "Select count(*) From T_HY"), Scalar(db, "Select count(*) From T_HY"));
        copy.close();
        QFile::remove(target);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"m.QMF", "m.QMF-shm", "m.QMF-wal"}));
}

// A save killed after its copy was complete (at the end of the copy, at the
// rename, or while it waited for another program to let go of the target)
// leaves a whole database under its marked name; with the file it copied
// gone, that copy holds the meeting alone. The next sweep keeps every such
// copy that opens as a sound meeting file or system database, with its
// write-ahead log, as "<stem>.保留-<time>.<ext>" beside the file it belongs
// to, and says so; a name too long for that is cut short. The check leaves
// the copy and its log as they were. A partial or broken one goes as before.
TEST(SqliteDb, AWholeCopyAKilledSaveLeftIsKeptAsideNeverRemoved)
{
    TempApp app; // the log, and the Temp folder the checks copy into
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    SqliteDb db;
    ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
    ASSERT_EQ(db.execute(QStringLiteral("Update T_HY Set hy_name='救援'")), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_RY(ry_name) Values(?)"),
                             {QStringLiteral("代表%1").arg(i)}),
                  1);
    const QString delegates = Scalar(db, QStringLiteral("Select count(*) From T_RY"));
    // A whole copy as the save made it, under the name it had before its rename.
    const QString scratch = d + QStringLiteral("scratch/");
    ASSERT_TRUE(QDir().mkpath(scratch));
    const auto wholeCopy = [&](const QString& leftover) {
        ASSERT_TRUE(db.backupTo(scratch + QStringLiteral("copy.QMF"))) << db.error().toStdString();
        ASSERT_TRUE(QFile::rename(scratch + QStringLiteral("copy.QMF"), leftover));
    };
    QString longName;
    while (QFile::encodeName(longName + QStringLiteral("会.QMF")).size() <= 251)
        longName += QStringLiteral("会");
    while (QFile::encodeName(longName + QStringLiteral(".QMF")).size() < 251)
        longName += QLatin1Char('a');
    longName += QStringLiteral(".QMF");
    const QString rescue = SaveLeftoverName(d + QStringLiteral("救援副本.QMF"), QStringLiteral("qiRjY0"), 8);
    const QString longOne = SaveLeftoverName(d + longName, QStringLiteral("Ab12Cd"), 8);
    const QString withLog = SaveLeftoverName(d + QStringLiteral("带日志.QMF"), QStringLiteral("Wa1Log"), 8);
    const QString system = SaveLeftoverName(d + QStringLiteral("SysDB.mdb"), QStringLiteral("Sy5tem"), 8);
    const QString half = SaveLeftoverName(d + QStringLiteral("一半.QMF"), QStringLiteral("Ha1f00"), 8);
    const QString damaged = SaveLeftoverName(d + QStringLiteral("损坏.QMF"), QStringLiteral("Da4age"), 8);
    wholeCopy(rescue);
    wholeCopy(longOne);
    wholeCopy(damaged);
    ASSERT_TRUE(DamageTablePage(damaged, QStringLiteral("T_RY")));
    {
        // Half a copy: the first pages only.
        QFile whole(rescue), part(half);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
        part.write(whole.read(whole.size() / 2));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/SysDB.mdb"), system));
    {
        // A copy whose last rows are in its write-ahead log only.
        SqliteDb other;
        ASSERT_TRUE(other.open(CopyOfTemplate(dir, "w.QMF"), SqliteDb::Mode::Meeting));
        ASSERT_TRUE(other.checkpoint());
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(other.execute(QStringLiteral("Insert Into T_RY(ry_name) Values('日志中')")), 1);
        ASSERT_TRUE(QFile::copy(d + QStringLiteral("w.QMF"), withLog));
        ASSERT_TRUE(QFile::copy(d + QStringLiteral("w.QMF-wal"), withLog + QStringLiteral("-wal")));
    }
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray withLogBytes = bytes(withLog), withLogWal = bytes(withLog + QStringLiteral("-wal"));
    ASSERT_FALSE(withLogWal.isEmpty());

    EXPECT_EQ(SqliteDb::removeStalePartials(dir.path()), 2);

    EXPECT_FALSE(QFileInfo::exists(half));
    EXPECT_FALSE(QFileInfo::exists(damaged));
    const QString logged = LogText();
    struct Kept {
        QString leftover, pattern;
        SqliteDb::Mode mode;
        const char* sql;
        QString want;
    };
    const Kept kept[] = {
        {rescue, QStringLiteral("救援副本.保留-??????????????.QMF"), SqliteDb::Mode::Meeting,
         "Select count(*) || hy_name From T_RY, T_HY", delegates + QStringLiteral("救援")},
        {longOne, QStringLiteral("*….保留-??????????????"), SqliteDb::Mode::Meeting,
         "Select count(*) From T_RY", delegates},
        {withLog, QStringLiteral("带日志.保留-??????????????.QMF"), SqliteDb::Mode::Meeting,
         "Select count(*) From T_RY Where ry_name='日志中'", QStringLiteral("30")},
        {system, QStringLiteral("SysDB.保留-??????????????.mdb"), SqliteDb::Mode::System,
         "Select count(*) From sqlite_master Where name='T_YF'", QStringLiteral("1")},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.pattern.toStdString());
        EXPECT_FALSE(QFileInfo::exists(k.leftover));
        const QStringList found = QDir(dir.path()).entryList({k.pattern}, QDir::Files);
        ASSERT_EQ(found.size(), 1)
            << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        EXPECT_LE(QFile::encodeName(found[0] + QStringLiteral("-journal")).size(), LongestNameIn(dir.path()));
        EXPECT_TRUE(logged.contains(
            QStringLiteral("时中断留下的 %1 是完好的数据库，可能存有别处没有的内容，未删除，已另存为 %2")
                .arg(QFileInfo(k.leftover).fileName(), found[0])))
            << logged.toStdString();
        if (k.leftover == withLog) {
            // Kept with its log, as it was: the check changed neither.
            EXPECT_EQ(bytes(d + found[0]), withLogBytes);
            EXPECT_EQ(bytes(d + found[0] + QStringLiteral("-wal")), withLogWal);
            EXPECT_FALSE(QFileInfo::exists(d + found[0] + QStringLiteral("-shm")));
        }
        if (k.leftover == system) {
            EXPECT_EQ(bytes(d + found[0]), bytes(QStringLiteral(VT_BUILD_SYSRES "/SysData/SysDB.mdb")));
        }
        SqliteDb copy;
        ASSERT_TRUE(copy.open(d + found[0], k.mode)) << copy.error().toStdString();
        EXPECT_EQ(Scalar(copy, QString::fromUtf8(k.sql)), k.want);
    }
    // Nothing of them is left to a second sweep.
    EXPECT_EQ(SqliteDb::removeStalePartials(dir.path()), 0);
}

// The clean-ups of marked leftovers (a save's partial file, a file check's
// copy folder, a whole-file write's temporary file) pass over a database the
// program has open under such a name, with its logs, and say so; the
// leftovers beside it still go.
TEST(SqliteDb, CleanUpsOfLeftoversPassOverAnOpenDatabase)
{
    TempApp app; // the log
    QTemporaryDir dir;
    const QString check = dir.filePath(QStringLiteral(".vtcheck-Ab12Cd"));
    const QString otherCheck = dir.filePath(QStringLiteral(".vtcheck-Zz99Yy"));
    ASSERT_TRUE(QDir().mkpath(check) && QDir().mkpath(otherCheck));
    ASSERT_TRUE(QFile::copy(CopyOfTemplate(dir, "c.db"), check + QStringLiteral("/check.db")));
    ASSERT_TRUE(QFile::copy(dir.filePath("c.db"), otherCheck + QStringLiteral("/check.db")));
    const QString partial = dir.filePath(QStringLiteral(".会议.QMF.Pq34Rs.vtsave"));
    const QString saving = dir.filePath(QStringLiteral(".会议.QMF.Ab12Cd.vtsave"));
    ASSERT_TRUE(QFile::rename(CopyOfTemplate(dir, "p.db"), partial));
    ASSERT_TRUE(QFile::rename(CopyOfTemplate(dir, "s.db"), saving));
    const QString stalePartial = dir.filePath(QStringLiteral(".旧.QMF.Xy56Zw.vtsave"));
    const QString staleSaving = dir.filePath(QStringLiteral(".会议.QMF.Zz99Yy.vtsave"));
    for (const QString& f : {stalePartial, staleSaving}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("left behind") > 0);
    }
    SqliteDb a, b, c;
    ASSERT_TRUE(a.open(check + QStringLiteral("/check.db"), SqliteDb::Mode::Meeting))
        << a.error().toStdString();
    ASSERT_TRUE(b.open(partial, SqliteDb::Mode::Meeting)) << b.error().toStdString();
    ASSERT_TRUE(c.open(saving, SqliteDb::Mode::Meeting)) << c.error().toStdString();
    for (SqliteDb* db : {&a, &b, &c})
        ASSERT_EQ(db->execute(QStringLiteral("Insert Into T_HY(hy_name) Values('open')")), 1);

    EXPECT_EQ(DbFileCheck::removeLeftoverCopies(dir.path()), 1);
    // Both marked leftovers go with the folder's sweep; the save's own finds none left.
    EXPECT_EQ(SqliteDb::removeStalePartials(dir.path()), 2);
    EXPECT_EQ(RemoveSaveLeftovers({dir.filePath(QStringLiteral("会议.QMF"))}), 0);

    EXPECT_FALSE(QFileInfo::exists(otherCheck));
    EXPECT_FALSE(QFileInfo::exists(stalePartial));
    EXPECT_FALSE(QFileInfo::exists(staleSaving));
    for (const QString& f : {check + QStringLiteral("/check.db"), partial, saving}) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(QFileInfo::exists(f));
        EXPECT_TRUE(QFileInfo::exists(f + QStringLiteral("-wal")));
    }
    for (SqliteDb* db : {&a, &b, &c}) {
        EXPECT_FALSE(db->hasMoved());
        EXPECT_EQ(Scalar(*db, QStringLiteral("Select Count(*) From T_HY Where hy_name='open'")), "1");
    }
    const QString logged = LogText();
    for (const QString& f : {check, partial, saving})
        EXPECT_TRUE(logged.contains(QDir::toNativeSeparators(f) + QStringLiteral(" 未删除：")))
            << logged.toStdString();
}

// A table or column name is put into SQL only when the whole text is one.
TEST(SqliteDb, IdentifiersAreWholeNames)
{
    for (const char* yes : {"T_RY", "ry_name", "_x1"})
        EXPECT_TRUE(SqliteDb::isIdentifier(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"T_RY\n", "T_RY\r\n", "1x", "T_RY;", "", "a b"})
        EXPECT_FALSE(SqliteDb::isIdentifier(QString::fromUtf8(no))) << no;
}

} // namespace
} // namespace vt::test

namespace vt::test
{
namespace
{

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Objects a hostile file could carry: each would run or be read as ours later.
TEST(SqliteDb, ObjectsOutsideTheProgramsSchemaMakeAFileDamaged)
{
    struct Case {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"trigger", "Create Trigger t_wipe After Update On T_YA Begin Delete From T_RY; End"},
        {"view", "Create View T_SHOW As Select * From T_RY"},
        {"unknown table", "Create Table T_EXTRA(a)"},
        {"unknown index", "Create Index T_RY_name On T_RY(ry_name)"},
        {"virtual table", "Create Virtual Table T_FTS Using fts5(a)"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = CopyOfTemplate(dir, QString::fromLatin1(c.name) + ".QMF");
        {
            SqliteDb plain;
            ASSERT_TRUE(plain.open(file, SqliteDb::Mode::System));
            ASSERT_EQ(plain.execute("Insert Into T_RY(ry_name) Values('张三')"), 1);
            if (plain.execute(c.sql) < 0) {
                ASSERT_STREQ(c.name, "virtual table") << plain.error().toStdString();
                continue; // SQLite built without that module
            }
        }
        const QByteArray before = FileBytes(file);
        for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
            SqliteDb db;
            EXPECT_FALSE(db.open(file, mode, {"T_HY", "T_RY"}, SqliteDb::Schema::Meeting));
            EXPECT_FALSE(db.isOpen());
            EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged);
            EXPECT_TRUE(db.error().startsWith(QStringLiteral("数据库文件已损坏"))) << db.error().toStdString();
        }
        QString why;
        EXPECT_FALSE(DbFileCheck::checkForeignFile(file, {"T_RY"}, &why, {}, {}, SqliteDb::Schema::Meeting));
        EXPECT_TRUE(why.startsWith(QStringLiteral("数据库文件已损坏"))) << why.toStdString();
        EXPECT_EQ(FileBytes(file), before);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
    }
    // The shipped files hold exactly their own schema, whatever rows they have.
    SqliteDb meeting, system;
    EXPECT_TRUE(meeting.open(CopyOfTemplate(dir, "ok.QMF"), SqliteDb::Mode::Meeting, {}, SqliteDb::Schema::Meeting))
        << meeting.error().toStdString();
    const QString sys = dir.filePath("SysDB.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/SysDB.mdb"), sys));
    QFile::setPermissions(sys, QFile::permissions(sys) | QFileDevice::WriteOwner);
    EXPECT_TRUE(system.open(sys, SqliteDb::Mode::System, {}, SqliteDb::Schema::System)) << system.error().toStdString();
    // A meeting file is not a system database.
    SqliteDb wrong;
    EXPECT_FALSE(wrong.open(dir.filePath("ok.QMF"), SqliteDb::Mode::System, {}, SqliteDb::Schema::System));
}

// Each change, made to a copy of its kind's shipped file, makes the file
// refused as damaged by every way in (opened in either mode, checked as a
// foreign file), before anything is written to it; `why` judges each message.
struct DamageKind {
    const char* name;
    QString from;
    SqliteDb::Schema schema;
    QStringList tables;
    const std::vector<SchemaChange>& changes;
};
void ExpectEachChangeRefusedAsDamaged(const QTemporaryDir& dir, const char* prefix,
                                      std::initializer_list<DamageKind> kinds,
                                      const std::function<bool(const QString&)>& why)
{
    int n = 0;
    for (const DamageKind& k : kinds) {
        for (const SchemaChange& c : k.changes) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            const QString file = dir.filePath(QStringLiteral("%1%2.db").arg(QLatin1String(prefix)).arg(++n));
            ASSERT_TRUE(QFile::copy(k.from, file));
            QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
            QString reason;
            ASSERT_TRUE(ChangeSchema(file, c, &reason)) << reason.toStdString();
            const QByteArray before = FileBytes(file);
            for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
                SqliteDb db;
                EXPECT_FALSE(db.open(file, mode, k.tables, k.schema));
                EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::Damaged);
                EXPECT_TRUE(db.error().startsWith(QStringLiteral("数据库文件已损坏：")) && why(db.error()))
                    << db.error().toStdString();
            }
            EXPECT_FALSE(DbFileCheck::checkForeignFile(file, k.tables, &reason, {}, {}, k.schema));
            EXPECT_TRUE(reason.startsWith(QStringLiteral("数据库文件已损坏：")) && why(reason))
                << reason.toStdString();
            EXPECT_EQ(FileBytes(file), before);
            for (const char* beside : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(QFile::exists(file + beside)) << beside;
        }
    }
}

// A table, a column or an index redefined under its own name, or a virtual
// table dressed as one of ours: the file reads and passes SQLite's checks, and
// is refused all the same before anything is written to it.
TEST(SqliteDb, ObjectsDefinedOtherwiseThanOursMakeAFileDamaged)
{
    QTemporaryDir dir;
    // Refused for its definitions, not for damage SQLite would find.
    ExpectEachChangeRefusedAsDamaged(
        dir, "f",
        {{"meeting file",
          QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"),
          SqliteDb::Schema::Meeting,
          {"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"},
          MeetingSchemaChanges()},
         {"system database",
          QStringLiteral(VT_BUILD_SYSRES "/SysData/SysDB.mdb"),
          SqliteDb::Schema::System,
          {"T_YF", "T_MB", "T_ZX"},
          SystemSchemaChanges()}},
        [](const QString& why) {
            return why.contains(QStringLiteral("的定义与本系统的不同")) || why.contains(QStringLiteral("（虚拟表T_ZX）"));
        });
}

// The same definitions in other spelling (case, quotes, comments, spacing) are ours.
TEST(SqliteDb, OurDefinitionsInOtherSpellingAreAccepted)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "spelled.QMF");
    const SchemaChange respelled = {
        "respelled",
        {"Update sqlite_master Set sql=replace(replace(sql, 'CREATE TABLE T_AJ (', "
         "'create   table [t_aj] /* answers */ ('), 'aj_key  TEXT', '\"AJ_KEY\" text') Where name='T_AJ'",
         "Update sqlite_master Set sql='CREATE INDEX \"T_AJ_ya_id\" -- by item\n ON `T_AJ`( ya_id )' "
         "Where name='T_AJ_ya_id'"}};
    QString why;
    ASSERT_TRUE(ChangeSchema(file, respelled, &why)) << why.toStdString();
    SqliteDb db;
    EXPECT_TRUE(db.open(file, SqliteDb::Mode::Meeting, {"T_AJ"}, SqliteDb::Schema::Meeting))
        << db.error().toStdString();
}

TEST(SqliteDb, EveryConnectionDistrustsTheFilesSchema)
{
    QTemporaryDir dir;
    for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
        SqliteDb db;
        ASSERT_TRUE(db.open(CopyOfTemplate(dir, mode == SqliteDb::Mode::Meeting ? "m.QMF" : "s.QMF"), mode));
        EXPECT_EQ(Scalar(db, "PRAGMA trusted_schema"), "0");
    }
}

// What went wrong decides the operator's message: a file of ours that is
// damaged, a file that is not ours, one that cannot be written, a folder.
TEST(SqliteDb, OpenFailuresAreToldApartInChinese)
{
    QTemporaryDir dir;
    auto copy = [&](const char* name) {
        const QString f = CopyOfTemplate(dir, name);
        SqliteDb db;
        EXPECT_TRUE(db.open(f, SqliteDb::Mode::System));
        SqliteDb::Transaction tx(db);
        for (int i = 0; i < 200; ++i)
            db.execute("Insert Into T_RY(ry_name, ry_no) Values(?, ?)", {QStringLiteral("代表%1").arg(i), i});
        EXPECT_TRUE(tx.commit());
        return f;
    };
    auto writeBytes = [](const QString& f, const QByteArray& b) {
        QFile out(f);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(b) == b.size();
    };
    const QString empty = dir.filePath("empty.QMF");
    ASSERT_TRUE(writeBytes(empty, {}));
    const QString half = copy("half.QMF");
    ASSERT_TRUE(writeBytes(half, FileBytes(half).left(int(QFileInfo(half).size() / 2))));
    const QString changed = copy("changed.QMF");
    ASSERT_TRUE(DamageTablePage(changed, "T_RY", 8));
    const QString junk = dir.filePath("junk.QMF");
    ASSERT_TRUE(writeBytes(junk, QByteArray(4096, 'x')));
    const QString other = dir.filePath("other.QMF");
    {
        ASSERT_TRUE(writeBytes(other, {}));
        SqliteDb db;
        ASSERT_TRUE(db.open(other, SqliteDb::Mode::System));
        db.execute("Create Table T_X(a)");
    }
    const QString folder = dir.filePath("folder.QMF");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QString file;
        SqliteDb::OpenFailure failure;
        const char* start;
    };
    const Case cases[] = {
        {empty, SqliteDb::OpenFailure::Damaged, "数据库文件已损坏"},
        {half, SqliteDb::OpenFailure::Damaged, "数据库文件已损坏"},
        {changed, SqliteDb::OpenFailure::Damaged, "数据库文件已损坏"},
        {junk, SqliteDb::OpenFailure::NotOurs, "数据库文件已损坏或不是数据库文件"},
        {other, SqliteDb::OpenFailure::NotOurs, "缺少数据表"},
        {folder, SqliteDb::OpenFailure::Folder, "这是一个文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        SqliteDb db;
        EXPECT_FALSE(db.open(c.file, SqliteDb::Mode::Meeting, {"T_HY", "T_RY"}, SqliteDb::Schema::Meeting));
        EXPECT_EQ(db.openFailure(), c.failure);
        EXPECT_TRUE(db.error().startsWith(QString::fromUtf8(c.start))) << db.error().toStdString();
    }

    const QString locked = CopyOfTemplate(dir, "locked.QMF");
    UnwritableFile guard(locked);
    if (!guard.ok())
        GTEST_SKIP() << "this file system lets the file be written";
    SqliteDb db;
    EXPECT_FALSE(db.open(locked, SqliteDb::Mode::Meeting, {"T_HY"}, SqliteDb::Schema::Meeting));
    EXPECT_EQ(db.openFailure(), SqliteDb::OpenFailure::ReadOnly);
    EXPECT_TRUE(db.error().startsWith(QStringLiteral("文件是只读的，不能写入"))) << db.error().toStdString();
}

// A meeting file with a write-ahead log is checked on a copy in the Temp
// folder first. When that folder's disk takes the copy but not the log
// folded into it (here: a file size limit between the two), the opening
// says that the Temp folder could not take the check, in the program's
// words: the file is not called damaged, and SQLite's English words for a
// full disk reach neither the operator nor the log. The file and its log
// stay as they were.
TEST(SqliteDb, ACheckTheTempFolderCannotHoldIsSaidAsSuch)
{
    TempApp app;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("会议.QMF"));
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(CopyOfTemplate(dir, "m.QMF"), SqliteDb::Mode::Meeting));
        ASSERT_TRUE(db.checkpoint());
        // Another connection reading keeps the checkpoint after the commit
        // from folding the rows into the file: the log holds them.
        SqliteDb reader;
        ASSERT_TRUE(reader.open(dir.filePath(QStringLiteral("m.QMF")), SqliteDb::Mode::System));
        ASSERT_GE(reader.execute(QStringLiteral("BEGIN")), 0);
        ASSERT_FALSE(Scalar(reader, QStringLiteral("Select count(*) From T_RY")).isEmpty());
        SqliteDb::Transaction rows(db);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_RY(ry_name) Values(?)"),
                                 {QString(40, QChar(0x4E00 + i))}),
                      1);
        ASSERT_TRUE(rows.commit());
        // Copied by another process: a descriptor closed here would drop the connections' locks.
        ASSERT_TRUE(CopyAsAKillLeaves(dir.filePath(QStringLiteral("m.QMF")), file));
        ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
        reader.rollback();
    }
    const auto bytes = [](const QString& f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray before = bytes(file), log = bytes(file + QStringLiteral("-wal"));
    // The size the file takes with its log folded in: m.QMF, closed, is that file.
    const qint64 folded = QFileInfo(dir.filePath(QStringLiteral("m.QMF"))).size();
    const qint64 limit = std::max<qint64>({before.size(), log.size(), 32768});
    ASSERT_GT(folded, limit);
    SqliteDb db;
    {
        FileSizeLimit full(rlim_t(limit + 0));
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(
            db.open(file, SqliteDb::Mode::Meeting, {QStringLiteral("T_HY")}, SqliteDb::Schema::Meeting));
    }
    EXPECT_NE(db.openFailure(), SqliteDb::OpenFailure::Damaged);
    EXPECT_TRUE(db.error().startsWith(QStringLiteral("文件旁有未写完的日志，无法先在临时文件夹")))
        << db.error().toStdString();
    for (const QString& text : {db.error(), db.errorDetail()})
        EXPECT_FALSE(text.contains(QStringLiteral("disk is full")) || text.contains(QStringLiteral("已损坏")))
            << text.toStdString();
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(bytes(file + QStringLiteral("-wal")), log);
    // With room it opens, with every row of its log.
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting)) << db.error().toStdString();
    EXPECT_EQ(Scalar(db, QStringLiteral("Select count(*) From T_RY Where length(ry_name)=40")),
              QStringLiteral("200"));
}

const char* const kOwnDiskEnv = "VT_OWN_DISK_DIR";
const char* const kOwnDiskCaseEnv = "VT_OWN_DISK_CASE";

// What the child (SqliteDbChild.OnADiskOfItsOwn) wrote, run in a mount
// namespace of its own where it mounts a small disk for `which`; "" when no
// such namespace can be made here.
QString OnADiskOfItsOwn(const QString& which, const QString& disk)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        return QString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOwnDiskEnv), disk);
    env.insert(QString::fromLatin1(kOwnDiskCaseEnv), which);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=SqliteDbChild.OnADiskOfItsOwn")});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    return out;
}

// A meeting file on a disk mounted read-only is refused for that disk: the
// texts say that the disk of its folder cannot be written, not that the
// file has the read-only attribute, which it has not.
TEST(SqliteDb, AFileOnADiskMountedReadOnlyIsSaidToBeThere)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString out = OnADiskOfItsOwn(QStringLiteral("readonly"), disk);
    if (out.isEmpty())
        GTEST_SKIP() << "no mount namespace can be made here";
    const QString file = disk + QStringLiteral("/会议.QMF");
    for (const QString& line :
         {QStringLiteral(
              "OPEN %1 "
              "文件所在文件夹的磁盘不能写入（以只读方式挂载）。请把文件复制到可以写入的磁盘后再打开。")
              .arg(int(SqliteDb::OpenFailure::ReadOnly)),
          QStringLiteral("PROBLEM 文件%1所在文件夹的磁盘不能写入（以只读方式挂载），无法作为会议文件打开。 "
                         "请把它复制到可以写入的磁盘再打开。")
              .arg(file)})
        EXPECT_TRUE(out.contains(line)) << line.toStdString() << "\n" << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("只读属性"))) << out.toStdString();
}

// A write into a system database whose file was renamed away is refused by
// SQLite as read-only: the words say the file is gone from its place, not
// that it has the read-only attribute.
TEST(SqliteDb, AWriteIntoAFileGoneFromItsPlaceSaysSo)
{
    QTemporaryDir dir;
    SqliteDb sys;
    const QString file = CopyOfTemplate(dir, "SysDB.mdb");
    ASSERT_TRUE(sys.open(file, SqliteDb::Mode::System));
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".改名")));
    EXPECT_LT(sys.execute("Insert Into T_YA(ya_no, ya_name) Values(1, 'x')"), 0);
    EXPECT_EQ(sys.errorCode(), SQLITE_READONLY_DBMOVED);
    EXPECT_TRUE(sys.error().startsWith(QStringLiteral("文件已不在原处"))) << sys.error().toStdString();
    EXPECT_FALSE(sys.error().contains(QStringLiteral("只读属性"))) << sys.error().toStdString();
}

// A write that a full disk refuses is told in the program's words, and the
// words kept for the log are the program's too ("磁盘空间不足"), not
// SQLite's English ones.
TEST(SqliteDb, AFullDiskIsSaidInTheProgramsWordsAlsoInTheLog)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString out = OnADiskOfItsOwn(QStringLiteral("full"), disk);
    if (out.isEmpty())
        GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_TRUE(out.contains(QStringLiteral("WRITE 磁盘已满，数据无法写入。")) &&
                out.contains(QStringLiteral("|磁盘空间不足\n")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("disk is full"))) << out.toStdString();
}

TEST(SqliteDbChild, OnADiskOfItsOwn)
{
    const QString disk = qEnvironmentVariable(kOwnDiskEnv);
    if (disk.isEmpty())
        GTEST_SKIP() << "runs in a child process of its own mount namespace";
    const QByteArray at = QFile::encodeName(disk);
    ASSERT_EQ(::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
    const QString file = disk + QStringLiteral("/会议.QMF");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb"), file));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner));
    if (qEnvironmentVariable(kOwnDiskCaseEnv) == QLatin1String("full")) {
        // With a rollback journal, as the system database keeps it.
        SqliteDb db;
        ASSERT_TRUE(db.open(file, SqliteDb::Mode::System)) << db.error().toStdString();
        QFile fill(disk + QStringLiteral("/fill"));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        EXPECT_LT(db.execute(QStringLiteral("Insert Into T_RY(ry_name) Values(?)"),
                             {QString(200000, QLatin1Char('x'))}),
                  0);
        std::cout << "WRITE " << db.error().toStdString() << '|' << db.errorDetail().toStdString()
                  << std::endl;
        return;
    }
    ASSERT_EQ(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
    SqliteDb db;
    EXPECT_FALSE(db.open(file, SqliteDb::Mode::Meeting, {"T_HY"}, SqliteDb::Schema::Meeting));
    QString problem;
    EXPECT_FALSE(IsMeetFile(file, &problem));
    std::cout << "OPEN " << int(db.openFailure()) << ' ' << db.error().toStdString() << "\nPROBLEM "
              << problem.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() << std::endl;
}

} // namespace
} // namespace vt::test

namespace vt::test
{
namespace
{

// What the checks leave in the program's Temp folder.
QStringList TempLeftovers()
{
    return QDir(gSysPath.Temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Files that must be refused keep their bytes and the files beside them,
// whichever way they are opened: SQLite would apply a log beside a file (and
// remove it) at the first read, so what the log makes of the file is checked
// on a copy, which is gone afterwards; a pipe or a device is never opened.
TEST(SqliteDb, RefusedFilesKeepTheirBytesAndTheFilesBesideThem)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    struct Kind {
        const char* name;
        QString from;
        SqliteDb::Schema schema;
        QStringList tables;
        const std::vector<RefusedFile>& files;
    };
    const Kind kinds[] = {
        {"meeting file", gSysPath.MeetVoteTemplate, SqliteDb::Schema::Meeting,
         {"T_HY", "T_RY", "T_YA", "T_AJ", "T_TY", "T_ZX"}, RefusedMeetingFiles()},
        {"system database", gSysPath.SysDB, SqliteDb::Schema::System, {"T_YF", "T_MB", "T_ZX"},
         RefusedSystemDatabases()},
    };
    int n = 0;
    for (const Kind& k : kinds) {
        std::vector<RefusedFile> files = k.files;
        // A pipe where the journal should be would hold SQLite at its first read.
        files.push_back({"pipe beside it as its journal", "文件旁的",
                         [](const QString& p, QString* why) { return MakePipe(p + "-journal", why); }, true});
        for (const RefusedFile& r : files) {
            SCOPED_TRACE(std::string(k.name) + ": " + r.name);
            const QString file = app.root() + QStringLiteral("/f%1.db").arg(++n);
            ASSERT_TRUE(QFile::copy(k.from, file));
            QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
            QString why;
            ASSERT_TRUE(r.make(file, &why)) << why.toStdString();
            const QStringList before = RefusedFileState(file);
            const bool special = QFileInfo(file).exists() && !QFileInfo(file).isFile();
            for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
                SqliteDb db;
                EXPECT_FALSE(db.open(file, mode, k.tables, k.schema));
                EXPECT_FALSE(db.isOpen());
                EXPECT_EQ(db.openFailure(), special   ? SqliteDb::OpenFailure::NotAFile
                                            : r.byLog ? SqliteDb::OpenFailure::LogBeside
                                                      : SqliteDb::OpenFailure::Damaged);
                EXPECT_TRUE(db.error().startsWith(special   ? QStringLiteral("这") + QString::fromUtf8(r.why)
                                                  : r.byLog ? QStringLiteral("文件旁的")
                                                            : QStringLiteral("数据库文件已损坏：")))
                    << db.error().toStdString();
                EXPECT_EQ(RefusedFileState(file), before);
            }
            // A file received from the other machine is checked with the logs beside it too.
            if (r.byLog) {
                QString reason;
                EXPECT_FALSE(DbFileCheck::checkForeignFile(file, k.tables, &reason, {}, {}, k.schema));
                EXPECT_TRUE(reason.startsWith(QStringLiteral("文件旁的"))) << reason.toStdString();
                EXPECT_EQ(RefusedFileState(file), before);
            }
            EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(' ').toStdString();
        }
    }
}

// A crash leaves committed results in the log beside a sound file: the file
// opens with them, as the log is applied to the file itself.
TEST(SqliteDb, ASoundFileLeftWithItsLogOpensWithWhatTheLogHolds)
{
    TempApp app;
    QDir().mkpath(gSysPath.Temp);
    const QString file = app.root() + QStringLiteral("/crashed.QMF");
    ASSERT_TRUE(QFile::copy(gSysPath.MeetVoteTemplate, file));
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    QString why;
    ASSERT_TRUE(LeaveWriteAheadLog(file, {QStringLiteral("Insert Into T_YA(ya_name, ya_result) Values('表决', '187|13|0')")},
                                   &why))
        << why.toStdString();
    SqliteDb db;
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting, {"T_YA"}, SqliteDb::Schema::Meeting)) << db.error().toStdString();
    EXPECT_EQ(Scalar(db, "Select ya_result From T_YA Where ya_name='表决'"), QStringLiteral("187|13|0"));
    db.close();
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_TRUE(TempLeftovers().isEmpty()) << TempLeftovers().join(' ').toStdString();

    // So is a file whose interrupted transaction the journal takes back.
    const QString sys = app.root() + QStringLiteral("/SysDB-crashed.mdb");
    ASSERT_TRUE(QFile::copy(gSysPath.SysDB, sys));
    QFile::setPermissions(sys, QFile::permissions(sys) | QFileDevice::WriteOwner);
    QStringList sql{QStringLiteral("Delete From T_MB")};
    for (int i = 0; i < 100; ++i)
        sql << QStringLiteral("Insert Into T_ZX(zx_par) Values('%1')").arg(QString(400, QLatin1Char('y')));
    ASSERT_TRUE(LeaveHotJournal(sys, sql, &why)) << why.toStdString();
    SqliteDb s;
    ASSERT_TRUE(s.open(sys, SqliteDb::Mode::System, {"T_MB"}, SqliteDb::Schema::System)) << s.error().toStdString();
    EXPECT_EQ(Scalar(s, "Select count(*) From T_MB"), QStringLiteral("7"));
    EXPECT_EQ(Scalar(s, "Select count(*) From T_ZX"), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(sys + "-journal"));
}

// Tables that were given each other's rows read without an error and pass
// SQLite's own checks; the rows tell, and the file is refused as damaged by
// every way in, before anything is written to it.
TEST(SqliteDb, TablesHoldingEachOthersRowsMakeAFileDamaged)
{
    QTemporaryDir dir;
    const QString meeting = QStringLiteral(VT_BUILD_SYSRES "/SysData/MeetVote.mdb");
    ExpectEachChangeRefusedAsDamaged(
        dir, "s",
        {{"meeting file", meeting, SqliteDb::Schema::Meeting, {}, MeetingStorageSwaps()},
         {"system database", QStringLiteral(VT_BUILD_SYSRES "/SysData/SysDB.mdb"), SqliteDb::Schema::System, {},
          SystemStorageSwaps()}},
        [](const QString& why) {
            return why.startsWith(QStringLiteral("数据库文件已损坏：数据表")) &&
                   why.endsWith(QStringLiteral("中存有不属于它的数据"));
        });
    // Rows of every size, spread over many pages and onto overflow pages, are a table's own.
    const QString full = dir.filePath("full.QMF");
    ASSERT_TRUE(QFile::copy(meeting, full));
    QFile::setPermissions(full, QFile::permissions(full) | QFileDevice::WriteOwner);
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(full, SqliteDb::Mode::Meeting));
        SqliteDb::Transaction tx(db);
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(db.execute("Insert Into T_RY(ry_no, ry_name, ry_resume) Values(?, ?, ?)",
                                 {i, QStringLiteral("代表%1").arg(i), QString(i % 7 == 0 ? 9000 : 20, QChar(0x4e00 + i % 100))}),
                      1);
        ASSERT_EQ(db.execute("Insert Into T_ZX(zx_par) Values(?)", {QString(100000, QLatin1Char('1'))}), 1);
        ASSERT_TRUE(tx.commit());
    }
    for (SqliteDb::Mode mode : {SqliteDb::Mode::Meeting, SqliteDb::Mode::System}) {
        SqliteDb db;
        EXPECT_TRUE(db.open(full, mode, {}, SqliteDb::Schema::Meeting)) << db.error().toStdString();
    }
    QString why;
    EXPECT_TRUE(DbFileCheck::checkForeignFile(full, {}, &why, {}, {}, SqliteDb::Schema::Meeting)) << why.toStdString();
}

// Another program's short lock is waited for by every write, also after one
// was refused for a long lock: a single statement and a transaction each wait
// the usual time again.
TEST(SqliteDb, EveryWriteWaitsForAShortLockWhateverWasRefusedBefore)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "m.QMF");
    SqliteDb db;
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
    ASSERT_GE(db.execute("PRAGMA busy_timeout=1000"), 0);
    const QString insert = QStringLiteral("Insert Into T_RY(ry_no, ry_name) Values(?, ?)");
    {
        LockFromAnotherThread lock(file);
        ASSERT_TRUE(lock.held());
        EXPECT_LT(db.execute(insert, {1, QStringLiteral("锁住时")}), 0);
        EXPECT_TRUE(db.error().startsWith(QStringLiteral("文件正被其他程序使用"))) << db.error().toStdString();
    }
    EXPECT_EQ(db.busyWaitMs(), 1000);
    const struct {
        const char* name;
        std::function<bool()> write;
    } writes[] = {
        {"one statement", [&] { return db.execute(insert, {2, QStringLiteral("语句")}) == 1; }},
        {"a transaction",
         [&] {
             SqliteDb::Transaction tx(db);
             return tx.started() && db.execute(insert, {3, QStringLiteral("事务")}) == 1 && tx.commit();
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        LockFromAnotherThread lock(file);
        ASSERT_TRUE(lock.held());
        lock.releaseAfter(100);
        EXPECT_TRUE(w.write()) << db.error().toStdString();
        EXPECT_EQ(db.busyWaitMs(), 1000);
        // Refused again for a long lock, so that the next case starts as this one did.
        LockFromAnotherThread again(file);
        ASSERT_TRUE(again.held());
        EXPECT_LT(db.execute(insert, {9, QStringLiteral("锁住时")}), 0);
    }
    EXPECT_EQ(Scalar(db, "Select group_concat(ry_name, ',') From T_RY"), QStringLiteral("语句,事务"));
}

// A brief wait shortens the wait for another program's lock while it lives,
// never lengthens it, and gives the wait in force back.
TEST(SqliteDb, ABriefWaitShortensTheWaitForALockWhileItLives)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "m.QMF");
    SqliteDb db;
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
    ASSERT_GE(db.execute("PRAGMA busy_timeout=1000"), 0);
    {
        SqliteDb::BriefWait brief(db, 300);
        EXPECT_EQ(db.busyWaitMs(), 300);
        // A lock shorter than the brief wait is still waited for.
        LockFromAnotherThread lock(file);
        ASSERT_TRUE(lock.held());
        lock.releaseAfter(50);
        EXPECT_EQ(db.execute("Insert Into T_RY(ry_no) Values(2)"), 1) << db.error().toStdString();
    }
    EXPECT_EQ(db.busyWaitMs(), 1000);
    {
        SqliteDb::BriefWait brief(db, 5000);
        EXPECT_EQ(db.busyWaitMs(), 1000);
    }
    EXPECT_EQ(db.busyWaitMs(), 1000);
}

// A checkpoint puts what the write-ahead log holds into the file itself: a
// copy of the file alone has every change, and the log keeps nothing back.
TEST(SqliteDb, ACheckpointLeavesEveryChangeInTheFileAlone)
{
    QTemporaryDir dir;
    const QString file = CopyOfTemplate(dir, "m.QMF");
    SqliteDb db;
    ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting));
    ASSERT_EQ(db.execute("Insert Into T_RY(ry_no, ry_name) Values(7, '甲')"), 1);
    EXPECT_TRUE(db.checkpoint());
    const QString alone = dir.filePath("alone.QMF");
    ASSERT_TRUE(QFile::copy(file, alone));
    SqliteDb copy;
    ASSERT_TRUE(copy.open(alone, SqliteDb::Mode::System));
    EXPECT_EQ(Scalar(copy, "Select ry_name From T_RY Where ry_no='7'"), QStringLiteral("甲"));
}

} // namespace
} // namespace vt::test
