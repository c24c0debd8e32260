#pragma once
// Storing the seat map: the one write of zx_par into T_ZX of the meeting
// database and of SysDB.mdb (where new meetings take their map from), and
// the rule that keeps keypad SNs out of the stored text's separators.
#include <QString>

namespace vt {

class SqliteDb;

// Puts the text into the first T_ZX row of the database, adding the row when
// there is none, inside the caller's transaction. False with the database's
// reason left as the last error.
bool WriteZxPar(SqliteDb& db, const QString& text);

// Writes the seat-map text into T_ZX of both databases: both take it or
// neither does. On success gsSeatMapPar becomes the text; on a failure it is
// reported under location, gsSeatMapPar stays and false is returned.
bool SaveSeatMapToBothDbs(const QString& text, const QString& location);

// The stored seat-map text has no escaping: "," parts the fields of a cell and
// "/" the cells, so an SN holding either would break the whole map.
bool IsKeySNStorable(const QString& sn);
// The refusal naming the row (e.g. "第3行"), shown when an SN cannot be stored.
QString KeySNRefusalText(const QString& rowName, const QString& sn);
// Shows the refusal (title "提示") and gives false when the SN cannot be stored.
bool CheckKeySNStorable(const QString& sn, const QString& rowName);

} // namespace vt
