// The mark of what a database holds, and the write-ahead log read as SQLite's
// recovery reads it, checked against SQLite itself on real meeting files.
#include "data/ContentMark.h"
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "data/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vt;

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

LogReading Read(const QString& file)
{
    PathSource f(file), w(file + QStringLiteral("-wal"));
    return ReadWithLog(f, w);
}

// The state after the last commit the reading found (the file alone when none).
ContentState Last(const LogReading& r)
{
    ContentState s;
    s.pageSize = r.pageSize;
    s.pages = r.commits.empty() ? r.filePages : r.commits.back().pages;
    s.mark = r.commits.empty() ? r.fileMark : r.commits.back().mark;
    return s;
}

// What SQLite makes of the file and its log: a copy of both opened, the log
// folded in, read as a file alone.
ContentState AsSqliteReadsIt(const QString& file)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.QMF"));
    QFile::copy(file, copy);
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(db);
    QFile::remove(copy + QStringLiteral("-wal"));
    const LogReading r = Read(copy);
    EXPECT_FALSE(r.header.valid);
    return Last(r);
}

// A plain connection that leaves its log as a kill does.
sqlite3* OpenKeepingLog(const QString& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    return db;
}

void Exec(sqlite3* db, const char* sql)
{
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

constexpr int64_t kHeader = 32;
constexpr int64_t kFrameHeader = 24;

} // namespace

// The mark is the pages' and their numbers': the same bytes anywhere give
// the same mark, a byte changed or two pages exchanged another.
TEST(ContentMark, TheMarkIsOfThePagesAndTheirPlaces)
{
    test::TempApp app;
    const QString file = test::NewMeetingFile(QStringLiteral("会议.QMF"));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("别处.QMF"));
    ASSERT_TRUE(QFile::copy(file, copy));
    const LogReading a = Read(file), b = Read(copy);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_GT(a.filePages, 1u);
    EXPECT_EQ(a.filePages, uint32_t(QFileInfo(file).size() / a.pageSize));
    EXPECT_EQ(a.fileMark, b.fileMark);
    EXPECT_FALSE(a.header.valid);
    EXPECT_TRUE(a.commits.empty());

    QByteArray bytes = Bytes(copy);
    const int page = int(a.pageSize);
    bytes[page + 100] = char(bytes[page + 100] ^ 1);
    WriteBytes(copy, bytes);
    EXPECT_NE(Read(copy).fileMark, a.fileMark);

    bytes = Bytes(file);
    const QByteArray second = bytes.mid(page, page), third = bytes.mid(2 * page, page);
    ASSERT_NE(second, third);
    bytes.replace(page, page, third);
    bytes.replace(2 * page, page, second);
    WriteBytes(copy, bytes);
    EXPECT_NE(Read(copy).fileMark, a.fileMark);
    const auto* p = reinterpret_cast<const unsigned char*>(second.constData());
    EXPECT_NE(PageHash(2, p, a.pageSize), PageHash(3, p, a.pageSize));
}

// The log is read as SQLite's recovery reads it: after its last valid
// commit the mark is that of the file SQLite makes of the two, whether the
// log is whole, torn in its last frame, has a frame whose checksum fails,
// holds frames of the generation before it started over, or has a header
// that is no header. Frames after the last commit count for nothing.
TEST(ContentMark, TheLogIsReadAsSqliteRecoversIt)
{
    test::TempApp app;
    const auto twoCommits = [](const QString& file) {
        sqlite3* db = OpenKeepingLog(file);
        Exec(db, "Insert Into T_YA(ya_no, ya_name, ya_state, ya_result) Values(1, '预算', 2, '3|0|0')");
        Exec(db, "Insert Into T_RY(ry_name, ry_signTime) Values('代表1', '2026-12-12  09:00:00')");
        sqlite3_close_v2(db);
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        size_t commits;
    } cases[] = {
        {"a whole log", twoCommits, 2},
        {"torn in its last frame",
         [&](const QString& file) {
             twoCommits(file);
             const QString wal = file + QStringLiteral("-wal");
             QFile::resize(wal, QFileInfo(wal).size() - 100);
         },
         1},
        {"a frame's checksum fails",
         [&](const QString& file) {
             twoCommits(file);
             // The last frame's page bytes: the second commit is no commit.
             QByteArray wal = Bytes(file + QStringLiteral("-wal"));
             wal[wal.size() - 10] = char(wal[wal.size() - 10] ^ 0x55);
             WriteBytes(file + QStringLiteral("-wal"), wal);
         },
         1},
        {"frames of the generation before",
         [&](const QString& file) {
             sqlite3* db = OpenKeepingLog(file);
             Exec(db, "Insert Into T_YA(ya_no, ya_name) Values(1, '预算')");
             Exec(db, "Insert Into T_RY(ry_name) Values('代表1')");
             Exec(db, "Insert Into T_RY(ry_name) Values('代表2')");
             // All folded in: the next commit starts the log over, its frames
             // written over the first of the old ones.
             int log = 0, copied = 0;
             ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied),
                       SQLITE_OK);
             ASSERT_EQ(log, copied);
             Exec(db, "Update T_YA Set ya_state=2");
             sqlite3_close_v2(db);
         },
         1},
        {"a header that is none",
         [&](const QString& file) {
             twoCommits(file);
             QByteArray wal = Bytes(file + QStringLiteral("-wal"));
             wal[17] = char(wal[17] ^ 1); // a salt, under the header's checksum
             WriteBytes(file + QStringLiteral("-wal"), wal);
         },
         0},
        {"no log", [](const QString&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::NewMeetingFile(QStringLiteral("会议.QMF"));
        QFile::remove(file + QStringLiteral("-wal"));
        c.make(file);
        const LogReading r = Read(file);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.commits.size(), c.commits);
        const ContentState sqlite = AsSqliteReadsIt(file);
        EXPECT_TRUE(Last(r).sameContents(sqlite)) << r.commits.size();
        EXPECT_EQ(r.holds(sqlite), r.commits.empty() ? 0 : int64_t(r.commits.back().frame));
        // Each commit is one more than the last, and the first is not the file alone.
        for (size_t i = 0; i < r.commits.size(); ++i)
            EXPECT_FALSE(r.commits[i].mark == (i ? r.commits[i - 1].mark : r.fileMark));
        QFile::remove(file + QStringLiteral("-wal"));
    }
}

// A position recorded in a log is found in that log only: with the frame and
// checksum recorded, not in a log that started over since, nor at a frame
// that is no commit of it.
TEST(ContentMark, APositionIsFoundInItsOwnLogOnly)
{
    test::TempApp app;
    const QString file = test::NewMeetingFile(QStringLiteral("会议.QMF"));
    sqlite3* db = OpenKeepingLog(file);
    Exec(db, "Insert Into T_YA(ya_no, ya_name) Values(1, '预算')");
    sqlite3_close_v2(db);
    LogReading r = Read(file);
    ASSERT_EQ(r.commits.size(), 1u);
    LogPosition at{true,
                   r.header.salt1,
                   r.header.salt2,
                   r.header.checkpoint,
                   r.commits[0].frame,
                   r.commits[0].sum1,
                   r.commits[0].sum2};
    EXPECT_TRUE(r.continues(at));
    EXPECT_FALSE(r.commitsAfter(at));
    LogPosition wrongSum = at;
    ++wrongSum.sum2;
    EXPECT_FALSE(r.continues(wrongSum));
    LogPosition noCommit = at;
    noCommit.frames = 1;
    EXPECT_EQ(r.continues(noCommit), r.commits[0].frame == 1);
    LogPosition none{true, r.header.salt1, r.header.salt2, r.header.checkpoint,
                     0,    r.header.sum1,  r.header.sum2};
    EXPECT_TRUE(r.continues(none));
    EXPECT_TRUE(r.commitsAfter(none));

    // More commits on it: the position is still there, with commits after.
    db = OpenKeepingLog(file);
    Exec(db, "Insert Into T_RY(ry_name) Values('代表1')");
    sqlite3_close_v2(db);
    r = Read(file);
    EXPECT_TRUE(r.continues(at));
    EXPECT_TRUE(r.commitsAfter(at));

    // Started over: another generation.
    db = OpenKeepingLog(file);
    int log = 0, copied = 0;
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied), SQLITE_OK);
    Exec(db, "Insert Into T_RY(ry_name) Values('代表2')");
    sqlite3_close_v2(db);
    r = Read(file);
    ASSERT_TRUE(r.header.valid);
    EXPECT_NE(r.header.salt1, at.salt1);
    EXPECT_FALSE(r.continues(at));
}

// What a meeting connection follows from commit to commit is, after each,
// what its files hold: the mark after the log's last commit (copied as a kill
// leaves them), whoever else wrote meanwhile: a reader that keeps the
// checkpoint from folding the log in, another connection committing on the
// same log or starting it over after its own checkpoint, a checkpoint that
// empties the log.
TEST(ContentMark, AFollowedConnectionKnowsWhatItsFilesHoldAfterEachCommit)
{
    test::TempApp app;
    enum class Other { Nobody, Reader, Writer, WriterAfterCheckpoint, Truncate };
    const struct {
        const char* name;
        Other other;
    } cases[] = {
        {"its own commits only", Other::Nobody},
        {"a reader holds a read transaction", Other::Reader},
        {"another connection commits between", Other::Writer},
        {"another connection checkpoints and commits between", Other::WriterAfterCheckpoint},
        {"another connection empties the log between", Other::Truncate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::NewMeetingFile(QStringLiteral("会议.QMF"));
        QTemporaryDir dir;
        SqliteDb db;
        ASSERT_TRUE(db.open(file, SqliteDb::Mode::Meeting)) << db.error().toStdString();
        std::vector<std::optional<ContentState>> recorded;
        const std::optional<ContentState> first =
            db.followContents([&](const std::optional<ContentState>& s) {
                recorded.push_back(s);
                return true;
            });
        ASSERT_TRUE(first);
        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        sqlite3_wal_autocheckpoint(other, 0);
        if (c.other == Other::Reader) {
            Exec(other, "BEGIN");
            Exec(other, "SELECT count(*) FROM T_RY");
        }
        const QString killed = dir.filePath(QStringLiteral("killed.QMF"));
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            ASSERT_EQ(
                db.execute(QStringLiteral("Insert Into T_RY(ry_name, ry_signTime) Values(?, ?)"),
                           {QStringLiteral("代表%1").arg(n), QStringLiteral("2026-12-12  09:00:0%1").arg(n)}),
                1);
            ASSERT_EQ(recorded.size(), size_t(n));
            ASSERT_TRUE(recorded.back());
            ASSERT_TRUE(test::CopyAsAKillLeaves(file, killed));
            const LogReading r = Read(killed);
            EXPECT_TRUE(Last(r).sameContents(*recorded.back()));
            EXPECT_EQ(r.header.valid && recorded.back()->log.valid, r.continues(recorded.back()->log));
            EXPECT_TRUE(Last(r).sameContents(AsSqliteReadsIt(killed)));
            const QByteArray theirs =
                QStringLiteral("Insert Into T_YA(ya_no, ya_name) Values(%1, '别人的')").arg(10 + n).toUtf8();
            switch (c.other) {
            case Other::Writer:
                Exec(other, theirs.constData());
                break;
            case Other::WriterAfterCheckpoint:
                ASSERT_EQ(
                    sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr),
                    SQLITE_OK);
                Exec(other, theirs.constData());
                ASSERT_EQ(
                    sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr),
                    SQLITE_OK);
                break;
            case Other::Truncate:
                ASSERT_EQ(
                    sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
                    SQLITE_OK);
                break;
            default:
                break;
            }
        }
        if (c.other == Other::Reader)
            Exec(other, "COMMIT");
        sqlite3_close_v2(other);
        ASSERT_TRUE(db.close());
    }
}
