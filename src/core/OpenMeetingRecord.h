#pragma once
// Which file the program last had open as its meeting, recorded when it opens
// it, so that the next start can tell whether the file under that name is
// still that one (also after a kill or a power cut): the logs SQLite left
// beside the name belong to the file recorded, and must not be read into
// another one put there since.
#include "core/FileIdentity.h"
#include "core/LogsAside.h"

#include <QString>
#include <QtGlobal>

namespace vt {

// The record: SysData/OpenMeeting.ini, written whole, there while the
// meeting is open and after an end that may have left its logs. A record that
// cannot be written is removed, so that it never claims another file; with no
// record the next start leaves the logs beside the meeting as they are.
QString OpenMeetingRecordFile();
// The meeting connection just opened `path`, which is `id` (taken before the
// connection was found to have the file that lies there).
void RecordOpenMeeting(const QString& path, const FileIdentity& id);
// The meeting connection of `path` closed and left no log beside it: the
// record goes, so that no log another program leaves beside a file put there
// later is taken for that file's.
void ForgetOpenMeeting(const QString& path);
// The end wrote the open meeting's contents into `copy`, its file being gone
// from its place: the next start names it.
void RecordRescueCopy(const QString& path, const QString& copy);

// What the start found of the meeting Vote.ini names, before anything opened it.
struct LastMeetingCheck {
    bool recorded = false; // the record is of this file's place
    bool missing = false;  // nothing is there
    bool replaced = false; // another file than the one recorded is there
    LogsAside logs;        // the logs beside it, set aside when missing or replaced
    QString rescue;        // the copy the end wrote of it, when it is still there
    // What to tell the operator (the missing meeting's box adds it to its own
    // words), "" when there is nothing to tell.
    QString said(const QString& meetfile) const;
};
// When the record is of `meetfile`'s place and the file there is missing or
// is not the file recorded, the logs beside the name are set aside (see
// SetLogsAside): all of them when it is missing; the write-ahead log and its
// index when another file is there (a rollback journal is never one of the
// meeting connection's own). Writes nothing to the log.
LastMeetingCheck CheckLastMeeting(const QString& meetfile);

// The open meeting carried on in `copy` (its connection has just opened it
// and recorded it), its file `path` being gone from its place: the record
// keeps that name too, so that a next start whose Vote.ini still names it
// (Vote.ini could not be written) names the copy. Any later record drops it.
void RecordCarriedOn(const QString& path, const QString& copy);
// The copy the record says the meeting of `meetfile` carried on in, when it
// is still there; "" otherwise.
QString CarriedOnCopy(const QString& meetfile);

} // namespace vt
