/*
 * Writes the seat map text into zx_par of the first T_ZX row in both the meeting and the system
 * database, keeping the two in step through paired transactions and restoring the system row if
 * the meeting commit fails. Errors are recorded with SetLastError and shown with ShowErr under the
 * caller's location. A separate check refuses keypad serial numbers that hold "," or "/", with a
 * message naming the row.
 */
#include "data/mdlSeatMapStore.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlSysDB.h"

#include <optional>

namespace vt {

namespace {

// With a database, its error code and its text appended to what are recorded; without one, the
// code is -1 and only what is recorded.
void TakeError(const SqliteDb* db, const QString& what)
{
    SetLastError(db ? db->errorCode() : -1, db ? what + db->error() : what, QString(),
                 db ? db->errorDetail() : QString());
}

// The zx_par of the first T_ZX row ("" without a row); nothing when it cannot be read.
std::optional<QString> ReadZxPar(SqliteDb& db)
{
    SqlStatement st = db.prepare(QStringLiteral("Select zx_par From T_ZX Order By rowid Limit 1"));
    if (!st.isValid())
        return std::nullopt;
    // Returns nullopt only when the read fails; an empty table gives "", so the caller can tell a
    // missing row apart from a failed read.
    const bool has = st.next();
    if (st.failed())
        return std::nullopt;
    return has ? st.text(0) : QString();
}

} // namespace

bool WriteZxPar(SqliteDb& db, const QString& text)
{
    // Updates the first row found by rowid, or inserts one when the table is empty.
    SqlStatement st = db.prepare(QStringLiteral("Select rowid From T_ZX Order By rowid Limit 1"));
    if (!st.isValid())
        return false;
    const bool has = st.next();
    if (st.failed())
        return false;
    const qlonglong row = has ? st.int64(0) : 0;
    // Releases the select before the write runs on the same connection.
    st = SqlStatement();
    const int n = has ? db.execute(QStringLiteral("Update T_ZX Set zx_par=? Where rowid=?"), {text, row})
                      : db.execute(QStringLiteral("Insert Into T_ZX(zx_par) Values(?)"), {text});
    // Success means exactly one row was changed.
    return n == 1;
}

bool SaveSeatMapToBothDbs(const QString& text, const QString& location)
{
    const auto fail = [&](const SqliteDb* db, const QString& what) {
        TakeError(db, what);
        ShowErr(location, QString());
        return false;
    };
    if (!gAdoConn || !gAdoConn->isOpen())
        return fail(nullptr, QStringLiteral("会议数据库未打开，座位图未保存"));
    // A system database that cannot be opened has said why.
    if ((!gAdoConnSys || !gAdoConnSys->isOpen()) && !OpenADOConnSys())
        return false;
    SqliteDb& meet = MeetDb();
    SqliteDb& sys = *gAdoConnSys;

    // Both rows are written inside open transactions; the system database
    // commits first and is put back should the meeting's commit then fail.
    SqliteDb::Transaction txMeet(meet);
    if (!txMeet.started() || !WriteZxPar(meet, text))
        return fail(&meet, QStringLiteral("会议数据库："));
    SqliteDb::Transaction txSys(sys);
    // Reads the old system value before overwriting it, so it can be restored later; if that read
    // fails, nothing is written to the system database.
    const std::optional<QString> sysBefore = txSys.started() ? ReadZxPar(sys) : std::nullopt;
    if (!sysBefore || !WriteZxPar(sys, text))
        return fail(&sys, QStringLiteral("系统数据库："));
    if (!txSys.commit())
        return fail(&sys, QStringLiteral("系统数据库："));
    if (!txMeet.commit()) {
        // The meeting error is recorded before the undo runs. A failed undo leaves the system row
        // holding the new text and is not reported separately.
        TakeError(&meet, QStringLiteral("会议数据库："));
        SqliteDb::Transaction undo(sys);
        if (undo.started() && WriteZxPar(sys, *sysBefore))
            undo.commit();
        ShowErr(location, QString());
        return false;
    }
    // The cached seat map changes only after both commits have succeeded.
    gsSeatMapPar = text;
    return true;
}

bool IsKeySNStorable(const QString& sn)
{
    // An empty serial number passes the check.
    return !sn.contains(QLatin1Char(',')) && !sn.contains(QLatin1Char('/'));
}

QString KeySNRefusalText(const QString& rowName, const QString& sn)
{
    return rowName + QStringLiteral("的键盘SN“") + sn + QStringLiteral("”含有“,”或“/”，不能保存！");
}

bool CheckKeySNStorable(const QString& sn, const QString& rowName)
{
    if (IsKeySNStorable(sn))
        return true;
    MsgBox(KeySNRefusalText(rowName, sn), vbInformation, QStringLiteral("提示"));
    return false;
}

} // namespace vt
