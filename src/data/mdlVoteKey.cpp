#include "data/mdlVoteKey.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlSys.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"

#include <QHash>

#include <climits>
#include <unordered_map>
#include <vector>

namespace vt
{

namespace
{

const QString kSaveLocation = QStringLiteral("mdlDbPrivate_SaveVoteKey");

// Look-ups of a whole save or load built in one pass each, so that thousands
// of keypads cost no search per keypad. Each keeps the first match in the
// order the single look-ups walk (cells row by row, delegates in list order).

// A cheap unseeded hash of a key tag's UTF-16 units (FNV-1a): a save looks up
// thousands of short tags, where the seeded string hash costs more than the rest.
struct TagHash {
    size_t operator()(const QString& text) const noexcept
    {
        uint64_t h = 14695981039346656037ull;
        for (const QChar ch : text) {
            h ^= ch.unicode();
            h *= 1099511628211ull;
        }
        return size_t(h);
    }
};

// The positive number a key tag spells the way a cell's keypad number is
// written (digits, no sign, no leading zero), or 0 for any other tag.
int32_t TagKeyNumber(const QString& tag)
{
    const qsizetype n = tag.size();
    if (n == 0 || n > 5 || tag.front() == QLatin1Char('0'))
        return 0;
    int32_t v = 0;
    for (const QChar ch : tag) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return 0;
        v = v * 10 + (ch.unicode() - '0');
    }
    return v <= INT16_MAX ? v : 0;
}

// The seat of the first cell whose key tag equals a keypad's tag: by keypad
// number, or by SN where seats show SNs.
class SeatByKeyTag
{
public:
    SeatByKeyTag() : bySn_(IsSeatShowKeyTag())
    {
        const int rows = gtSeatMap.rows(), cols = gtSeatMap.cols();
        if (bySn_)
            sn_.reserve(size_t(rows) * size_t(cols));
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) {
                const SeatType& s = gtSeatMap(r, c);
                if (bySn_) {
                    sn_.try_emplace(s.sKeySN, s.iSeatNo);
                } else if (s.iKeyNo > 0) {
                    if (size_t(s.iKeyNo) >= number_.size())
                        number_.resize(size_t(s.iKeyNo) + 1, kNone);
                    if (number_[size_t(s.iKeyNo)] == kNone)
                        number_[size_t(s.iKeyNo)] = s.iSeatNo;
                }
            }
        }
    }

    int16_t operator()(const QString& tag) const
    {
        if (bySn_) {
            if (IsNoKeypadTag(tag))
                return 0;
            const auto it = sn_.find(tag);
            return it == sn_.end() ? int16_t(0) : it->second;
        }
        // A tag that names no keypad is no positive number, so it finds no seat here either.
        const int32_t key = TagKeyNumber(tag);
        if (key <= 0 || size_t(key) >= number_.size() || number_[size_t(key)] == kNone)
            return 0;
        return int16_t(number_[size_t(key)]);
    }

private:
    static constexpr int32_t kNone = INT32_MIN;
    bool bySn_;
    std::vector<int32_t> number_; // seat by keypad number
    std::unordered_map<QString, int16_t, TagHash> sn_;
};

// ry_id of the first delegate on each seat, by seat number.
class ManIdBySeat
{
public:
    ManIdBySeat()
    {
        const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
        for (int i = 1; i <= n; ++i) {
            const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
            if (m.ry_seat <= 0)
                continue;
            if (size_t(m.ry_seat) >= man_.size())
                man_.resize(size_t(m.ry_seat) + 1, kNone);
            if (man_[size_t(m.ry_seat)] == kNone)
                man_[size_t(m.ry_seat)] = m.ry_id;
        }
    }

    int32_t operator()(int16_t seat) const
    {
        return seat > 0 && size_t(seat) < man_.size() && man_[size_t(seat)] != kNone ? man_[size_t(seat)] : 0;
    }

private:
    static constexpr int64_t kNone = INT64_MIN;
    std::vector<int64_t> man_;
};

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

// Deletes the item's rows and adds these (none when null), in one transaction.
bool WriteAnswerRows(int32_t yaId, const std::vector<NamedAnswer>* rows)
{
    gsSQL = QStringLiteral("Delete From T_AJ Where ya_id=?");
    if (!gAdoConn || !gAdoConn->isOpen())
        return Fail(QStringLiteral("数据库未打开"));
    SqliteDb& db = MeetDb();
    // Rolls back on every early return, so the item's earlier rows stay.
    SqliteDb::Transaction tx(db);
    if (!tx.started())
        return Fail(db.error());
    if (db.execute(gsSQL, {yaId}) < 0)
        return Fail(db.error());
    if (rows) {
        gsSQL = QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(?,?,?,?)");
        SqlStatement st = db.prepare(gsSQL);
        if (!st.isValid())
            return Fail(st.error());
        for (const NamedAnswer& r : *rows)
            if (!st.bindInt(1, yaId) || !st.bindInt(2, r.ryId) || !st.bindText(3, r.key) ||
                !st.bindText(4, r.time) || !st.exec() || !st.reset())
                return Fail(st.error());
    }
    if (!tx.commit())
        return Fail(db.error());
    return true;
}

} // namespace

bool SaveVoteKey(int32_t yaId, int16_t mode)
{
    if (mode == -1)
        return WriteAnswerRows(yaId, nullptr);
    const std::vector<NamedAnswer> rows = NamedAnswersNow();
    return WriteAnswerRows(yaId, &rows);
}

std::vector<NamedAnswer> NamedAnswersNow()
{
    std::vector<NamedAnswer> rows;
    const SeatByKeyTag seatOf;
    const ManIdBySeat manOf;
    const int n = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
    // Taken at every named stop: one allocation, never a move of what is already in.
    rows.reserve(size_t(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) {
        if (!CanVote(i))
            continue;
        const KeyType& k = gtKey[static_cast<size_t>(i)];
        rows.push_back({manOf(seatOf(k.sKeyTag)), k.sKeyValue, k.sKeyTime});
    }
    return rows;
}

bool SaveNamedAnswers(int32_t yaId, const std::vector<NamedAnswer>& rows) { return WriteAnswerRows(yaId, &rows); }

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
