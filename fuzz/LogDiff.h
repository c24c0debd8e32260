#pragma once
// What the fuzz targets of the logs beside a database compare: plain SQLite
// on a database with a log, and on the copies the file check makes of them.
// The two must come out the same, whatever the log holds.
#include "data/DbLogCopy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vt::fuzz
{

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A small sound database of two rows, made with the given pragmas (page size,
// journal mode) and closed, its log folded in: its bytes.
inline QByteArray SoundDatabase(const QString& path, const char* pragmas)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        "unix") == SQLITE_OK)
        sqlite3_exec(db,
                     (std::string(pragmas) + "CREATE TABLE t(a TEXT); INSERT INTO t VALUES('甲'),('乙');").c_str(),
                     nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file's length and the blocks of it that hold more than zeros, where they
// lie: equal for files that read the same, with holes or without. Only the
// parts that hold data are read (a roll-back may make a file of many GiB).
inline QByteArray Fingerprint(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return "none";
    }
    constexpr off_t kBlock = 4096;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(qlonglong(st.st_size)));
    char block[kBlock];
    off_t next = 0; // the first block not looked at yet
    while (next < st.st_size) {
        off_t data = ::lseek(fd, next, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole to the end
        if (data < 0)
            data = next;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole <= data)
            hole = st.st_size;
        off_t at = std::max(next, data - data % kBlock);
        for (; at < hole; at += kBlock) {
            const ssize_t n = ::pread(fd, block, sizeof block, at);
            if (n <= 0)
                break;
            if (std::any_of(block, block + n, [](char c) { return c != 0; })) {
                hash.addData(QByteArray::number(qlonglong(at)));
                hash.addData(QByteArrayView(block, n));
            }
        }
        next = std::max(at, next + kBlock);
    }
    ::close(fd);
    return hash.result().toHex();
}

// The code of the first read when it fails, else the rows of the queries
// (every row of t unless others are given) when the integrity check passes; then the bytes of the file once closed, its log
// rolled back or folded in. Of a damaged file only that it is damaged is
// told: what SQLite reads of a damaged page may differ from one read to the
// next (it can read past the page into memory left by earlier reads).
inline QString Outcome(const QString& path, const std::vector<const char*>& queries = {"SELECT * FROM t"})
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK ||
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        out = QStringLiteral("error %1").arg(sqlite3_extended_errcode(db));
    } else {
        const auto rows = [db](const char* sql) {
            QString text;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) +
                            QLatin1Char('|');
            sqlite3_finalize(st);
            return text + QStringLiteral("=%1\n").arg(rc);
        };
        const QString check = rows("PRAGMA integrity_check");
        if (check == QStringLiteral("ok|=101\n")) {
            out = check;
            for (const char* sql : queries)
                out += rows(sql);
        } else {
            out = QStringLiteral("damaged\n");
        }
    }
    sqlite3_close(db);
    return out + QString::fromLatin1(Fingerprint(path));
}

// Copies file and its log (suffix) to copy as the check does; false when a
// copy fails. *use gets what the check makes of the log before it copies
// anything, *length the length of the log's copy.
inline bool CopyAsTheCheck(const QString& file, const QString& copy, const char* suffix, LogUse* use = nullptr,
                           int64_t* length = nullptr)
{
    const QString log = QLatin1String(suffix);
    for (const char* s : {"", "-wal", "-journal", "-shm"})
        QFile::remove(copy + QLatin1String(s));
    const int db = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    const int in = ::open(QFile::encodeName(file + log).constData(), O_RDONLY | O_CLOEXEC);
    const int outDb = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int outLog =
        ::open(QFile::encodeName(copy + log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat dbSt {}, logSt {};
    bool ok = db >= 0 && in >= 0 && outDb >= 0 && outLog >= 0 && ::fstat(db, &dbSt) == 0 && ::fstat(in, &logSt) == 0;
    LogCopy c;
    if (ok) {
        if (use)
            *use = log == QLatin1String("-wal") ? WalUse(in, logSt.st_size) : JournalUse(in, logSt.st_size, dbSt.st_size);
        ok = CopyDatabaseFile(db, dbSt.st_size, outDb).ok;
        c = CopyLogPart(log == QLatin1String("-wal"), in, logSt.st_size, db, dbSt.st_size, outLog);
        ok = ok && c.ok;
    }
    for (int fd : {db, in, outDb, outLog})
        if (fd >= 0)
            ::close(fd);
    if (ok && c.length == 0)
        QFile::remove(copy + log);
    if (length)
        *length = c.length;
    return ok;
}

// What the check makes of the log (suffix) beside file before it copies anything.
inline LogUse UseOf(const QString& file, const char* suffix)
{
    const int db = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    const int in = ::open(QFile::encodeName(file + QLatin1String(suffix)).constData(), O_RDONLY | O_CLOEXEC);
    struct stat dbSt {}, logSt {};
    LogUse use;
    use.ok = false;
    if (db >= 0 && in >= 0 && ::fstat(db, &dbSt) == 0 && ::fstat(in, &logSt) == 0)
        use = QLatin1String(suffix) == QLatin1String("-wal") ? WalUse(in, logSt.st_size)
                                                             : JournalUse(in, logSt.st_size, dbSt.st_size);
    for (int fd : {db, in})
        if (fd >= 0)
            ::close(fd);
    return use;
}

// True when plain SQLite reads the database and leaves it and its log
// (suffix) as they were while it reads: same files, lengths, times and bytes.
inline bool ReadLeavesFilesBe(const QString& file, const char* suffix)
{
    const auto state = [&] {
        QByteArray out;
        for (const QString& f : {file, file + QLatin1String(suffix)}) {
            struct stat st {};
            if (::stat(QFile::encodeName(f).constData(), &st) != 0)
                return QByteArray("gone");
            out += QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) +
                   '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' + Fingerprint(f) + '\n';
        }
        return out;
    };
    const QByteArray before = state();
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK;
    // Closing would fold a log in or remove it: only the reading is looked at.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    read = read && sqlite3_exec(db, "PRAGMA integrity_check; SELECT * FROM t", nullptr, nullptr, nullptr) == SQLITE_OK;
    const bool same = state() == before;
    sqlite3_close(db);
    return read && same;
}

} // namespace vt::fuzz
