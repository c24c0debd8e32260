/*
 * Writes agenda items and their results into the open meeting's T_YA and T_AJ tables, and reads
 * back counts of named answers. Each write runs through InTransaction: Ready checks the
 * connection, a transaction is opened on MeetDb, and it commits only when every step returns true.
 * A failing step reports itself, through Fail or its own callee, and the transaction is left
 * uncommitted. SaveYaItem leaves its statement in the shared gsSQL. The read-only queries return
 * nothing, without any report, when no meeting is open.
 */
#include "data/mdlAgendaItem.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"
#include "data/mdlVoteKey.h"

#include <functional>

namespace vt {

namespace {

// An absent or closed connection is recorded as error -1 and shown, so every caller can simply
// return false.
bool Ready(const QString& where)
{
    if (gAdoConn && gAdoConn->isOpen())
        return true;
    SetLastError(-1, QStringLiteral("数据库未打开"), where);
    ShowErr(where, QString(), true, true);
    return false;
}

// Copies the connection's error code, text and detail into the last error, falling back to -1 and
// empty text when there is no connection. It always answers false, so a step can return it
// directly.
bool Fail(const QString& where)
{
    SetLastError(gAdoConn ? gAdoConn->errorCode() : -1, gAdoConn ? gAdoConn->error() : QString(), where,
                 gAdoConn ? gAdoConn->errorDetail() : QString());
    ShowErr(where, QString(), true, true);
    return false;
}

// steps in one transaction on the open meeting, committed only when they all
// succeed; steps report their own failure.
bool InTransaction(const QString& where, const std::function<bool(SqliteDb&)>& steps)
{
    if (!Ready(where))
        return false;
    SqliteDb& db = MeetDb();
    SqliteDb::Transaction tx(db);
    // A transaction that cannot start is reported like a failed statement.
    if (!tx.started())
        return Fail(where);
    // The step has already reported its failure, so returning here without commit only skips the
    // commit.
    if (!steps(db))
        return false;
    if (!tx.commit())
        return Fail(where);
    return true;
}

} // namespace

bool SaveYaItem(YaType& item, bool addNew)
{
    const QString where = QStringLiteral("frmFlowEdit_SaveRecord");
    const bool ok = InTransaction(where, [&](SqliteDb& db) {
        bool insert = addNew;
        if (!insert) {
            SqlStatement q = db.prepare(QStringLiteral("Select Count(*) From T_YA Where ya_id=?"));
            if (!q.isValid() || !q.bind(1, item.ya_id) || !q.next())
                return Fail(where);
            // An update of a missing row would change nothing, so a count of 0 turns the save into
            // an insert and a deleted row comes back with a new ya_id.
            insert = q.int64(0) == 0;
        }
        QVariantList values{item.ya_no,    item.ya_name,      item.ya_memo,    item.ya_style,      item.ya_type2,
                            item.ya_rule,  item.ya_availkey,  item.ya_par,     item.ya_nokey,      item.ya_time,
                            item.ya_flash, item.ya_layoutpar, item.ya_showpar, item.ya_layoutstyle};
        const QString fields =
            QStringLiteral("ya_no, ya_name, ya_memo, ya_style, ya_type2, ya_rule, ya_availkey, "
                           "ya_par, ya_nokey, ya_time, ya_flash, ya_layoutpar, ya_showpar, "
                           "ya_layoutstyle");
        if (insert) {
            // At the row limit RoomForOneMore tells the operator itself, so no second report
            // follows.
            if (!RoomForOneMore(kAgendaRows))
                return false;
            // The 14 placeholders take the 14 values in order; ya_state 0 and the empty ya_result
            // are literals.
            gsSQL = QStringLiteral("Insert Into T_YA (") + fields +
                    QStringLiteral(", ya_state, ya_result) Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,'')");
            if (db.execute(gsSQL, values) != 1)
                return Fail(where);
            item.ya_id = int32_t(db.lastInsertId());
            item.ya_result.clear();
        } else {
            gsSQL = QStringLiteral("Update T_YA Set ya_no=?, ya_name=?, ya_memo=?, ya_style=?, ya_type2=?, "
                                   "ya_rule=?, ya_availkey=?, ya_par=?, ya_nokey=?, ya_time=?, ya_flash=?, "
                                   "ya_layoutpar=?, ya_showpar=?, ya_layoutstyle=? Where ya_id=?");
            // ya_id becomes the 15th value, bound to the Where.
            values << item.ya_id;
            // Only a negative count is an error; the row was counted inside this same transaction.
            if (db.execute(gsSQL, values) < 0)
                return Fail(where);
        }
        return true;
    });
    if (!ok)
        return false;
    item.ya_state = 0;
    return true;
}

bool ClearYaResult(int32_t yaId)
{
    // Both report their own failure; the transaction then undoes the other.
    return InTransaction(QStringLiteral("frmFlowEdit_JudgeEditVote"), [&](SqliteDb&) {
        return SaveVoteKey(yaId, -1) && SaveVoteState(yaId, 0, QString(), QString());
    });
}

bool SaveYaResult(int32_t yaId, int16_t state, const QString& result, const QString& date,
                  const std::vector<NamedAnswer>* named, const QString& where)
{
    return InTransaction(where, [&](SqliteDb&) {
        // A null named skips the answers, and the && stores them only after the state succeeded.
        return SaveVoteState(yaId, state, result, date) && (!named || SaveNamedAnswers(yaId, *named));
    });
}

std::optional<int> NamedAnswerCount(int32_t yaId)
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return std::nullopt;
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select Count(*) From T_AJ Where ya_id=?"));
    if (!st.isValid() || !st.bind(1, yaId) || !st.next())
        return std::nullopt;
    return int(st.int64(0));
}

bool ReplaceYaResult(int32_t yaId, int16_t state, const QString& result, const QString& date,
                     const QString& where)
{
    return InTransaction(where, [&](SqliteDb&) {
        return SaveVoteKey(yaId, -1) && SaveVoteState(yaId, state, result, date);
    });
}

bool DeleteYaItem(int32_t yaId)
{
    return InTransaction(QStringLiteral("frmFlowEdit_DelBill"), [&](SqliteDb&) {
        // Renumbers every row with ya_no of 1 or more from 1, closing the gap the deleted item
        // left.
        return AdoConnExecute(QStringLiteral("Delete From T_YA Where ya_id=?"), {yaId}) >= 0 &&
               AdoConnExecute(QStringLiteral("Delete From T_AJ Where ya_id=?"), {yaId}) >= 0 &&
               ReSortNo(QStringLiteral("T_YA"), QStringLiteral("ya_no"), QStringLiteral("ya_no>=?"), 1, {1});
    });
}

bool SwapYaOrder(int32_t id1, int32_t id2)
{
    // ChangeNo also answers True for two rows of one number, which it leaves alone.
    if (!OpenAdoRst(QStringLiteral("Select ya_no From T_YA Where ya_id In(?,?)"), {id1, id2}))
        return false;
    // A missing id, or the same id given twice, yields fewer than two rows, and equal numbers also
    // make differ false; ChangeNo then never runs. gAdoRst is closed first because ChangeNo fills
    // it again.
    const bool differ = gAdoRst.count() == 2 && gAdoRst.rows[0].value(0) != gAdoRst.rows[1].value(0);
    CloseAdoRst();
    return differ &&
           ChangeNo(QStringLiteral("T_YA"), QStringLiteral("ya_no"), QStringLiteral("ya_id"), id1, id2);
}

std::vector<ResultWithoutAnswers> NamedResultsWithoutAnswers()
{
    std::vector<ResultWithoutAnswers> out;
    if (!gAdoConn || !gAdoConn->isOpen())
        return out;
    SqlStatement st = MeetDb().prepare(
        QStringLiteral("Select ya_id, ya_no, ya_name From T_YA Where ya_rule=1 And ya_state>0 And "
                       "Not Exists (Select 1 From T_AJ Where T_AJ.ya_id=T_YA.ya_id) Order By ya_no"));
    // A statement that failed to prepare ends the loop at once and yields an empty list.
    while (st.isValid() && st.next())
        out.push_back({int32_t(st.int64(0)), int16_t(st.int64(1)), st.text(2)});
    return out;
}

} // namespace vt
