#pragma once
// Holds other programs off a database file that is about to be replaced by a
// rename over it. A program that holds the file open keeps writing to the
// file it opened: a commit it made after the rename would land in no file,
// and one still in its write-ahead log would go with the log. So the
// replacement waits for its write lock as a write waits, puts every commit
// of the log into the file itself, and holds the lock until the new file is
// in place.
#include <QString>

struct sqlite3;

namespace vt {

class ReplaceLock {
public:
    // The wait of a write of the program for another program's lock.
    static constexpr int kWaitMs = 3000;

    ReplaceLock() = default;
    ~ReplaceLock();
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;

    // True when the lock is held and every commit of the log (if any) is in
    // the file itself, so that the log may go; also true when there is
    // nothing to hold (no file, or no database this program or another could
    // write: it cannot be opened as one, or a file beside it is no log of its
    // own). False, with why in the operator's words, when another program
    // kept its lock, or a reader of it an older state and with it part of the
    // log, for the whole wait: the file is not to be replaced now.
    bool take(const QString& file, QString* why, int waitMs = kWaitMs);
    // Lets the other programs go on (with the file they opened).
    void release();
    bool held() const { return db_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
};

} // namespace vt
