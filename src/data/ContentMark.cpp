/*
 * Derives a 64-bit content mark for an SQLite database from its file and its write-ahead log,
 * reading both through PageSource so that a path or a handle SQLite holds can feed it.
 * ReadWalHeader and the Frames walker validate the log frame by frame as SQLite's recovery does,
 * and PageMarks keeps one hash per page and their running sum, applying frames only when a commit
 * frame closes them. ReadWithLog records the mark after every commit so that CopyStateFrom can
 * find and copy a recorded state. ContentFollower keeps a PageMarks and the last log position it
 * saw across calls, so follow() only reads frames appended since.
 */
#include "data/ContentMark.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// Header fields are compared against these; only the low bit of the magic may differ, and it picks
// the checksum's byte order.
constexpr uint32_t kWalMagic = 0x377f0682;
constexpr uint32_t kWalVersion = 3007000;
constexpr int64_t kWalHeader = 32;
constexpr int64_t kFrameHeader = 24;
constexpr uint32_t kDefaultPageSize = 4096;
// Pages read from a file at once.
constexpr int64_t kChunkPages = 64;

// The program's own key: a mark is the same for the same pages in every run
// and on every machine, and means nothing outside the program.
constexpr unsigned char kKey[crypto_shorthash_KEYBYTES] = {0x56, 0x61, 0x6e, 0x74, 0x72, 0x65, 0x6c, 0x6c,
                                                           0x65, 0x20, 0x70, 0x61, 0x67, 0x65, 0x73, 0x21};

uint32_t Be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t Le32(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

// A power of two has one bit set, so v & (v - 1) clears it to zero; for example, 4096 passes and
// 4097 does not.
bool PowerOfTwoIn(uint32_t v, uint32_t low, uint32_t high)
{
    return v >= low && v <= high && (v & (v - 1)) == 0;
}

// The log's checksum: pairs of 32-bit words in the byte order its magic
// number gives, summed into each other.
void Checksum(bool bigEndian, const unsigned char* data, int64_t len, uint32_t sum[2])
{
    // Only whole 8-byte steps are summed, so any tail shorter than 8 bytes is ignored; callers
    // pass the 24 header bytes or a page size, both multiples of 8.
    uint32_t s1 = sum[0], s2 = sum[1];
    for (int64_t i = 0; i + 8 <= len; i += 8) {
        s1 += (bigEndian ? Be32(data + i) : Le32(data + i)) + s2;
        s2 += (bigEndian ? Be32(data + i + 4) : Le32(data + i + 4)) + s1;
    }
    sum[0] = s1;
    sum[1] = s2;
}

// The page size a database file's header gives, 0 for none.
uint32_t HeaderPageSize(const unsigned char* header)
{
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return 0;
    // The size is stored big-endian in two bytes, and 65536 is stored as 1. For example, bytes
    // 0x10 0x00 give 0x1000 = 4096, while 0x00 0x01 give 1 << 16 = 65536.
    const uint32_t size = (uint32_t(header[16]) << 8) | (uint32_t(header[17]) << 16);
    return PowerOfTwoIn(size, 512, 65536) ? size : 0;
}

bool SodiumReady()
{
    // Initialised once on first use; every PageHash call goes through it before hashing.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

// ---- the files -------------------------------------------------------------

PathSource::PathSource(const QString& path)
{
    // Never blocking: a pipe or a device in a file's place is no database
    // file nor log, and reads as an error (EINVAL), never as empty.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A missing file leaves error_ at 0, so size() reports 0 and read() reports zeros with
    // success.
    if (fd_ < 0 && errno != ENOENT)
        error_ = errno;
    struct stat st {};
    if (fd_ < 0)
        return;
    const bool stated = ::fstat(fd_, &st) == 0;
    // Anything but a regular file is closed and kept as an error, so later calls fail instead of
    // reading it.
    if (!stated || !S_ISREG(st.st_mode)) {
        error_ = stated ? EINVAL : errno;
        ::close(fd_);
        fd_ = -1;
    }
}

PathSource::~PathSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t PathSource::size()
{
    // With no descriptor, the constructor's outcome decides: an open error gives -1, a missing
    // file gives 0.
    if (fd_ < 0)
        return error_ ? -1 : 0;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        error_ = errno;
    return end < 0 ? -1 : int64_t(end);
}

bool PathSource::read(unsigned char* buf, int64_t len, int64_t off)
{
    int64_t got = 0;
    // pread may return fewer bytes than asked, so the loop carries on from where it stopped until
    // len is met, end of file (n == 0) or an error.
    while (fd_ >= 0 && got < len) {
        const ssize_t n = ::pread(fd_, buf + got, size_t(len - got), off_t(off + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = errno;
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Whatever lies past the file's end, or the whole buffer when there is no descriptor, reads as
    // zeros.
    std::memset(buf + got, 0, size_t(len - got));
    // error_ sticks, so an earlier failure makes every later read fail too.
    return error_ == 0;
}

int64_t SqliteFileSource::size()
{
    // A handle whose pMethods is null is not open and reads as an empty file, matching the
    // missing-file case of PathSource.
    if (!file_ || !file_->pMethods)
        return 0;
    sqlite3_int64 n = 0;
    if (file_->pMethods->xFileSize(file_, &n) != SQLITE_OK) {
        error_ = EIO;
        return -1;
    }
    return int64_t(n);
}

bool SqliteFileSource::read(unsigned char* buf, int64_t len, int64_t off)
{
    if (!file_ || !file_->pMethods) {
        std::memset(buf, 0, size_t(len));
        return true;
    }
    // SQLite fills what lies past the end with zeros and says so.
    const int rc = file_->pMethods->xRead(file_, buf, int(len), sqlite3_int64(off));
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
        return true;
    error_ = EIO;
    return false;
}

// ---- the log ---------------------------------------------------------------

bool ReadWalHeader(PageSource& wal, WalHeader* header)
{
    *header = WalHeader();
    // Only a failed size or read returns false; a short, foreign or corrupt header returns true
    // with valid left false.
    const int64_t size = wal.size();
    if (size < 0)
        return false;
    // SQLite reads a log only when it is longer than its header.
    if (size <= kWalHeader)
        return true;
    unsigned char h[kWalHeader];
    if (!wal.read(h, kWalHeader, 0))
        return false;
    const uint32_t magic = Be32(h);
    // Magic, page size and version are checked before the checksum; any mismatch means SQLite
    // ignores the log.
    if ((magic & ~1u) != kWalMagic || !PowerOfTwoIn(Be32(h + 8), 512, 65536) || Be32(h + 4) != kWalVersion)
        return true;
    uint32_t sum[2] = {0, 0};
    // The checksum covers the first 24 bytes, and the stored pair at offsets 24 and 28 must equal
    // it.
    Checksum(magic & 1, h, kWalHeader - 8, sum);
    if (sum[0] != Be32(h + 24) || sum[1] != Be32(h + 28))
        return true;
    header->valid = true;
    header->bigEndian = magic & 1;
    header->pageSize = Be32(h + 8);
    header->checkpoint = Be32(h + 12);
    header->salt1 = Be32(h + 16);
    header->salt2 = Be32(h + 20);
    // The header's checksum seeds the chain that the first frame continues.
    header->sum1 = sum[0];
    header->sum2 = sum[1];
    return true;
}

namespace {

// The valid frames of a log from frame `from` on (numbered from 1), whose
// cumulative checksum goes on from sum1, sum2.
class Frames {
public:
    // frameSize_ is the 24-byte frame header plus one page, and buf_ holds one frame, reused by
    // each next().
    Frames(PageSource& wal, const WalHeader& header, uint32_t from, uint32_t sum1, uint32_t sum2)
        : wal_(wal), header_(header), next_(from), frameSize_(kFrameHeader + header.pageSize),
          buf_(size_t(frameSize_))
    {
        sum_[0] = sum1;
        sum_[1] = sum2;
        size_ = wal.size();
        failed_ = size_ < 0;
    }
    // The next valid frame, false at the end of the valid ones (or on a read
    // error: failed()).
    bool next()
    {
        if (failed_ || next_ == 0)
            return false;
        // Frames lie back to back after the log header. For example, with 4096-byte pages frame 3
        // starts at 32 + 2 * 4120 = 8272.
        const int64_t off = kWalHeader + int64_t(next_ - 1) * frameSize_;
        // A frame cut short by the end of the log ends the walk without counting as a failure.
        if (off + frameSize_ > size_)
            return false;
        if (!wal_.read(buf_.data(), frameSize_, off)) {
            failed_ = true;
            return false;
        }
        const unsigned char* f = buf_.data();
        // A page number of 0 or salts other than the header's mark a frame left from an earlier
        // generation, which ends the valid run.
        if (Be32(f) == 0 || Be32(f + 8) != header_.salt1 || Be32(f + 12) != header_.salt2)
            return false;
        // The chain is computed on a copy so that an invalid frame leaves sum_ at the last valid
        // frame's value.
        uint32_t sum[2] = {sum_[0], sum_[1]};
        Checksum(header_.bigEndian, f, 8, sum);
        // The checksum covers the first 8 frame header bytes (page number and commit size), then
        // the page, and skips the salts and the stored checksum.
        Checksum(header_.bigEndian, f + kFrameHeader, header_.pageSize, sum);
        if (sum[0] != Be32(f + 16) || sum[1] != Be32(f + 20))
            return false;
        sum_[0] = sum[0];
        sum_[1] = sum[1];
        // Frames yields every valid frame; dropping frames after the last commit is left to the
        // callers, which hold them pending.
        index_ = next_++;
        return true;
    }
    bool failed() const { return failed_; }
    uint32_t index() const { return index_; }
    uint32_t pgno() const { return Be32(buf_.data()); }
    uint32_t commitPages() const { return Be32(buf_.data() + 4); }
    uint32_t sum1() const { return sum_[0]; }
    uint32_t sum2() const { return sum_[1]; }
    uint64_t hash() const { return PageHash(pgno(), buf_.data() + kFrameHeader, header_.pageSize); }

private:
    PageSource& wal_;
    const WalHeader& header_;
    uint32_t next_;
    uint32_t index_ = 0;
    int64_t frameSize_;
    int64_t size_ = 0;
    bool failed_ = false;
    uint32_t sum_[2];
    std::vector<unsigned char> buf_;
};

// The frame `n` of the log ends in that checksum, with the log's salts.
bool FrameEndsIn(PageSource& wal, const WalHeader& header, uint32_t n, uint32_t sum1, uint32_t sum2,
                 bool* failed)
{
    const int64_t frameSize = kFrameHeader + header.pageSize;
    // Same offset formula as Frames::next, so n must be at least 1.
    const int64_t off = kWalHeader + int64_t(n - 1) * frameSize;
    const int64_t size = wal.size();
    unsigned char f[kFrameHeader];
    // Only a failed size, or a failed read of a frame that lies wholly inside the log, sets
    // *failed; a log truncated before frame n just returns false.
    if (size < 0 || (off + frameSize <= size && !wal.read(f, kFrameHeader, off))) {
        *failed = true;
        return false;
    }
    // Matching salts and checksum show that frame n was not written over since it was last seen,
    // so the chain can go on from it.
    return off + frameSize <= size && Be32(f + 8) == header.salt1 && Be32(f + 12) == header.salt2 &&
           Be32(f + 16) == sum1 && Be32(f + 20) == sum2;
}

} // namespace

// ---- the marks -------------------------------------------------------------

uint64_t PageHash(uint32_t pgno, const unsigned char* bytes, uint32_t size)
{
    // The return value is ignored; sodium_init is only made to run once before the first hash.
    SodiumReady();
    // A key of its own for each page number: the same bytes on another page
    // hash to something else.
    unsigned char key[crypto_shorthash_KEYBYTES];
    std::memcpy(key, kKey, sizeof key);
    // The page number is XORed little-endian into the first four key bytes, so page 1 and page 2
    // with equal bytes get different keys.
    for (int i = 0; i < 4; ++i)
        key[i] ^= uint8_t(pgno >> (8 * i));
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, bytes, size, key);
    // The 8-byte digest is read little-endian into the result.
    uint64_t h = 0;
    for (int i = 0; i < 8; ++i)
        h |= uint64_t(out[i]) << (8 * i);
    return h;
}

bool PageMarks::load(PageSource& file, uint32_t pageSize)
{
    *this = PageMarks();
    const int64_t size = file.size();
    if (size < 0)
        return false;
    unsigned char header[100];
    if (!file.read(header, sizeof header, 0))
        return false;
    // An empty file has no header to read, since its 100 bytes come back as zeros, so the given
    // size or the default is used.
    pageSize_ = size > 0 ? HeaderPageSize(header) : 0;
    if (!pageSize_)
        pageSize_ = pageSize ? pageSize : kDefaultPageSize;
    // A trailing partial page counts as a page, its missing bytes read as zeros. For example,
    // 10000 bytes with 4096-byte pages gives 3 pages.
    const int64_t pages = (size + pageSize_ - 1) / pageSize_;
    if (pages > int64_t(UINT32_MAX))
        return false;
    if (!fill(uint32_t(pages), file))
        return false;
    pages_ = uint32_t(pages);
    // The sum wraps modulo 2^64 through unsigned overflow, so page order does not matter.
    for (const uint64_t h : hashes_)
        sum_ += h;
    return true;
}

bool PageMarks::fill(uint32_t upTo, PageSource& file)
{
    if (hashes_.size() >= upTo)
        return true;
    hashes_.reserve(upTo);
    while (hashes_.size() < upTo) {
        const uint32_t first = uint32_t(hashes_.size()) + 1;
        // Pages are hashed in batches of up to 64. For example, upTo 130 from empty reads batches
        // of 64, 64 and 2 pages.
        const int64_t n = std::min<int64_t>(kChunkPages, int64_t(upTo) - first + 1);
        buf_.resize(size_t(n * pageSize_));
        // On a read error the pages hashed so far stay in hashes_, and the next call carries on
        // after them.
        if (!file.read(buf_.data(), n * pageSize_, int64_t(first - 1) * pageSize_))
            return false;
        for (int64_t i = 0; i < n; ++i)
            hashes_.push_back(PageHash(first + uint32_t(i), buf_.data() + i * pageSize_, pageSize_));
    }
    return true;
}

bool PageMarks::put(uint32_t pgno, uint64_t h, PageSource& file)
{
    // fill ensures hashes_ reaches pgno, so the index below is in range for any pgno of at least
    // 1.
    if (!fill(pgno, file))
        return false;
    uint64_t& was = hashes_[pgno - 1];
    // A page past the database's end is stored but not summed; resize adds it once the database
    // grows over it.
    if (pgno <= pages_)
        sum_ += h - was;
    was = h;
    return true;
}

bool PageMarks::resize(uint32_t pages, PageSource& file)
{
    if (!fill(pages, file))
        return false;
    // Only one of the two loops runs: growing adds the hashes of the pages newly inside, shrinking
    // removes those now outside.
    for (uint32_t p = pages_ + 1; p <= pages; ++p)
        sum_ += hashes_[p - 1];
    for (uint32_t p = pages + 1; p <= pages_; ++p)
        sum_ -= hashes_[p - 1];
    pages_ = pages;
    return true;
}

bool PageMarks::hashOf(uint32_t pgno, PageSource& file, uint64_t* h)
{
    if (!fill(pgno, file))
        return false;
    *h = hashes_[pgno - 1];
    return true;
}

// Hashes past the end, put from old frames, are dropped so that fill later reads those pages from
// the file again.
void PageMarks::forgetPastEnd() { hashes_.resize(std::min<size_t>(hashes_.size(), pages_)); }

// ---- the start ---------------------------------------------------------------

int64_t LogReading::holds(const ContentState& state) const
{
    // A reading that failed, or a state taken at another page size, can match nothing.
    if (!ok || state.pageSize != pageSize)
        return -1;
    // The file alone is checked first, so it wins over a commit with the same pages and mark.
    if (state.pages == filePages && state.mark == fileMark)
        return 0;
    for (const LogCommit& c : commits)
        if (c.pages == state.pages && c.mark == state.mark)
            return c.frame;
    return -1;
}

bool LogReading::fileFits(const ContentState& state) const
{
    if (!state.baseKnown)
        return true;
    // Every hash the log gives each page, including frames of later commits, which a checkpoint
    // may already have copied into the file.
    std::map<uint32_t, std::vector<uint64_t>> versions;
    for (const LogFrame& f : frames)
        versions[f.pgno].push_back(f.hash);
    // The pages with frames up to the state's position, sorted and unique, to line up with
    // state.base, which ContentFollower::state fills from a map ordered by page number.
    std::vector<uint32_t> touched;
    for (const LogFrame& f : frames)
        if (f.frame <= state.log.frames)
            touched.push_back(f.pgno);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    if (touched.size() != state.base.size())
        return false;
    std::vector<unsigned char> zeros;
    for (size_t i = 0; i < touched.size(); ++i) {
        const uint32_t pgno = touched[i];
        if (state.base[i].first != pgno)
            return false;
        uint64_t now = 0;
        // Pages past the file's end read as zeros, as PageSource does.
        if (pgno <= fileHashes.size()) {
            now = fileHashes[pgno - 1];
        } else {
            zeros.assign(pageSize, 0);
            now = PageHash(pgno, zeros.data(), pageSize);
        }
        const std::vector<uint64_t>& v = versions[pgno];
        // The file's page passes when it is the recorded pre-log version or any version the log
        // holds of it.
        if (now != state.base[i].second && std::find(v.begin(), v.end(), now) == v.end())
            return false;
    }
    return true;
}

bool LogReading::continues(const LogPosition& at) const
{
    if (!ok || !header.sameGeneration(at))
        return false;
    // With no frames seen, the position must carry the header's own checksum.
    if (at.frames == 0)
        return header.sum1 == at.sum1 && header.sum2 == at.sum2;
    for (const LogCommit& c : commits)
        if (c.frame == at.frames)
            return c.sum1 == at.sum1 && c.sum2 == at.sum2;
    return false;
}

LogReading ReadWithLog(PageSource& file, PageSource& wal)
{
    LogReading r;
    // Marks the reading failed with the source's error (EIO when it gives none) and returns a copy
    // to hand back directly.
    const auto failed = [&r](const PageSource& source) {
        r.ok = false;
        r.error = source.error() ? source.error() : EIO;
        return r;
    };
    if (!ReadWalHeader(wal, &r.header))
        return failed(wal);
    PageMarks marks;
    if (!marks.load(file, r.header.valid ? r.header.pageSize : 0))
        return failed(file);
    r.pageSize = marks.pageSize();
    r.filePages = marks.pages();
    r.fileMark = marks.mark();
    r.fileHashes = marks.hashes();
    // Frames of another page size than the file's are no pages of it.
    if (!r.header.valid || r.header.pageSize != r.pageSize)
        return r;
    // The walk starts at frame 1 and its chain continues the header's checksum.
    Frames frames(wal, r.header, 1, r.header.sum1, r.header.sum2);
    std::vector<LogFrame> pending;
    while (frames.next()) {
        pending.push_back({frames.index(), frames.pgno(), frames.hash()});
        // Non-commit frames wait in pending; those still pending when the walk ends are dropped,
        // as SQLite drops an unfinished transaction.
        if (frames.commitPages() == 0)
            continue;
        for (const LogFrame& f : pending)
            if (!marks.put(f.pgno, f.hash, file))
                return failed(file);
        r.frames.insert(r.frames.end(), pending.begin(), pending.end());
        pending.clear();
        if (!marks.resize(frames.commitPages(), file))
            return failed(file);
        // Each commit records its frame, size, mark and checksum pair, which holds() and
        // continues() match states against.
        r.commits.push_back({frames.index(), marks.pages(), marks.mark(), frames.sum1(), frames.sum2()});
    }
    if (frames.failed())
        return failed(wal);
    return r;
}

namespace {

// len bytes of `in` from offset 0 into `out`; false with *errnum on an error.
bool CopyBytes(PageSource& in, int64_t len, int out, int* errnum)
{
    // Copies in 1 MiB blocks to the same offsets in out, so out need not be positioned first.
    std::vector<unsigned char> buf(size_t(1) << 20);
    for (int64_t off = 0; off < len;) {
        const int64_t n = std::min<int64_t>(int64_t(buf.size()), len - off);
        if (!in.read(buf.data(), n, off)) {
            *errnum = in.error() ? in.error() : EIO;
            return false;
        }
        for (int64_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out, buf.data() + done, size_t(n - done), off + done);
            if (w < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes would loop forever, so it is taken as EIO.
            if (w <= 0) {
                *errnum = w < 0 ? errno : EIO;
                return false;
            }
            done += w;
        }
        off += n;
    }
    // The copy counts as done only once out is flushed to storage.
    if (::fsync(out) != 0) {
        *errnum = errno;
        return false;
    }
    return true;
}

} // namespace

bool CopyStateFrom(PageSource& file, PageSource& wal, const ContentState& state, int out, int outWal,
                   bool* found, int* errnum)
{
    *found = false;
    *errnum = 0;
    const LogReading read = ReadWithLog(file, wal);
    if (!read.ok) {
        *errnum = read.error ? read.error : EIO;
        return false;
    }
    // Not being held is no error: the call returns true with *found false and writes nothing.
    const int64_t at = read.holds(state);
    if (at < 0)
        return true;
    *found = true;
    const int64_t size = file.size();
    if (size < 0) {
        *errnum = file.error() ? file.error() : EIO;
        return false;
    }
    if (!CopyBytes(file, size, out, errnum))
        return false;
    if (at == 0)
        return true;
    // The log is copied up to the commit's frame and nothing after it. For example, frame 2 with
    // 4096-byte pages copies 32 + 2 * 4120 = 8272 bytes.
    return CopyBytes(wal, kWalHeader + at * (kFrameHeader + int64_t(read.header.pageSize)), outWal, errnum);
}

// ---- the running program -----------------------------------------------------

bool ContentFollower::walk(PageSource& file, PageSource& wal, const WalHeader& header, uint32_t from,
                           uint32_t sum1, uint32_t sum2)
{
    Frames frames(wal, header, from, sum1, sum2);
    std::vector<std::pair<uint32_t, uint64_t>> pending;
    while (frames.next()) {
        pending.emplace_back(frames.pgno(), frames.hash());
        if (frames.commitPages() == 0)
            continue;
        for (const auto& [pgno, h] : pending) {
            uint64_t before = 0;
            // Only a page's first appearance in the log records its pre-log hash; a failed read
            // skips it here, and put below then fails on the same fill.
            if (!base_.count(pgno) && marks_.hashOf(pgno, file, &before))
                base_[pgno] = before;
            if (!marks_.put(pgno, h, file)) {
                error_ = file.error() ? file.error() : EIO;
                return false;
            }
        }
        pending.clear();
        if (!marks_.resize(frames.commitPages(), file)) {
            error_ = file.error() ? file.error() : EIO;
            return false;
        }
        // seen_ moves only at commit frames, so a later follow() starts after the last commit and
        // rereads any unfinished transaction.
        seen_ = {true,           header.salt1,  header.salt2, header.checkpoint,
                 frames.index(), frames.sum1(), frames.sum2()};
    }
    if (frames.failed()) {
        error_ = wal.error() ? wal.error() : EIO;
        return false;
    }
    return true;
}

bool ContentFollower::recompute(PageSource& file, PageSource& wal)
{
    error_ = 0;
    // An invalid seen_ makes the next follow() take its starting-over path.
    seen_ = {};
    base_.clear();
    WalHeader header;
    if (!ReadWalHeader(wal, &header)) {
        error_ = wal.error() ? wal.error() : EIO;
        return false;
    }
    if (!marks_.load(file, header.valid ? header.pageSize : 0)) {
        error_ = file.error() ? file.error() : EIO;
        return false;
    }
    // With no usable log, the file alone is the state and seen_ stays invalid.
    if (!header.valid || header.pageSize != marks_.pageSize())
        return true;
    seen_ = {true, header.salt1, header.salt2, header.checkpoint, 0, header.sum1, header.sum2};
    return walk(file, wal, header, 1, header.sum1, header.sum2);
}

bool ContentFollower::follow(PageSource& file, PageSource& wal, bool othersWrote)
{
    error_ = 0;
    WalHeader header;
    if (!ReadWalHeader(wal, &header)) {
        error_ = wal.error() ? wal.error() : EIO;
        return false;
    }
    // Emptied (another program's checkpoint), or of another page size: from the files.
    if (!header.valid || header.pageSize != marks_.pageSize())
        return false;
    // Same salts and checkpoint number: the log was only appended to since the last look.
    if (header.sameGeneration(seen_)) {
        bool failed = false;
        // The last frame looked at is still there as it was: the frames after it go on from it.
        if (seen_.frames > 0 && !FrameEndsIn(wal, header, seen_.frames, seen_.sum1, seen_.sum2, &failed)) {
            if (failed)
                error_ = wal.error() ? wal.error() : EIO;
            return false;
        }
        return walk(file, wal, header, seen_.frames + 1, seen_.sum1, seen_.sum2);
    }
    // The log started over. Only this connection wrote since its last look:
    // every frame of the log before was looked at, and all of them were in
    // the file when it started over, as the state followed holds it.
    if (othersWrote)
        return false;
    // With the log reset, pages past the end and pre-log hashes no longer hold, and seen_ restarts
    // at frame 0 of the new header.
    marks_.forgetPastEnd();
    base_.clear();
    seen_ = {true, header.salt1, header.salt2, header.checkpoint, 0, header.sum1, header.sum2};
    return walk(file, wal, header, 1, header.sum1, header.sum2);
}

ContentState ContentFollower::state() const
{
    ContentState s;
    s.pageSize = marks_.pageSize();
    s.pages = marks_.pages();
    s.mark = marks_.mark();
    s.log = seen_;
    // Beyond kMaxBase pages the list is left out, and fileFits then accepts any file.
    s.baseKnown = base_.size() <= size_t(ContentState::kMaxBase);
    if (s.baseKnown)
        s.base.assign(base_.begin(), base_.end());
    return s;
}

} // namespace vt
