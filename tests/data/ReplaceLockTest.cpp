// Holding other programs off a database about to be replaced by a rename.
#include "data/ReplaceLock.h"

#include "data/SqliteDb.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vt::test {
namespace {

// A connection of "another program" (plain SQLite, no wait for locks).
struct Other {
    sqlite3* db = nullptr;
    explicit Other(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
    }
    ~Other() { sqlite3_close_v2(db); }
    int run(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

QStringList Names(const QString& file)
{
    Other o(file);
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(o.db, "Select a From t Order By rowid", -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("<cannot read>")};
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

} // namespace

// What another program committed into the write-ahead log is in the file
// itself once the lock is held (the file alone, as a stop right after the
// log went leaves it, lacks nothing), and that program commits nothing more
// until the lock goes. A reader of an older state that holds part of the log
// back, or a writer holding its lock, past the wait refuses the replacement
// with why; a reader of the newest state does not; a file that is no
// database holds nothing.
TEST(ReplaceLock, TheLogsCommitsAreInTheFileAndOtherProgramsWait)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.QMF"));
    Other writer(file);
    ASSERT_EQ(writer.run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; Create Table t(a)"),
              SQLITE_OK);
    ASSERT_EQ(writer.run("Insert Into t Values('kept')"), SQLITE_OK);
    // Still open: the log stays, holding the commit.
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);

    ReplaceLock lock;
    QString why;
    ASSERT_TRUE(lock.take(file, &why, 300)) << why.toStdString();
    EXPECT_TRUE(lock.held());
    const QString alone = dir.filePath(QStringLiteral("alone.QMF"));
    ASSERT_TRUE(QFile::copy(file, alone));
    EXPECT_EQ(Names(alone), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(writer.run("Insert Into t Values('held off')") & 0xff, SQLITE_BUSY);
    lock.release();
    EXPECT_EQ(writer.run("Insert Into t Values('after')"), SQLITE_OK);

    struct Case {
        const char* name;
        const char* sql; // what the other program holds
    };
    const Case cases[] = {{"a reader holding part of the log back", "Begin; Select count(*) From t"},
                          {"a writer holding its lock", "Begin Immediate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Other other(file);
        ASSERT_EQ(writer.run("Insert Into t Values('in the log')"), SQLITE_OK);
        ASSERT_EQ(other.run(c.sql), SQLITE_OK);
        ASSERT_EQ(writer.run("Insert Into t Values('in the log too')") & 0xff,
                  QLatin1String(c.name).startsWith(QLatin1String("a reader")) ? SQLITE_OK : SQLITE_BUSY);
        why.clear();
        EXPECT_FALSE(lock.take(file, &why, 300));
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(why, SqliteDb::describeError(SQLITE_BUSY));
        ASSERT_EQ(other.run("Rollback"), SQLITE_OK);
        EXPECT_TRUE(lock.take(file, &why, 300)) << why.toStdString();
        lock.release();
    }

    {
        // Reading the newest state, as a statement left unfinished does.
        Other reader(file);
        ASSERT_EQ(writer.run("Insert Into t Values('read')"), SQLITE_OK);
        ASSERT_EQ(reader.run("Begin; Select count(*) From t"), SQLITE_OK);
        EXPECT_TRUE(lock.take(file, &why, 300)) << why.toStdString();
        lock.release();
        reader.run("Rollback");
    }

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    EXPECT_TRUE(lock.take(text, &why, 300));
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.take(dir.filePath(QStringLiteral("none.QMF")), &why, 300));
    EXPECT_FALSE(lock.held());
}

} // namespace vt::test
