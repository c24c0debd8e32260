#pragma once
// Copies of a database file and of the logs beside it that hold only what
// SQLite takes from them when it opens the file: the frames of a write-ahead
// log whose checksums chain up to its last commit, the page records of a
// rollback journal that a roll-back writes back. What SQLite never reads (a
// log's unused or sparse tail, whatever its size) is neither read nor
// written, so a check on the copies costs no more than what the logs hold.
// The files are given as open descriptors; the copies are written to fresh,
// empty files and left without holes filled in.
#include <cstdint>

namespace vt
{

struct LogCopy {
    bool ok = true;      // false: a read or a write failed (errnum tells why)
    int errnum = 0;
    int64_t length = 0;  // bytes of the copy; 0: no log is needed beside the copy
};

// Whether SQLite, opening the database, leaves a log beside it be: reads
// nothing of it and neither changes nor removes it while it reads.
struct LogUse {
    bool ok = true; // false: the log could not be read (errnum tells why)
    int errnum = 0;
    bool ignored = false;
};

// A write-ahead log of size bytes is ignored when it holds no valid header
// (SQLite takes it as empty): exactly when CopyWalPart copies nothing.
LogUse WalUse(int in, int64_t size);

// A rollback journal of size bytes beside a database of dbSize bytes is
// ignored when it is no hot journal: empty, or its first byte zero, beside a
// database with pages. A hot journal with no valid header gives nothing to a
// roll-back either, but SQLite removes it.
LogUse JournalUse(int in, int64_t size, int64_t dbSize);

// The whole file, its holes kept as holes.
LogCopy CopyDatabaseFile(int in, int64_t size, int out);

// The write-ahead log in `in` (size bytes), as SQLite recovers it: its header
// when valid, then every frame up to the last commit whose salts and
// cumulative checksums hold. Nothing when SQLite would take nothing of it.
LogCopy CopyWalPart(int in, int64_t size, int out);

// The rollback journal in `in` (size bytes) beside a database of dbSize bytes
// whose header gives pageSize (0 when it gives none), rewritten as one
// journal that a roll-back applies exactly as the original: the first header's
// page size and original size, then the page records SQLite would write back,
// in order. Nothing when a roll-back writes nothing and cuts nothing.
LogCopy CopyJournalPart(int in, int64_t size, int64_t dbSize, uint32_t pageSize, int out);

// What SQLite takes of the log in `in` (size bytes) beside the database in
// dbFd (dbSize bytes): CopyWalPart of a write-ahead log (wal), else
// CopyJournalPart with the page size the database's header gives.
LogCopy CopyLogPart(bool wal, int in, int64_t size, int dbFd, int64_t dbSize, int out);

// The magic number a rollback journal's headers and its super-journal record start or end with.
inline constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

} // namespace vt
