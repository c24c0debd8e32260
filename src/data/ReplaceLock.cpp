#include "data/ReplaceLock.h"

#include "data/DbFileCheck.h"
#include "data/SqliteDb.h"

#include <QFileInfo>
#include <chrono>
#include <sqlite3.h>

namespace vt {

namespace {

bool Busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

} // namespace

ReplaceLock::~ReplaceLock() { release(); }

bool ReplaceLock::take(const QString& file, QString* why, int waitMs)
{
    release();
    const auto busy = [why] {
        if (why)
            *why = SqliteDb::describeError(SQLITE_BUSY);
        return false;
    };
    const QFileInfo fi(file);
    // Nothing SQLite could open as this file, or logs beside it that are not its own: no
    // program writes it as a database.
    if (!fi.isFile() || fi.isSymLink() || !DbFileCheck::logProblem(file, true).isEmpty())
        return true;
    // Closing either connection touches nothing under the file's name, which is the new file's by then.
    const auto open = [&file, waitMs](sqlite3** db) {
        if (DbFileCheck::openConnection(file, SQLITE_OPEN_READWRITE, db) != SQLITE_OK) {
            sqlite3_close_v2(*db);
            *db = nullptr;
            return false;
        }
        int persist = 1;
        sqlite3_file_control(*db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(*db, waitMs);
        return true;
    };
    sqlite3* db = nullptr;
    if (!open(&db))
        return true;
    // The first read tells a database (and its log mode) from any other file.
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return Busy(rc) ? busy() : true;
    }
    // No commit comes now: what the log holds goes into the file itself, as
    // far as readers of older states let it, which are waited for as long.
    sqlite3* folder = nullptr;
    bool folded = false;
    // It reads first, so that it works on the log at all.
    if (open(&folder) &&
        sqlite3_exec(folder, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            int logFrames = 0, copied = 0;
            rc = sqlite3_wal_checkpoint_v2(folder, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
            folded = rc == SQLITE_OK && copied >= logFrames;
            if (folded || (rc != SQLITE_OK && !Busy(rc)) || std::chrono::steady_clock::now() >= until)
                break;
            sqlite3_sleep(20);
        }
    }
    sqlite3_close_v2(folder);
    if (!folded) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return busy();
    }
    db_ = db;
    return true;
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
