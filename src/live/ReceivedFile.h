#pragma once
// Which file the backup machine received, told by the file itself and never
// by its name: another file renamed over the received one's place, or that
// place opened again after it was, is no file the main machine gave a copy
// token for, and nothing the main machine says of its meeting goes into it.
#include "core/FileIdentity.h"

#include <QString>
#include <QtGlobal>

namespace vt
{

// The file the open meeting's connection works on, when that is the file the
// path `place` names now; not present when no meeting is open, another place
// is, or the file at the place is no longer the connection's (deleted,
// renamed away, another put there).
FileIdentity OpenMeetingFile(const QString& place);

// The logs a connection closed here left beside its place because another
// program still had them open, while another file lay at the place: the
// closed file's, never that one's, whatever SQLite would make of them. They
// go before anything here opens the file at the place.
class LeftLogs
{
public:
    // Those of the logs beside the place that are `logs` (LogsOpenHere) are the closed connection's.
    void leave(const QString& place, const LogIdentities& logs);
    // Logs left beside this place may still lie there.
    bool at(const QString& place) const;
    // Those still lying there go, said in the log, once no other program
    // uses them; false, with why, while one does.
    bool drop(const QString& place, QString* why);

private:
    QString place_;
    LogIdentities logs_;
};

} // namespace vt
