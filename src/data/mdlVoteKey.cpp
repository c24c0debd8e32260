#include "data/mdlVoteKey.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"

#include <QHash>
#include <vector>

namespace vt
{

namespace
{

const QString kSaveLocation = QStringLiteral("mdlDbPrivate_SaveVoteKey");

// Look-ups of a whole save or load built in one pass each, so that thousands
// of keypads cost no search per keypad. Each keeps the first match in the
// order the single look-ups walk (cells row by row, delegates in list order).
QHash<QString, int16_t> SeatByKeyTag()
{
    QHash<QString, int16_t> out;
    for (int r = 1; r <= gtSeatMap.rows(); ++r) {
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const QString tag = GetSeatKeyTag(int16_t(r), int16_t(c));
            if (!out.contains(tag))
                out.insert(tag, gtSeatMap(r, c).iSeatNo);
        }
    }
    return out;
}

QHash<int16_t, int32_t> ManIdBySeat()
{
    QHash<int16_t, int32_t> out;
    const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
        if (m.ry_seat > 0 && !out.contains(m.ry_seat))
            out.insert(m.ry_seat, m.ry_id);
    }
    return out;
}

QHash<int16_t, QString> KeyTagByRealSeat()
{
    QHash<int16_t, QString> out;
    for (int r = 1; r <= gtSeatMap.rows(); ++r) {
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const SeatType& s = gtSeatMap(r, c);
            if (s.lSeatState == ssSeat && !out.contains(s.iSeatNo))
                out.insert(s.iSeatNo, GetSeatKeyTag(int16_t(r), int16_t(c)));
        }
    }
    return out;
}

bool Fail(const QString& why)
{
    MsgBox(why, vbInformation, kSaveLocation);
    return false;
}

} // namespace

bool SaveVoteKey(int32_t yaId, int16_t mode)
{
    gsSQL = QStringLiteral("Delete From T_AJ Where ya_id=?");
    if (!gAdoConn || !gAdoConn->isOpen())
        return Fail(QStringLiteral("数据库未打开"));
    SqliteDb& db = *gAdoConn;
    // Rolls back on every early return, so the item's earlier rows stay.
    SqliteDb::Transaction tx(db);
    if (!tx.started())
        return Fail(db.error());
    if (db.execute(gsSQL, {yaId}) < 0)
        return Fail(db.error());
    if (mode != -1) {
        gsSQL = QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(?,?,?,?)");
        SqlStatement st = db.prepare(gsSQL);
        if (!st.isValid())
            return Fail(st.error());
        const QHash<QString, int16_t> seatOf = SeatByKeyTag();
        const QHash<int16_t, int32_t> manOf = ManIdBySeat();
        const int n = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
        for (int i = 1; i <= n; ++i) {
            if (!CanVote(i))
                continue;
            const KeyType& k = gtKey[static_cast<size_t>(i)];
            const int16_t seat = IsNoKeypadTag(k.sKeyTag) ? int16_t(0) : seatOf.value(k.sKeyTag, 0);
            const int32_t man = seat > 0 ? manOf.value(seat, 0) : 0;
            if (!st.bindAll({yaId, man, k.sKeyValue, k.sKeyTime}) || !st.exec() || !st.reset())
                return Fail(st.error());
        }
    }
    if (!tx.commit())
        return Fail(db.error());
    return true;
}

void LoadVotekeys(int32_t yaId)
{
    ClearKeyValues();
    gsSQL = QStringLiteral("Select ry_id, aj_key, aj_time From T_AJ Where ya_id=? Order By rowid");
    if (!OpenAdoRst(gsSQL, {yaId}))
        return;
    const Recordset rst = std::move(gAdoRst);
    CloseAdoRst();
    if (rst.isEmpty())
        return;
    // Delegates by key in list order, and the keypad at each real seat.
    QHash<int32_t, std::vector<int>> byId;
    const int men = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= men; ++i)
        byId[gtVoteMan[static_cast<size_t>(i)].ry_id].push_back(i);
    const QHash<int16_t, QString> tagOfSeat = KeyTagByRealSeat();
    for (int r = 0; r < rst.count(); ++r) {
        const int32_t id = static_cast<int32_t>(rst.number(r, QStringLiteral("ry_id")));
        if (id <= 0)
            continue;
        int16_t k = 0;
        for (int m : byId.value(id)) {
            const auto seat = tagOfSeat.constFind(gtVoteMan[static_cast<size_t>(m)].ry_seat);
            if (seat == tagOfSeat.constEnd())
                continue;
            k = FindKeyIndex(*seat);
            break;
        }
        if (k > 0) {
            KeyType& key = gtKey[static_cast<size_t>(k)];
            key.sKeyValue = rst.text(r, QStringLiteral("aj_key"));
            key.sKeyTime = rst.text(r, QStringLiteral("aj_time"));
        }
    }
}

int32_t GetManIdBySeat(int16_t seatNo)
{
    if (seatNo <= 0)
        return 0;
    const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        if (gtVoteMan[static_cast<size_t>(i)].ry_seat == seatNo)
            return gtVoteMan[static_cast<size_t>(i)].ry_id;
    }
    return 0;
}

int16_t GetKeyIndexByManId(int32_t ryId)
{
    if (ryId <= 0)
        return 0;
    const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
        if (m.ry_id != ryId)
            continue;
        int16_t row = 0, col = 0;
        if (!GetSeatRowColByNo(m.ry_seat, row, col))
            continue;
        return FindKeyIndex(GetSeatKeyTag(row, col));
    }
    return 0;
}

} // namespace vt
