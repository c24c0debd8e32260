#include "data/ReplaceLock.h"

#include "data/DbFileCheck.h"
#include "data/SqliteDb.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace vt
{

namespace
{

bool Busy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// A log beside the file that holds frames: commits not in the file itself.
bool LogHoldsFrames(const QString& file)
{
    const QFileInfo wal(file + QStringLiteral("-wal"));
    return wal.isFile() && !wal.isSymLink() && wal.size() > 0;
}

} // namespace

ReplaceLock::~ReplaceLock()
{
    release();
}

bool ReplaceLock::take(const QString& file, QString* why, int waitMs)
{
    release();
    const QFileInfo fi(file);
    if (!fi.isFile() || fi.isSymLink() || !DbFileCheck::logProblem(file, true).isEmpty())
        return true;
    sqlite3* db = nullptr;
    if (DbFileCheck::openConnection(file, SQLITE_OPEN_READWRITE, &db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return true;
    }
    // Closing touches nothing under the file's name, which is the new file's by then.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, waitMs);
    const auto refuse = [&] {
        sqlite3_close_v2(db);
        if (why)
            *why = SqliteDb::describeError(SQLITE_BUSY);
        return false;
    };
    // Another program may commit between the log's folding and the lock: then once more.
    for (int tries = 0; tries < 3; ++tries) {
        // The first read tells a database (and its log mode) from any other file.
        int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (Busy(rc))
            return refuse();
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return true;
        }
        int logFrames = 0, copied = 0;
        rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
        if (Busy(rc) || (rc == SQLITE_OK && copied < logFrames))
            return refuse();
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (Busy(rc))
            return refuse();
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return true;
        }
        if (!LogHoldsFrames(file)) {
            db_ = db;
            return true;
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return refuse();
}

void ReplaceLock::release()
{
    if (!db_)
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

} // namespace vt
