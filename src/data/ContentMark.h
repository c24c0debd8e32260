#pragma once
// What a database holds, told by its contents, wherever its file lies: the
// mark of its logical state, the file with its write-ahead log applied as
// SQLite reads it. That database is pages 1..n; the mark is the sum (mod
// 2^64) over its pages of a keyed hash (SipHash, a key of the program's own)
// of the page's bytes and its number. A page replaced changes the sum in one
// step, so the mark follows the database from commit to commit at the cost
// of the pages written.
//
// The write-ahead log is read as SQLite's recovery reads it (the format of
// https://www.sqlite.org/fileformat2.html#walformat): a header (magic number,
// version, page size, checkpoint sequence number, two salts, its checksum),
// then frames of a page each (its number, the database's size in pages after
// a commit for the frame that ends one, the salts, the cumulative checksum of
// all before it), valid while their salts are the header's and the checksum
// chain holds, and taken only up to the last valid commit frame.
#include "core/OpenMeetingRecord.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct sqlite3_file;

namespace vt {

// A file read by offset.
class PageSource {
public:
    virtual ~PageSource() = default;
    // Its size in bytes, -1 when it cannot be told.
    virtual int64_t size() = 0;
    // len bytes at off into buf, the bytes past its end as zeros; false on a
    // read error (error() tells which).
    virtual bool read(unsigned char* buf, int64_t len, int64_t off) = 0;
    virtual int error() const = 0;
};

// A file by its name, through a descriptor of its own; a file that is not
// there reads as empty. Only for files no connection of this process has
// open: closing any descriptor of a database file drops every lock the
// process holds on it, SQLite's included.
class PathSource : public PageSource {
public:
    explicit PathSource(const QString& path);
    ~PathSource() override;
    PathSource(const PathSource&) = delete;
    PathSource& operator=(const PathSource&) = delete;
    bool present() const { return fd_ >= 0; }
    int64_t size() override;
    bool read(unsigned char* buf, int64_t len, int64_t off) override;
    int error() const override { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// A file through a handle SQLite holds open (a connection's database file or
// its log, see SQLITE_FCNTL_FILE_POINTER and SQLITE_FCNTL_JOURNAL_POINTER):
// nothing is opened or closed. A handle that is not open reads as empty.
class SqliteFileSource : public PageSource {
public:
    explicit SqliteFileSource(sqlite3_file* file) : file_(file) {}
    int64_t size() override;
    bool read(unsigned char* buf, int64_t len, int64_t off) override;
    int error() const override { return error_; }

private:
    sqlite3_file* file_;
    int error_ = 0;
};

// The header of a write-ahead log.
struct WalHeader {
    bool valid = false; // SQLite takes it (else the log is empty to it)
    bool bigEndian = false;
    uint32_t pageSize = 0, checkpoint = 0, salt1 = 0, salt2 = 0, sum1 = 0, sum2 = 0;
    bool sameGeneration(const LogPosition& p) const
    {
        return valid && p.valid && salt1 == p.salt1 && salt2 == p.salt2 && checkpoint == p.checkpoint;
    }
};
// False on a read error.
bool ReadWalHeader(PageSource& wal, WalHeader* header);

// The hash of page `pgno` holding `bytes` (size bytes).
uint64_t PageHash(uint32_t pgno, const unsigned char* bytes, uint32_t size);

// The pages of one logical state, each by its hash, and their sum. Pages past
// the database's end keep their hashes while the log goes on (SQLite reads a
// page from its latest frame, whatever came between), those never written
// in the log come from the database file (zeros past its end).
class PageMarks {
public:
    // The file alone, with the page size its header gives (or `pageSize`,
    // the log's, when given and the file is empty); false on a read error.
    bool load(PageSource& file, uint32_t pageSize = 0);
    uint32_t pageSize() const { return pageSize_; }
    uint32_t pages() const { return pages_; }
    uint64_t mark() const { return sum_; }
    // Page `pgno` now hashes to h.
    bool put(uint32_t pgno, uint64_t h, PageSource& file);
    // The database is `pages` long now.
    bool resize(uint32_t pages, PageSource& file);
    // The hash page `pgno` has now (read from the file when it was never
    // looked at); false on a read error.
    bool hashOf(uint32_t pgno, PageSource& file, uint64_t* h);
    // Every page's hash, the file's own past the end of the database too.
    const std::vector<uint64_t>& hashes() const { return hashes_; }
    // The log started over: the file alone holds every page, and none past the end.
    void forgetPastEnd();

private:
    bool fill(uint32_t upTo, PageSource& file);
    uint32_t pageSize_ = 0;
    uint32_t pages_ = 0;
    uint64_t sum_ = 0;
    std::vector<uint64_t> hashes_; // by page number - 1
    std::vector<unsigned char> buf_;
};

// What the start finds of a database and its log: the mark of the file
// alone, and after every valid commit frame of the log, in order.
struct LogCommit {
    uint32_t frame = 0; // its number in the log, from 1
    uint32_t pages = 0;
    uint64_t mark = 0;
    uint32_t sum1 = 0, sum2 = 0;
};
struct LogFrame {
    uint32_t frame = 0, pgno = 0;
    uint64_t hash = 0;
};
struct LogReading {
    bool ok = true; // false: a file could not be read (error tells why)
    int error = 0;
    uint32_t pageSize = 0;  // the file's
    uint32_t filePages = 0; // the file alone
    uint64_t fileMark = 0;
    std::vector<uint64_t> fileHashes; // the file's pages, by number - 1
    WalHeader header;
    std::vector<LogCommit> commits;
    std::vector<LogFrame> frames; // those up to the last commit, in order
    // The frame after whose commit (0: the file alone) the database held
    // `state`, -1 when after none.
    int64_t holds(const ContentState& state) const;
    // The log holds commits SQLite would apply.
    bool hasCommits() const { return !commits.empty(); }
    // The log is the one whose position `at` was recorded: the same
    // generation, with a valid commit at that frame ending in that checksum
    // (for no frame: the header's own).
    bool continues(const LogPosition& at) const;
    // Commits after that position.
    bool commitsAfter(const LogPosition& at) const
    {
        return !commits.empty() && commits.back().frame > at.frames;
    }
    // Each page the log held frames of at the state's position holds in the
    // file what it held before the log's first frame of it (as recorded), or
    // one of the log's frames of it that a checkpoint copied: the file is
    // the one the log was written on, not another that only the log's pages
    // tell from it. True when the state does not tell those pages.
    bool fileFits(const ContentState& state) const;
};
LogReading ReadWithLog(PageSource& file, PageSource& wal);

// Writes the database read from `file` with `wal` over it as it stood in
// `state`, which the file alone or the log up to one of its commits must
// hold (LogReading::holds): the file's bytes into `out` and, for a commit in
// the log, the log up to that commit into `outWal` (nothing otherwise), so
// that SQLite opening the copy reads exactly that state, and nothing any
// commit after it (another program's, say) wrote. *found false when neither
// holds it; false with *errnum on a read or write error.
bool CopyStateFrom(PageSource& file, PageSource& wal, const ContentState& state, int out, int outWal,
                   bool* found, int* errnum);

// Follows the logical state of a database a connection has open, from commit
// to commit: after each, brought up to date from the frames appended to the
// log since it last looked (also those of another program).
class ContentFollower {
public:
    // From the files as they are (the caller holds a read transaction, so
    // that no checkpoint writes the file meanwhile); false on a read error.
    bool recompute(PageSource& file, PageSource& wal);
    // From the frames appended since: false when it cannot be sure it
    // followed every commit (the log started over while another connection
    // wrote, a frame it read was written over, a read failed): then
    // recompute() from the files.
    bool follow(PageSource& file, PageSource& wal, bool othersWrote);
    ContentState state() const;
    int error() const { return error_; }

private:
    bool walk(PageSource& file, PageSource& wal, const WalHeader& header, uint32_t from, uint32_t sum1,
              uint32_t sum2);
    PageMarks marks_;
    LogPosition seen_;
    // The pages the log holds frames of up to seen_, each with its hash before the first of them.
    std::map<uint32_t, uint64_t> base_;
    int error_ = 0;
};

} // namespace vt
