// The copies of a database and of the logs beside it that the file check
// runs on: whatever a log holds, plain SQLite makes of the copies exactly what
// it makes of the files, a log's tail that SQLite never reads (however
// large it looks) is not copied, and a log that SQLite ignores is known so
// before anything is copied.
#include "data/DbLogCopy.h"
#include "../../fuzz/LogDiff.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::test
{
namespace
{

constexpr qint64 kHuge = qint64(1) << 30;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

uint32_t Get32(const QByteArray& b, qint64 at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}

void Put32(QByteArray& b, qint64 at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

bool Exec(sqlite3* db, const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database of 1024-byte pages with a table of a few dozen rows over many pages.
QString SmallDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix");
    Exec(db, "PRAGMA page_size=1024; PRAGMA journal_mode=DELETE; CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
    for (int i = 0; i < 40; ++i)
        Exec(db, QStringLiteral("INSERT INTO t(b) VALUES('%1')").arg(QString(300, QChar('a' + i % 26))));
    sqlite3_close(db);
    return path;
}

// What plain SQLite makes of a database with the logs beside it: its
// tables, its rows and the bytes of the file once closed.
QString Outcome(const QString& path)
{
    return fuzz::Outcome(path, {"SELECT name FROM sqlite_master", "SELECT a, length(b), substr(b, 1, 3) FROM t"});
}

// The bytes a file takes on disk.
qint64 OnDisk(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : 0;
}

// A file's identity, length and time of its last write.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// True when plain SQLite reads every page of the database and leaves the
// database and its log (suffix) as they were meanwhile: same files, same
// lengths, same bytes where they are small enough to compare.
bool ReadLeavesFilesBe(const QString& path, const char* suffix)
{
    const QString log = path + QLatin1String(suffix);
    const auto state = [&] {
        QStringList out;
        for (const QString& f : {path, log}) {
            const Stamp s = StampOf(f);
            out << QStringLiteral("%1 %2 %3 %4").arg(s.device).arg(s.inode).arg(s.size).arg(s.modified);
            if (s.size >= 0 && s.size < (1 << 20))
                out << QString::fromLatin1(ReadAll(f).toBase64());
        }
        return out;
    };
    const QStringList before = state();
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK;
    // Closing would fold a log in or remove it: only the reading is looked at.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    read = read && Exec(db, "PRAGMA integrity_check") && Exec(db, "SELECT * FROM t");
    const bool same = state() == before;
    sqlite3_close(db);
    return read && same;
}

// SQLite's checksums of a write-ahead log, made again after a change, in
// the byte order given (the magic number says which).
void Rechain(QByteArray& wal, bool bigEndian)
{
    Put32(wal, 0, bigEndian ? 0x377f0683 : 0x377f0682);
    const auto sum = [bigEndian](const QByteArray& b, qint64 from, qint64 len, uint32_t s[2]) {
        for (qint64 i = from; i < from + len; i += 8) {
            uint32_t w[2];
            for (int k = 0; k < 2; ++k) {
                const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + i + 4 * k);
                w[k] = bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                                 : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
            s[0] += w[0] + s[1];
            s[1] += w[1] + s[0];
        }
    };
    uint32_t s[2] = {0, 0};
    sum(wal, 0, 24, s);
    Put32(wal, 24, s[0]);
    Put32(wal, 28, s[1]);
    const qint64 page = Get32(wal, 8), frame = 24 + page;
    for (qint64 at = 32; at + frame <= wal.size(); at += frame) {
        sum(wal, at, 8, s);
        sum(wal, at + 24, page, s);
        Put32(wal, at + 16, s[0]);
        Put32(wal, at + 20, s[1]);
    }
}

struct LogCase {
    const char* name;
    std::function<void(QByteArray&)> change; // of the log's bytes
    qint64 growTo = 0;                        // then made this long, the rest a hole
};

// Runs every case on a pristine database and log, and compares what plain
// SQLite makes of the files with what it makes of the copies.
void CompareCopies(const QString& pristine, const char* suffix, const std::vector<LogCase>& cases)
{
    const QByteArray db = ReadAll(pristine), log = ReadAll(pristine + QLatin1String(suffix));
    ASSERT_FALSE(db.isEmpty());
    ASSERT_FALSE(log.isEmpty());
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("a.db"), copy = dir.filePath("b.db");
        QByteArray changed = log;
        if (c.change)
            c.change(changed);
        ASSERT_TRUE(WriteAll(file, db) && WriteAll(file + QLatin1String(suffix), changed));
        if (c.growTo) {
            ASSERT_EQ(::truncate(QFile::encodeName(file + QLatin1String(suffix)).constData(), c.growTo), 0);
        }
        LogUse use;
        int64_t length = -1;
        ASSERT_TRUE(fuzz::CopyAsTheCheck(file, copy, suffix, &use, &length));
        ASSERT_TRUE(use.ok);
        // A log found ignored is one the copy leaves out, for a write-ahead
        // log exactly those; SQLite reads nothing of it, and changes nothing,
        // so the file can be checked where it lies.
        if (use.ignored) {
            EXPECT_EQ(length, 0);
            EXPECT_TRUE(ReadLeavesFilesBe(file, suffix));
        } else if (QLatin1String(suffix) == QLatin1String("-wal")) {
            EXPECT_GT(length, 0);
        }
        // Never more on disk than the log holds.
        EXPECT_LE(OnDisk(copy + QLatin1String(suffix)), std::max<qint64>(OnDisk(file + QLatin1String(suffix)), 4096));
        EXPECT_EQ(Outcome(copy).toStdString(), Outcome(file).toStdString());
    }
}

TEST(DbLogCopy, AWriteAheadLogIsCopiedAsFarAsSqliteTakesIt)
{
    QTemporaryDir dir;
    const QString pristine = SmallDatabase(dir.filePath("p.db"));
    // Three commits, the last left uncommitted by a crash in its middle.
    QString why;
    ASSERT_TRUE(LeaveWriteAheadLog(pristine, {"UPDATE t SET b='first' WHERE a<5"}, &why)) << why.toStdString();
    ASSERT_TRUE(LeaveWriteAheadLog(pristine, {"DELETE FROM t WHERE a>30", "INSERT INTO t(b) VALUES('second')"}, &why));
    const QByteArray wal = ReadAll(pristine + "-wal");
    constexpr qint64 frame = 24 + 1024;
    const qint64 frames = (wal.size() - 32) / frame;
    ASSERT_GE(frames, 3);
    const auto at = [](qint64 n) { return 32 + n * frame; }; // frame n, from 0
    const std::vector<LogCase> cases = {
        {"as written", {}},
        {"its last frame cut short", [](QByteArray& b) { b.chop(100); }},
        {"a page of its second frame changed", [&](QByteArray& b) { b[at(1) + 24 + 500] = char(~b[at(1) + 24 + 500]); }},
        {"a frame of another log in its middle", [&](QByteArray& b) { b[at(1) + 9] = char(~b[at(1) + 9]); }},
        {"frame number zero", [&](QByteArray& b) { Put32(b, at(1), 0); Rechain(b, false); }},
        {"its last commit undone", [&](QByteArray& b) { Put32(b, at(frames - 1) + 4, 0); Rechain(b, false); }},
        {"no commit at all",
         [&](QByteArray& b) {
             for (qint64 n = 0; n < frames; ++n)
                 Put32(b, at(n) + 4, 0);
             Rechain(b, false);
         }},
        {"checksums in big-endian order", [](QByteArray& b) { Rechain(b, true); }},
        {"a page size that lies", [](QByteArray& b) { Put32(b, 8, 2048); }},
        {"a page size that lies, its header summed again", [](QByteArray& b) { Put32(b, 8, 2048); Rechain(b, false); }},
        {"a page size out of range", [](QByteArray& b) { Put32(b, 8, 1000); Rechain(b, false); }},
        {"a version SQLite does not know", [](QByteArray& b) { Put32(b, 4, 3007001); Rechain(b, false); }},
        {"no magic number", [](QByteArray& b) { b[0] = 0; }},
        {"its header alone", [](QByteArray& b) { b.truncate(32); }},
        {"its header and a byte", [](QByteArray& b) { b.truncate(33); }},
        {"1 GiB of zeros after it", {}, kHuge},
        {"zeros only, 1 GiB of them", [](QByteArray& b) { b.fill(0, 0); }, kHuge},
    };
    CompareCopies(pristine, "-wal", cases);
}

TEST(DbLogCopy, ARollbackJournalIsCopiedAsFarAsSqliteRollsItBack)
{
    QTemporaryDir dir;
    const QString pristine = SmallDatabase(dir.filePath("p.db"));
    QStringList change{"UPDATE t SET b='changed' WHERE a%3=0", "DELETE FROM t WHERE a>35"};
    for (int i = 0; i < 30; ++i)
        change << QStringLiteral("INSERT INTO t(b) VALUES('%1')").arg(QString(500, 'n'));
    QString why;
    ASSERT_TRUE(LeaveHotJournal(pristine, change, &why)) << why.toStdString();
    const QByteArray journal = ReadAll(pristine + "-journal");
    const qint64 record = 1024 + 8;
    ASSERT_EQ(Get32(journal, 24), 1024u);
    const qint64 sector = Get32(journal, 20);
    const auto at = [&](qint64 n) { return sector + n * record; }; // record n of the first header, from 0
    ASSERT_GE(journal.size(), at(3));
    const std::vector<LogCase> cases = {
        {"as written", {}},
        {"written without syncs (record count -1)", [](QByteArray& b) { Put32(b, 8, 0xffffffffu); }},
        {"record count -1 and 1 GiB of zeros after it", [](QByteArray& b) { Put32(b, 8, 0xffffffffu); }, kHuge},
        {"1 GiB of zeros after it", {}, kHuge},
        {"no records counted", [](QByteArray& b) { Put32(b, 8, 0); }},
        {"more records counted than it holds", [](QByteArray& b) { Put32(b, 8, 100000); }},
        {"the checksum of its second record wrong", [&](QByteArray& b) { b[at(1) + 4 + 1024] ^= 1; }},
        {"page number zero in its second record", [&](QByteArray& b) { Put32(b, at(1), 0); }},
        {"a page past the original size first", [&](QByteArray& b) { Put32(b, at(0), Get32(b, 16) + 7); }},
        {"the locking page in its second record", [&](QByteArray& b) { Put32(b, at(1), 0x40000000u / 1024 + 1); }},
        {"no page size given", [](QByteArray& b) { Put32(b, 24, 0); }},
        {"a page size that lies", [](QByteArray& b) { Put32(b, 24, 2048); }},
        {"a page size out of range", [](QByteArray& b) { Put32(b, 24, 1000); }},
        {"a larger sector size", [](QByteArray& b) { Put32(b, 20, 4096); }},
        {"a sector size out of range", [](QByteArray& b) { Put32(b, 20, 16); }},
        {"an original size of nothing", [](QByteArray& b) { Put32(b, 16, 0); }},
        {"an original size larger than the file", [](QByteArray& b) { Put32(b, 16, Get32(b, 16) + 1000); }},
        {"shorter than a sector", [](QByteArray& b) { b.truncate(300); }},
        {"cut in its third record", [&](QByteArray& b) { b.truncate(at(2) + 600); }},
        {"a zero first byte", [](QByteArray& b) { b[0] = 0; }},
        {"a zero first byte, then 1 GiB of zeros", [](QByteArray& b) { b[0] = 0; }, kHuge},
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"no magic number", [](QByteArray& b) { b[1] = 0; }},
        {"zeros only, 1 GiB of them", [](QByteArray& b) { b.fill(0, 0); b.append(char(1)); }, kHuge},
    };
    CompareCopies(pristine, "-journal", cases);
}

} // namespace
} // namespace vt::test
