#pragma once
// Which meeting the program last had open, and what its database held, kept
// up to date after every commit, so that the next start (also after a kill or
// a power cut) can tell by the contents of the file and of the write-ahead log
// beside its name whether that log was written on top of that file: only then
// may SQLite apply it. Where the file lies (device, inode, birth) only helps;
// the same file copied away and back, on another disk or on a file system
// that makes up its inode numbers is still known by what it holds.
#include "core/FileIdentity.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

// Where the write-ahead log stood at a state recorded: its generation (the
// salts and the checkpoint sequence number of its header, new each time the
// log starts over), how many frames of it were valid up to the commit
// recorded, and the cumulative checksum of the last of them (the header's own
// for none). Not valid when there was no log with a valid header.
struct LogPosition {
    bool valid = false;
    quint32 salt1 = 0, salt2 = 0, checkpoint = 0;
    quint32 frames = 0;
    quint32 sum1 = 0, sum2 = 0;
    bool sameGeneration(const LogPosition& o) const
    {
        return valid && o.valid && salt1 == o.salt1 && salt2 == o.salt2 && checkpoint == o.checkpoint;
    }
    bool operator==(const LogPosition&) const = default;
};

// What a database held: as SQLite reads it (the file with its write-ahead log
// applied) it is pages 1..pages of pageSize bytes, and mark is the sum of a
// keyed hash of each page with its number (see data/ContentMark.h); log is
// where the log stood then.
struct ContentState {
    quint32 pageSize = 0;
    quint32 pages = 0;
    quint64 mark = 0;
    LogPosition log;
    // The pages the log holds frames of up to that position, each with the
    // hash of what the file held there before the log's first frame of it
    // (or, once the log was read from the files, what the file held then):
    // a file the log was written on holds that there, or one of the log's
    // own frames of the page that a checkpoint copied. Not known (left out
    // of the record) when there are too many of them.
    bool baseKnown = true;
    std::vector<std::pair<quint32, quint64>> base; // by page number
    static constexpr int kMaxBase = 1024;
    bool sameContents(const ContentState& o) const
    {
        return pageSize == o.pageSize && pages == o.pages && mark == o.mark;
    }
    bool operator==(const ContentState&) const = default;
};

// The record: SysData/OpenMeeting.ini, written whole and to the disk. It is
// there while the meeting is open and after an end that may have left its
// logs. A record that cannot be written is removed (or, where even that
// fails, emptied, which the next start says it cannot read), so that it never
// claims a state the files do not hold; each cause of such a failure is said
// in the log once, not at every commit.
QString OpenMeetingRecordFile();
// The meeting connection just opened `path`, which is `id` (taken before the
// connection was found to have the file that lies there), holding `contents`
// (nullopt: what it holds could not be read).
void RecordOpenMeeting(const QString& path, const FileIdentity& id,
                       const std::optional<ContentState>& contents);
// The meeting connection of `path` committed: it now holds `contents`.
// False when the record could not be written (it is removed or emptied
// where it can be, else it stays as it was: no longer current).
bool RecordMeetingContents(const QString& path, const std::optional<ContentState>& contents);
// No connection of this program has the meeting of `path` open any more, and
// none of its logs lies beside that name (a clean close, or its logs gone
// with the file): the record goes, so that no log another program leaves
// beside a file put there later is judged by it.
void ForgetOpenMeeting(const QString& path);
// The end writes the open meeting's contents into `copy`, its file being
// gone from its place: the next start names it. Recorded once the file the
// copy is written into is made (`temp`, its marked name beside `copy`, and
// `written`, which file it is), before anything of the copy is in it, so that
// the start after a stop at any step can finish the rename and tell the
// copy from any other file under those names; "" drops it.
void RecordRescueCopy(const QString& path, const QString& copy, const QString& temp = {},
                      const FileIdentity& written = {});

// The record there can be written again (it is, with the bytes it holds):
// false, with why, where it cannot, so that it may be one the last run could
// not keep current either.
bool MeetingRecordWritable(QString* why);

// The record as the start reads it.
struct MeetingRecord {
    enum class Kind {
        None,       // there is none
        Unreadable, // there is a file that is no record (garbage, a key missing or malformed)
        Read,
    };
    Kind kind = Kind::None;
    QString why; // Unreadable: what is wrong with it
    // Its checksum fits it: an older version's record has none, and may be
    // damaged unseen.
    bool checked = false;
    QString place;
    FileIdentity id;
    enum class Contents {
        NotRecorded, // a record of the place only (an older version's, or one written for a rescue copy)
        Known,
        Unknown, // the program could not read what its database held
    };
    Contents contents = Contents::NotRecorded;
    ContentState state; // Known
    QString rescue;
    QString rescueTemp;     // the name the end wrote that copy under, before it took its own
    FileIdentity rescueId;  // the file the end wrote it into (not present: not recorded)
    QString carriedFrom; // the place of the file the meeting carried on from in this one
    // What the record knew of that file when the meeting left it: which file
    // it was (not present: not known) and what it last held (a pageSize of
    // 0: not known), so that a start tells the meeting come back there from
    // another file put under its name.
    FileIdentity fromId;
    ContentState fromState;
    QString carryTo;     // the copy the meeting of this place is being carried on in (RecordCarryingInto)
    QString carryTemp;   // the name that copy was written under, before it took its own
    FileIdentity carryId; // the file that copy was written into (not present: not recorded)
};
MeetingRecord ReadMeetingRecord();

// The open meeting carried on in `copy` (its connection has just opened it
// and recorded it), its file `path` being gone from its place: the record
// keeps that name too, so that a next start whose Vote.ini still names it
// (Vote.ini could not be written) names the copy. The record of another opening drops it.
void RecordCarriedOn(const QString& path, const QString& copy);
// The copy the record says the meeting of `meetfile` carried on in, when it
// is still there; "" otherwise.
QString CarriedOnCopy(const QString& meetfile);

// The meeting of `path`, its file gone from there, is about to go on in
// `copy`, which is written whole into the file `written`, made under the
// marked name `temp` beside it, and takes its own name next: the record names
// them once that file is made, before anything of the copy is in it, so that
// whatever a stop leaves, the next start finds the copy and tells it from
// any other file under those names. The record the copy's opening then
// writes keeps `path` as the place the meeting carried on from
// (RecordCarriedOn) in that same write. An empty copy drops what was
// recorded (the copy did not take its name, or did not become the meeting).
void RecordCarryingInto(const QString& path, const QString& copy, const QString& temp,
                        const FileIdentity& written = {});
// What the record says of a meeting of `meetfile` carried on in a copy,
// whatever step of the switch a stop cut: the copy (its name, whether or not
// it lies there) and the name it was written under before; both "" when the
// record says nothing of it. `written` is the file the program wrote the copy
// into, or (`opened`: the copy became the meeting, and the record is its
// own) the file its opening found there, with `holds` what it last held (a
// pageSize of 0: not known); not present where the record does not tell it
// (one an earlier version wrote).
struct CarryOnRecord {
    QString copy;
    QString temp;
    FileIdentity written;
    bool opened = false;
    ContentState holds;
    // The file the meeting carried on from, as the record knew it (see
    // MeetingRecord::fromId, fromState).
    FileIdentity from;
    ContentState fromState;
};
CarryOnRecord CarryOnRecorded(const QString& meetfile);

// The marked names the record gives copies of the meeting written under
// before they take their own (RecordCarryingInto, RecordRescueCopy): no
// sweep takes such a file, nor its logs, for a leftover; the start settles
// it (data/LastMeetingCheck.h, RecordedCopy).
QStringList RecordedCopyTemps();

} // namespace vt
