#include "data/DbLogCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vt
{

namespace
{

constexpr int64_t kBlock = 4096;
constexpr int64_t kWindow = 1 << 20;

uint32_t Be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t Le32(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

void PutBe32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool PowerOfTwoIn(uint32_t v, uint32_t low, uint32_t high)
{
    return v >= low && v <= high && (v & (v - 1)) == 0;
}

// Reads a file through a window of its bytes, never past the size it had
// when it was looked at: a file that grows meanwhile is read as it was.
class Reader
{
public:
    // window: how much is read at once at least (0: only what is asked for).
    Reader(int fd, int64_t size, int64_t window = kWindow) : fd_(fd), size_(size), window_(window) {}
    int64_t size() const { return size_; }
    int errnum() const { return errnum_; }
    // The len bytes at off, or nullptr when they run past the end (or cannot be read).
    const unsigned char* at(int64_t off, int64_t len)
    {
        if (off < 0 || len < 0 || off > size_ || len > size_ - off)
            return nullptr;
        if (off >= from_ && off + len <= from_ + int64_t(buf_.size()))
            return buf_.data() + (off - from_);
        const int64_t want = std::min(std::max(len, window_), size_ - off);
        buf_.resize(size_t(want));
        int64_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd_, buf_.data() + got, size_t(want - got), off + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    errnum_ = errno;
                break;
            }
            got += n;
        }
        buf_.resize(size_t(got));
        from_ = off;
        return got >= len ? buf_.data() : nullptr;
    }

private:
    int fd_;
    int64_t size_;
    int64_t window_;
    int64_t from_ = 0;
    int errnum_ = 0;
    std::vector<unsigned char> buf_;
};

// Writes a fresh file, leaving every whole block of zeros a hole: a copy
// takes on disk what its bytes take, not what their count is.
class Writer
{
public:
    explicit Writer(int fd) : fd_(fd) {}
    int errnum() const { return errnum_; }
    bool put(const unsigned char* data, int64_t len, int64_t off)
    {
        while (len > 0 && !errnum_) {
            // Up to the next block boundary of the file, so holes fall on blocks.
            const int64_t n = std::min(len, kBlock - off % kBlock);
            if (std::any_of(data, data + n, [](unsigned char c) { return c != 0; })) {
                int64_t done = 0;
                while (done < n) {
                    const ssize_t w = ::pwrite(fd_, data + done, size_t(n - done), off + done);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        errnum_ = w < 0 ? errno : EIO;
                        return false;
                    }
                    done += w;
                }
            }
            data += n;
            off += n;
            len -= n;
        }
        return !errnum_;
    }
    // The file's length; the bytes not written read as zeros.
    bool finish(int64_t length)
    {
        if (!errnum_ && ::ftruncate(fd_, length) != 0)
            errnum_ = errno;
        return !errnum_;
    }

private:
    int fd_;
    int errnum_ = 0;
};

LogCopy Failed(int errnum)
{
    LogCopy c;
    c.ok = false;
    c.errnum = errnum ? errnum : EIO;
    return c;
}

// SQLite's checksum of a write-ahead log: pairs of 32-bit words, read in the
// byte order the log's magic number gives, summed into each other.
void WalChecksum(bool bigEndian, const unsigned char* data, int64_t len, uint32_t sum[2])
{
    uint32_t s1 = sum[0], s2 = sum[1];
    for (int64_t i = 0; i + 8 <= len; i += 8) {
        const uint32_t a = bigEndian ? Be32(data + i) : Le32(data + i);
        const uint32_t b = bigEndian ? Be32(data + i + 4) : Le32(data + i + 4);
        s1 += a + s2;
        s2 += b + s1;
    }
    sum[0] = s1;
    sum[1] = s2;
}

constexpr uint32_t kWalMagic = 0x377f0682;
constexpr uint32_t kWalVersion = 3007000;
constexpr int64_t kWalHeader = 32;
constexpr int64_t kFrameHeader = 24;

// The page holding the byte SQLite locks the file at (1 GiB), never in a journal.
constexpr uint32_t kPendingByte = 0x40000000;
// SQLite's sector size before a journal's first header gives its own.
constexpr int64_t kFirstSector = 512;

// SQLite's checksum of a journal's page record: its seed plus every 200th
// byte of the page, from the end.
uint32_t PageChecksum(uint32_t seed, const unsigned char* page, uint32_t pageSize)
{
    uint32_t sum = seed;
    for (int64_t i = int64_t(pageSize) - 200; i > 0; i -= 200)
        sum += page[i];
    return sum;
}

enum class Found { Nothing, Header, Unreadable };

// The header of a write-ahead log into header, when SQLite takes the log:
// Nothing when it takes it as empty.
Found ReadWalHeader(Reader& reader, unsigned char header[kWalHeader])
{
    // SQLite reads a log only when it is longer than its header.
    if (reader.size() <= kWalHeader)
        return Found::Nothing;
    const unsigned char* h = reader.at(0, kWalHeader);
    if (!h)
        return Found::Unreadable;
    std::memcpy(header, h, kWalHeader);
    const uint32_t magic = Be32(header);
    // A header that is not one, or that a crash left half written: SQLite
    // takes the log as empty.
    if ((magic & ~1u) != kWalMagic || !PowerOfTwoIn(Be32(header + 8), 512, 65536))
        return Found::Nothing;
    uint32_t sum[2] = {0, 0};
    WalChecksum(magic & 1, header, kWalHeader - 8, sum);
    if (sum[0] != Be32(header + 24) || sum[1] != Be32(header + 28))
        return Found::Nothing;
    return Found::Header;
}

// The page size a database file's header gives (bytes 16-17), 0 when none is
// valid: the page size SQLite reads a journal with when the journal gives none.
uint32_t DatabasePageSize(const unsigned char* header, int64_t length)
{
    if (length < 18)
        return 0;
    const uint32_t size = (uint32_t(header[16]) << 8) | (uint32_t(header[17]) << 16);
    return PowerOfTwoIn(size, 512, 65536) ? size : 0;
}

} // namespace

LogUse WalUse(int in, int64_t size)
{
    Reader reader(in, size, 0);
    unsigned char header[kWalHeader];
    const Found found = ReadWalHeader(reader, header);
    LogUse use;
    use.ok = found != Found::Unreadable;
    use.errnum = use.ok ? 0 : (reader.errnum() ? reader.errnum() : EIO);
    use.ignored = found == Found::Nothing;
    return use;
}

LogUse JournalUse(int in, int64_t size, int64_t dbSize)
{
    LogUse use;
    // Beside an empty database SQLite deletes a journal unread; an empty
    // journal beside one with pages is no hot journal.
    if (size <= 0 || dbSize <= 0) {
        use.ignored = dbSize > 0;
        return use;
    }
    Reader reader(in, size, 0);
    const unsigned char* first = reader.at(0, 1);
    if (!first) {
        use.ok = false;
        use.errnum = reader.errnum() ? reader.errnum() : EIO;
        return use;
    }
    use.ignored = *first == 0;
    return use;
}

LogCopy CopyDatabaseFile(int in, int64_t size, int out)
{
    Reader reader(in, size);
    Writer writer(out);
    int64_t off = 0;
    while (off < size) {
        // Only the parts that hold data are read; a hole stays one.
        off_t data = ::lseek(in, off_t(off), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // a hole to the end
            data = off_t(off); // no way to ask: read everything
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole <= data)
            hole = off_t(size);
        const int64_t end = std::min<int64_t>(hole, size);
        for (int64_t at = data; at < end;) {
            const int64_t n = std::min(kWindow, end - at);
            const unsigned char* bytes = reader.at(at, n);
            if (!bytes)
                return Failed(reader.errnum());
            if (!writer.put(bytes, n, at))
                return Failed(writer.errnum());
            at += n;
        }
        off = std::max<int64_t>(end, off + 1);
    }
    if (!writer.finish(size))
        return Failed(writer.errnum());
    LogCopy c;
    c.length = size;
    return c;
}

LogCopy CopyWalPart(int in, int64_t size, int out)
{
    LogCopy none;
    Reader reader(in, size);
    unsigned char header[kWalHeader];
    const Found found = ReadWalHeader(reader, header);
    if (found == Found::Unreadable)
        return Failed(reader.errnum());
    if (found == Found::Nothing)
        return none;
    const uint32_t pageSize = Be32(header + 8);
    const bool bigEndian = Be32(header) & 1;
    uint32_t sum[2] = {0, 0};
    WalChecksum(bigEndian, header, kWalHeader - 8, sum);

    Writer writer(out);
    if (!writer.put(header, kWalHeader, 0))
        return Failed(writer.errnum());
    // A byte past the header lets SQLite read the header, and refuse an
    // unknown version, on the copy as it does on the log.
    int64_t used = kWalHeader + 1;
    if (Be32(header + 4) == kWalVersion) {
        const int64_t frameSize = kFrameHeader + pageSize;
        const int64_t frames = (size - kWalHeader) / frameSize;
        for (int64_t i = 0; i < frames; ++i) {
            const int64_t off = kWalHeader + i * frameSize;
            const unsigned char* f = reader.at(off, frameSize);
            if (!f)
                return Failed(reader.errnum());
            // Each frame carries the header's salts, a page number and the
            // checksum of everything before it: the first that does not ends the log.
            if (std::memcmp(f + 8, header + 16, 8) != 0 || Be32(f) == 0)
                break;
            WalChecksum(bigEndian, f, 8, sum);
            WalChecksum(bigEndian, f + kFrameHeader, pageSize, sum);
            if (sum[0] != Be32(f + 16) || sum[1] != Be32(f + 20))
                break;
            if (!writer.put(f, frameSize, off))
                return Failed(writer.errnum());
            // Only what a commit ended is read; the frames after the last one are not.
            if (Be32(f + 4) != 0)
                used = off + frameSize;
        }
    }
    if (!writer.finish(used))
        return Failed(writer.errnum());
    LogCopy c;
    c.length = used;
    return c;
}

LogCopy CopyJournalPart(int in, int64_t size, int64_t dbSize, uint32_t pageSize, int out)
{
    LogCopy none;
    // An empty database has its journal deleted unread.
    if (size <= 0 || dbSize <= 0)
        return none;
    Reader reader(in, size);
    const unsigned char* first = reader.at(0, 1);
    if (!first)
        return Failed(reader.errnum());
    // A journal whose first byte is zero is no hot journal: SQLite leaves it be.
    if (*first == 0)
        return none;

    Writer writer(out);
    int64_t sector = kFirstSector;
    int64_t off = 0;          // where SQLite reads next
    bool haveHeader = false;  // the first header was read
    uint32_t seed = 0;        // the checksum seed of the header being read
    uint32_t canonSeed = 0;   // the copy's one seed: the first header's
    uint32_t originalPages = 0;
    uint32_t pages = 0;       // size of the page records
    uint32_t written = 0;     // records in the copy
    bool ended = false;
    while (!ended) {
        // The next header starts at a sector boundary; a journal too short
        // for one, or a header without the magic, ends the roll-back.
        const int64_t hdr = off == 0 ? 0 : ((off - 1) / sector + 1) * sector;
        if (hdr + sector > size)
            break;
        const unsigned char* h = reader.at(hdr, 28);
        if (!h)
            return Failed(reader.errnum());
        if (std::memcmp(h, kJournalMagic, 8) != 0)
            break;
        uint32_t records = Be32(h + 8);
        seed = Be32(h + 12);
        if (!haveHeader) {
            const uint32_t headerSector = Be32(h + 20);
            uint32_t headerPage = Be32(h + 24);
            if (headerPage == 0)
                headerPage = pageSize ? pageSize : 4096;
            // Sizes out of range: the header was never finished.
            if (!PowerOfTwoIn(headerPage, 512, 65536) || !PowerOfTwoIn(headerSector, 32, 65536))
                break;
            pages = headerPage;
            sector = headerSector;
            originalPages = Be32(h + 16);
            canonSeed = seed;
            haveHeader = true;
        }
        off = hdr + sector;
        const int64_t recordSize = int64_t(pages) + 8;
        // All records to the end of the file (a journal written without syncs).
        if (records == 0xffffffffu)
            records = uint32_t((size - sector) / recordSize);
        const uint32_t lockPage = kPendingByte / pages + 1;
        for (uint32_t r = 0; r < records; ++r) {
            const int64_t at = off;
            // A record cut short by the end of the file ends the roll-back.
            if (at + 4 + int64_t(pages) > size) {
                ended = true;
                break;
            }
            const unsigned char* p = reader.at(at, 4);
            if (!p)
                return Failed(reader.errnum());
            const uint32_t pgno = Be32(p);
            off += recordSize;
            if (pgno == 0 || pgno == lockPage) {
                ended = true;
                break;
            }
            // A page past the original size is passed over, its checksum unread.
            if (pgno > originalPages)
                continue;
            if (at + recordSize > size) {
                ended = true;
                break;
            }
            const unsigned char* rec = reader.at(at, recordSize);
            if (!rec)
                return Failed(reader.errnum());
            if (Be32(rec + 4 + pages) != PageChecksum(seed, rec + 4, pages)) {
                ended = true;
                break;
            }
            // Written as the copy's record: same page, same bytes, the copy's seed.
            const int64_t to = kFirstSector + int64_t(written) * recordSize;
            unsigned char tail[4];
            PutBe32(tail, PageChecksum(canonSeed, rec + 4, pages));
            if (!writer.put(rec, 4 + int64_t(pages), to) || !writer.put(tail, 4, to + 4 + pages))
                return Failed(writer.errnum());
            ++written;
        }
    }
    // No header read: SQLite neither cuts the file nor writes a page.
    if (!haveHeader)
        return none;
    unsigned char header[kFirstSector] = {};
    std::memcpy(header, kJournalMagic, 8);
    PutBe32(header + 8, written);
    PutBe32(header + 12, canonSeed);
    PutBe32(header + 16, originalPages);
    PutBe32(header + 20, uint32_t(kFirstSector));
    PutBe32(header + 24, pages);
    // Eight zero bytes close the copy: its end names no other journal.
    const int64_t length = kFirstSector + int64_t(written) * (int64_t(pages) + 8) + 8;
    if (!writer.put(header, kFirstSector, 0) || !writer.finish(length))
        return Failed(writer.errnum());
    LogCopy c;
    c.length = length;
    return c;
}

LogCopy CopyLogPart(bool wal, int in, int64_t size, int dbFd, int64_t dbSize, int out)
{
    if (wal)
        return CopyWalPart(in, size, out);
    unsigned char head[100] = {};
    const ssize_t n = ::pread(dbFd, head, sizeof head, 0);
    return CopyJournalPart(in, size, dbSize, DatabasePageSize(head, n), out);
}

} // namespace vt
