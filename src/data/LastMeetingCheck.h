#pragma once
// What the start makes of the meeting Vote.ini names, before anything opens
// it, by the record of what the program's meeting last held
// (core/OpenMeetingRecord.h): a write-ahead log beside its name is applied
// exactly when it was written on top of the file lying there, judged by what
// the two hold (data/ContentMark.h).
#include "core/LogsAside.h"
#include "core/OpenMeetingRecord.h"

#include <QString>

namespace vt {

struct LastMeetingCheck {
    bool recorded = false;      // a record of this file's place, or one that could not be read
    QString unreadable;         // why the record could not be read, "" when it could
    bool missing = false;       // nothing is there (the logs were set aside)
    bool otherContents = false; // the file, with a log that is its own, is not what the program last had open
    // The file, with a log that is its own, is not what the record holds, and
    // nothing tells whether the record followed the last run to its end (it
    // stays behind while it cannot be written) or the file was changed since.
    bool notAsRecorded = false;
    // The file is not as recorded, but the record cannot be written now (why):
    // it may be one the last run could not keep current, so nothing is
    // claimed of the file.
    QString recordStale;
    bool notItsLog = false; // the log beside it is the program's, written on top of another file: set aside
    QString unsure;         // why it cannot be told whether the log is the file's, "" when it can
    LogsAside logs;         // the logs set aside
    QString copy;           // not sure: the copy of the file with that log applied
    QString copyFailed;     // why that copy could not be written
    // Not sure, the copy not written for a cause other than the log not
    // fitting the file: the log stays with the file, which is not opened.
    bool logKept = false;
    bool logInFile = false; // not sure, but all the log holds is in the file already: no copy
    // How the copy differs from the file as put, compared row by row, for the
    // box: what it holds more or otherwise ("T_RY 多出 2 行（ry_id 7、8）"),
    // and what of the file it lacks (rows, or values it holds empty).
    QString compared;
    QString lacked;
    bool copyLacks = false;  // the copy lacks rows or values the file holds: it is never recommended
    QString compareFailed;   // why the two could not be compared: the copy is not recommended either
    QString notAFile;       // the name of a log beside the file that is no regular file: not opened
    bool held = false;      // logs not proven the file's are held by another program: it is not opened
    QString rescue;              // the copy the end wrote of the meeting, when it is news
    bool rescueGone = false;     // that copy is not there now
    // What the files show of it (FindRecordedCopy): InTemp, it has taken
    // its name now (rescue; a free name beside it when another file took
    // that one), unless why says why not; Unfinished, Unsure, Foreign, why.
    int rescueState = 0; // RecordedCopy::State
    QString rescueTemp;  // its marked name
    QString rescueNamed; // the name the record gives it
    QString rescueWhy;
    // The file may be opened (the logs beside it are its own, or gone aside).
    bool opens() const { return !held && !logKept && notAFile.isEmpty(); }
    // What to tell the operator (the missing meeting's box adds it to its own
    // words), "" when there is nothing to tell.
    QString said(const QString& meetfile) const;
};

// The file at `path` is the one a record knew: the very file `id` (a link
// followed), or one holding what it last held, `holds` (a pageSize of 0: not
// known), with the log beside it. Only for files no connection of this
// program has open.
bool IsRecordedFile(const QString& path, const FileIdentity& id, const ContentState& holds);

// A copy of the meeting the record says the program wrote (the switch into
// a copy while its file is gone, 另存 then, the end's copy), as the files
// show it now. The program writes such a copy into a file it makes under its
// marked name beside the copy's own (NewMarkedFileFor) and renames it to
// that name once it is whole; the record names both, and which file it made
// (its identity) before anything of the copy is in it.
struct RecordedCopy {
    enum class State {
        None,       // the record names none
        AtName,     // under its name: the file written, or one holding what the meeting last held in it
        InTemp,     // whole under its marked name (temp), not yet under its own
        Unfinished, // its marked file is there, but no whole meeting (why): a stop while it was written
        Unsure,     // its marked file cannot be checked now (why)
        Unproven,   // a file lies under its name, and the record does not tell which file was written
        Foreign,    // what the record names is not the program's copy (why, naming the files)
        Gone,       // nothing of it is there
    };
    State state = State::None;
    QString copy;            // its name, cleaned
    QString temp;            // its marked name, cleaned; "" when none is recorded
    bool proven = false;     // the record tells which file was written (an earlier version's does not)
    bool nameTaken = false;  // another file lies under its name
    QString why;
};
// Only a file of the program's marked form beside the copy's name (its
// folder as the links lead, never a link itself) with no log beside it is
// taken for its marked file, and only the file written (as far as the record
// tells it) that opens as a sound database for a whole copy. Reads the files
// only; nothing is changed.
RecordedCopy FindRecordedCopy(const QString& copy, const QString& temp, const FileIdentity& written,
                              const ContentState& holds = {});
// The name a copy found InTemp takes: its own when that is free, else a free
// one beside it (KeptAsideName(copy, word)).
QString NameForRecordedCopy(const RecordedCopy& found, const QString& word);
// It takes that name, never over anything; false with why.
bool NameRecordedCopy(const RecordedCopy& found, const QString& to, QString* why);

// The meeting `meetfile` (a link followed, also one whose target is gone),
// judged against the record when the record is of its place:
// - missing: all its logs are set aside;
// - the file alone, or with the log beside it up to one of its commits,
//   holds what was recorded: the log is its own, nothing is done or said;
// - the log is the one the program wrote (its generation, frames and
//   checksum as recorded) and holds nothing after: it was written on top of
//   another file, and is set aside with its index;
// - it is the program's but holds commits after, or the record cannot be
//   read (or tells no contents) and a log with commits lies beside the file:
//   not sure. The log and its index are set aside (the file opens as put)
//   and a copy of the file with that log applied is written beside it;
// - a log of another generation beside another state: a set put there with
//   its own log, which stays for SQLite to apply;
// - a log proven the file's opens with it whoever else has them open; logs
//   that are not proven the file's, held by another program, stay, and the
//   file is not to be opened;
// - the file alone is what was recorded and the log beside it is of another
//   generation than the one recorded and not the next one: not sure (another
//   meeting's log, or the program's own written while the record could not
//   follow it); so too a log of a later generation of the program's beside a
//   file that is not as recorded;
// - a log that is no regular file (a pipe) is not read, and the file is not
//   to be opened.
// The copy the end wrote of the meeting (the record's rescue) is judged
// first (FindRecordedCopy): one whole under its marked name takes its name
// now (NameRecordedCopy), and one that is not the file the program wrote is
// said as such, never named as the copy.
// Writes nothing to the log. No connection of this program may have the
// file open (the files are read with descriptors of their own).
LastMeetingCheck CheckLastMeeting(const QString& meetfile);

} // namespace vt
