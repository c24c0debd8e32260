#pragma once
// The meeting database: its one connection, its shared recordset, the open,
// close and execute operations with their reports and traces, and the small
// helpers the editors use (quoting, renumbering and swapping order columns).
#include "core/mdlFile.h"
#include "data/Recordset.h"
#include "data/SqliteDb.h"

#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>

namespace vt
{

// Full path of the open meeting file; set before OpenADOConn.
inline QString sPath;
// The connection to the meeting file; empty until a meeting file is opened.
inline std::unique_ptr<SqliteDb> gAdoConn;
// The one recordset of the meeting database, filled by OpenAdoRst.
inline Recordset gAdoRst;
// Row count of the last OpenAdoRst; -1 after a failed open.
inline int32_t glCntRecord = 0;
// The SQL text of the current meeting-database operation, quoted by reports.
inline QString gsSQL;

// True while a meeting file is open: gAdoConn holds an open connection.
bool MeetingIsOpen();
// The open meeting's connection. While none is open it is a connection that
// never opened: every statement on it fails ("数据库未打开"), reads nothing and
// writes nothing, so that no code path works on a connection that is not there.
SqliteDb& MeetDb();
// MeetingIsOpen; else `what` (a command, "签到管理") is refused in a box, and in
// the log: no meeting file is open.
bool MeetingOpenElseTell(const QString& what);
// The words of that box.
QString NoMeetingText(const QString& what);

// (Re)opens gAdoConn on sPath. A missing file leaves the previous connection
// as it was; a file that cannot be opened releases it.
bool OpenADOConn();
// Opens path as the meeting database in place of the open one, with one
// run of the checks: true with gAdoConn open on it. Refused while the open
// meeting's file is gone from that same name (MovedMeetingNameText), and for
// a name too long for its logs (MeetNameTooLong). A file that cannot be a
// meeting file leaves the open meeting as it was, and problem (if given)
// says why as IsMeetFile does. Writes the traces of OpenADOConn.
// Given `expected`, the file opened must be that one (a file another program
// put under the name meanwhile is refused, the open meeting staying as it was).
bool OpenMeetConn(const QString& path, QString* problem = nullptr, const FileIdentity* expected = nullptr);
// The file the meeting connection opened, as the file system told it when it
// opened (its device is the disk it lay on); not present when the connection
// found it gone from its name already, or none is open.
FileIdentity MeetConnFileAtOpening();
// True when path is a meeting file of this program that can be opened: a
// database holding every meeting table and nothing outside the meeting
// schema, undamaged and writable. Shows nothing and leaves the file as it is;
// an opening asks this first so that a foreign file never replaces the open
// meeting. When false, problem (if given) says why, in the operator's words,
// naming the file.
bool IsMeetFile(const QString& path, QString* problem = nullptr);
// What a database file is, opened as the program opens a meeting file
// (meeting) or the system database: sound; broken (damaged, or not the
// program's); or unknown, when something else kept it from opening (a
// read-only file, a log beside it, no room for the check). Why, when not sound.
DbSoundness DatabaseSoundness(const QString& path, bool meeting, QString* why);
// What a file a save left under its marked name is: sound when it opens as a
// sound meeting file or system database, checked as an opening checks one
// but always on a copy (with what SQLite takes of its logs), so that neither
// the file nor its logs change; broken when it is damaged or not the
// program's; unknown when it cannot be checked now (no room for the copy, a
// log beside it that is refused, a file of an open database). Why, when not sound.
DbSoundness LeftoverSoundness(const QString& path, QString* why);
// Closes and releases gAdoConn, writing a trace with the reason.
void CloseADOConn(const QString& reason);
// Folds the meeting file's write-ahead log into the file itself just after the
// caller returns, so that the file alone holds what was stored (a copy of the
// file without its log loses nothing). A reader of another program holding
// part of it back is outwaited, a try a second, for a while.
void CheckpointMeetingSoon();
// Why the meeting file refused the last write, in its own words, for the operator.
QString MeetFileRefusal();
// The open meeting's file is no longer the one sPath names (deleted, renamed
// away, another file put in its place): what the connection holds and
// writes is lost once it closes. False with no meeting open.
bool MeetFileMoved();
// Why a meeting file cannot go by the name of `path`: the names of its logs
// (the name with "-wal" or "-shm" after it) would be longer than its folder
// takes, and SQLite could not open it. "" when it can.
QString MeetNameTooLong(const QString& path);
// Why `name` is refused while the open meeting's file is gone from it (the
// same name): the logs there are the open meeting's.
QString MovedMeetingNameText(const QString& name);
// What the open meeting holds that a meeting file is kept for, for the
// operator: "3 项议案结果、100 条记名表决、90 人签到"; empty when it cannot be read.
QString MeetingHoldings();
// The same of the meeting file `file`, read on its own (a copy just written).
QString MeetingHoldingsIn(const QString& file);
// Runs a query with bound values into gAdoRst and sets glCntRecord.
bool OpenAdoRst(const QString& sql, const QVariantList& values = {});
void CloseAdoRst();
// Runs one statement with bound values: the number of rows it changed, -1 on an error.
int32_t AdoConnExecute(const QString& sql, const QVariantList& values = {});

struct LimitedTable;
// True when the table of the open meeting can take one row more; at the limit
// the operator is told how many it holds and how many the program takes.
bool RoomForOneMore(const LimitedTable& table);

// A text between apostrophes with every apostrophe doubled. Only for texts
// shown or stored as SQL literals of our own; values always go in bound.
QString SqlStr(const QString& text);

// Renumbers the order field of the rows the condition selects (all rows for an
// empty condition), in their present order, from the start number up, in one
// transaction. The condition may hold "?" marks bound to condValues.
bool ReSortNo(const QString& table, const QString& orderField, const QString& condition, int32_t startNo,
              const QVariantList& condValues = {});
// Swaps the order-field values of the two rows whose key field holds id1 and id2,
// in one transaction. False unless exactly those two rows exist.
bool ChangeNo(const QString& table, const QString& orderField, const QString& keyField, int32_t id1,
              int32_t id2);

} // namespace vt
