#include "data/mdlMeetMap.h"

#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"

#include <optional>
#include <unordered_map>

namespace vt
{

namespace
{

const QString kSep = QStringLiteral(",");

QString SeatFields(const SeatType& s)
{
    return QString::number(s.iRowNo) + kSep + QString::number(s.iColNo) + kSep + QString::number(s.iZoneNo) +
           kSep + QString::number(s.lSeatState) + kSep + QString::number(s.iSeatNo) + kSep +
           QString::number(s.iBaseNo) + kSep + QString::number(s.iKeyNo) + kSep + QString::number(s.iSpare);
}

// The seat info text of the free and taken seat sets.
QString SeatInfo(const SeatType& s, const QString& manNo)
{
    return SeatFields(s) + kSep + manNo;
}

QString KeyTagOf(const SeatType& s)
{
    return IsSeatShowKeyTag() ? s.sKeySN : QString::number(s.iKeyNo);
}

// One stored cell: nine fields; false when a field is missing or a number overflows.
bool ParseCell(const QString& part, SeatType& s)
{
    const QStringList f = part.split(kSep);
    if (f.size() < 9)
        return false;
    const auto state = IniInt32(f.at(3));
    if (!state)
        return false;
    int16_t n[8] = {};
    for (int i : {0, 1, 2, 4, 5, 6, 7}) {
        const auto v = IniInt16(f.at(i));
        if (!v)
            return false;
        n[i] = *v;
    }
    s.iRowNo = n[0];
    s.iColNo = n[1];
    s.iZoneNo = n[2];
    s.lSeatState = *state;
    s.iSeatNo = n[4];
    s.iBaseNo = n[5];
    s.iKeyNo = n[6];
    s.iSpare = n[7];
    s.sKeySN = f.at(8);
    return true;
}

void ReportBadMap(const QString& why, bool format = true)
{
    ShowErr(QStringLiteral("mdlMeetMap_GetSeatMap"),
            (format ? QStringLiteral("座位图数据格式错误：") : QString()) + why +
                QStringLiteral("。座位图已清空，会议文件中的数据未改动。"));
}

template <typename F> bool ForEachSeat(F&& f)
{
    for (int r = 1; r <= gtSeatMap.rows(); ++r) {
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            if (f(r, c, gtSeatMap(r, c)))
                return true;
        }
    }
    return false;
}

} // namespace

// ---- Grid ---------------------------------------------------------------

void SeatGrid::reset(int rows, int cols)
{
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    cells_.clear();
    if (rows_ > 0 && cols_ > 0)
        cells_.resize(static_cast<size_t>(rows_ + 1) * (cols_ + 1));
    else
        rows_ = cols_ = 0;
}

void IniArySeatMap(int16_t rows, int16_t cols)
{
    giMapRows = rows;
    giMapCols = cols;
    if (rows < 0 || cols < 0 || int(rows) * int(cols) > kMaxMapCells)
        gtSeatMap.reset(0, 0);
    else
        gtSeatMap.reset(rows, cols);
}

namespace
{

// What a stored map text holds, read as GetSeatMap takes it.
struct StoredMap {
    QString why;         // empty when the text is a map
    bool format = true;  // why is a fault of the text's form
    int16_t rows = 0, cols = 0, count = 0;
    int seats = 0;       // the cells that are seats
};

// Reads a stored map text. Once its head is read, grid(rows, cols) gives the
// grid its cells are read into (nullptr: they are only counted). An empty
// text is an empty map.
template <typename Grid> StoredMap ReadStoredMap(const QString& text, Grid&& grid)
{
    StoredMap m;
    if (text.isEmpty())
        return m;
    const QStringList parts = text.split(QLatin1Char('/'));
    const QStringList head = parts.at(0).split(kSep);
    if (head.size() != 3) {
        m.why = QStringLiteral("表头应为三个数");
        return m;
    }
    const auto rows = IniInt16(head.at(0));
    const auto cols = IniInt16(head.at(1));
    const auto count = IniInt16(head.at(2));
    if (!rows || !cols || !count) {
        m.why = QStringLiteral("表头数值超出范围");
        return m;
    }
    if (int(*rows) * int(*cols) > kMaxMapCells) {
        m.why = QStringLiteral("行列数过大");
        return m;
    }
    m.rows = *rows;
    m.cols = *cols;
    m.count = *count;
    SeatGrid* into = grid(*rows, *cols);
    if (*rows < 1 || *cols < 1)
        return m;
    const int cells = int(*rows) * int(*cols);
    SeatType scratch;
    for (int i = 1; i < parts.size(); ++i) {
        if (i > cells) {
            m.why = QStringLiteral("单元格多于%1行×%2列").arg(*rows).arg(*cols);
            return m;
        }
        SeatType& cell = into ? (*into)((i - 1) / *cols + 1, (i - 1) % *cols + 1) : scratch;
        if (!ParseCell(parts.at(i), cell)) {
            m.why = QStringLiteral("第%1个单元格不完整或数值超出范围").arg(i);
            return m;
        }
        m.seats += cell.lSeatState == ssSeat ? 1 : 0;
    }
    // Seats and their keypads are numbered, counted and scanned in 16 bits.
    if (m.seats > kMaxMeetingRows) {
        m.why = TooManySeatsText(m.seats);
        m.format = false;
    }
    return m;
}

} // namespace

bool GetSeatMap(const QString& text)
{
    IniArySeatMap(0, 0);
    giSeatCount = 0;
    const StoredMap m = ReadStoredMap(text, [](int16_t rows, int16_t cols) {
        IniArySeatMap(rows, cols);
        return &gtSeatMap;
    });
    // Whatever the text holds, the delegates are reloaded so their key tags
    // belong to the map now in memory.
    if (!m.why.isEmpty()) {
        IniArySeatMap(0, 0);
        giSeatCount = 0;
        ReportBadMap(m.why, m.format);
        LoadVoteMan();
        return false;
    }
    giSeatCount = m.count;
    return LoadVoteMan();
}

int SeatsOverTheLimit(const QString& text)
{
    // No more cells than separators: a text of fewer is within the limit
    // without being read through.
    if (text.count(QLatin1Char('/')) <= kMaxMeetingRows)
        return 0;
    const StoredMap m = ReadStoredMap(text, [](int16_t, int16_t) { return static_cast<SeatGrid*>(nullptr); });
    return m.why.isEmpty() || m.format ? 0 : m.seats;
}

QString LetSeatMap()
{
    if (giMapRows < 1 || giMapCols < 1 || gtSeatMap.rows() != giMapRows || gtSeatMap.cols() != giMapCols)
        return QString();
    // Built whole before anything changes, so a caller never stores half a map.
    QString cells;
    cells.reserve(int(giMapRows) * giMapCols * 24);
    int count = 0;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.lSeatState == ssSeat)
            ++count;
        cells += QLatin1Char('/') + SeatFields(s) + kSep + s.sKeySN;
        return false;
    });
    giSeatCount = static_cast<int16_t>(std::min(count, kMaxMeetingRows));
    return QString::number(giMapRows) + kSep + QString::number(giMapCols) + kSep + QString::number(count) +
           cells;
}

// ---- Look-ups -------------------------------------------------------------

bool IsNoKeypadTag(const QString& keyTag)
{
    if (keyTag.isEmpty())
        return true;
    bool ok = false;
    const qlonglong n = keyTag.toLongLong(&ok);
    return ok && n < 1;
}

QString GetSeatKeyTag(int16_t row, int16_t col)
{
    return gtSeatMap.contains(row, col) ? KeyTagOf(gtSeatMap(row, col)) : QString();
}

int CountMapSeats()
{
    int n = 0;
    ForEachSeat([&](int, int, const SeatType& s) {
        n += s.lSeatState == ssSeat ? 1 : 0;
        return false;
    });
    return n;
}

int16_t GetSeatScanID(QStringList& out)
{
    out = QStringList{QString()};
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.lSeatState == ssSeat)
            out.append(KeyTagOf(s));
        return false;
    });
    return static_cast<int16_t>(out.size() - 1);
}

bool GetSeatRowColByKeyTag(const QString& keyTag, int16_t& row, int16_t& col)
{
    row = col = 0;
    return ForEachSeat([&](int r, int c, const SeatType& s) {
        if (s.lSeatState != ssSeat || KeyTagOf(s) != keyTag)
            return false;
        row = static_cast<int16_t>(r);
        col = static_cast<int16_t>(c);
        return true;
    });
}

bool GetSeatRowColByNo(int16_t seatNo, int16_t& row, int16_t& col)
{
    row = col = 0;
    return ForEachSeat([&](int r, int c, const SeatType& s) {
        if (s.lSeatState != ssSeat || s.iSeatNo != seatNo)
            return false;
        row = static_cast<int16_t>(r);
        col = static_cast<int16_t>(c);
        return true;
    });
}

int16_t GetSeatNoByRowCol(int16_t row, int16_t col)
{
    if (int(row) * int(col) < 1 || row > giMapRows || col > giMapCols || !gtSeatMap.contains(row, col))
        return 0;
    const SeatType& s = gtSeatMap(row, col);
    return s.lSeatState == ssAisle ? 0 : s.iSeatNo;
}

int16_t GetSeatNoByKeyTag(const QString& keyTag)
{
    // Compared as texts, so keypad SNs that are not numbers are found too.
    if (IsNoKeypadTag(keyTag))
        return 0;
    int16_t seat = 0;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (KeyTagOf(s) != keyTag)
            return false;
        seat = s.iSeatNo;
        return true;
    });
    return seat;
}

QString GetKeyTagByKeyNo(int16_t keyNo)
{
    QString tag;
    if (keyNo < 1)
        return tag;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.iKeyNo != keyNo)
            return false;
        tag = KeyTagOf(s);
        return true;
    });
    return tag;
}

int16_t GetKeyNoByKeyTag(const QString& keySN)
{
    int16_t key = 0;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.sKeySN != keySN)
            return false;
        key = s.iKeyNo;
        return true;
    });
    return key;
}

QString GetKeyTagBySeatNo(int16_t seatNo)
{
    if (seatNo < 1)
        return QString();
    QString tag;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.iSeatNo != seatNo)
            return false;
        tag = KeyTagOf(s);
        return true;
    });
    return tag;
}

int16_t GetMaxSeatNumber()
{
    int16_t most = 0;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.lSeatState == ssSeat && s.iSeatNo > most)
            most = s.iSeatNo;
        return false;
    });
    return most;
}

void ClearSeatTestValue()
{
    ForEachSeat([](int, int, SeatType& s) {
        s.sTestValue.clear();
        return false;
    });
}

// ---- Free and taken seat numbers -----------------------------------------

void SeatNumSet::add(int16_t seatNo, const QString& info)
{
    if (contains(seatNo))
        return;
    items_.emplace_back(seatNo, info);
    index_.emplace(seatNo, std::prev(items_.end()));
}

void SeatNumSet::remove(int16_t seatNo)
{
    const auto it = index_.find(seatNo);
    if (it == index_.end())
        return;
    items_.erase(it->second);
    index_.erase(it);
}

QString SeatNumSet::value(int16_t seatNo) const
{
    const auto it = index_.find(seatNo);
    return it == index_.end() ? QString() : it->second->second;
}

std::vector<int16_t> SeatNumSet::keys() const
{
    std::vector<int16_t> k;
    k.reserve(items_.size());
    for (const auto& item : items_)
        k.push_back(item.first);
    return k;
}

void SeatNumSet::clear()
{
    items_.clear();
    index_.clear();
}

void InitSeatNumHave()
{
    gdSeatFree.clear();
    gdSeatTaken.clear();
    ForEachSeat([](int, int, const SeatType& s) {
        if (s.lSeatState == ssSeat)
            gdSeatFree.add(s.iSeatNo, SeatInfo(s, QString()));
        return false;
    });
}

void SetSeatNumHave(int16_t seatNo, bool release, const QString& manNo)
{
    SeatNumSet& from = release ? gdSeatTaken : gdSeatFree;
    SeatNumSet& to = release ? gdSeatFree : gdSeatTaken;
    if (!from.contains(seatNo))
        return;
    QString info = from.value(seatNo);
    info.truncate(info.lastIndexOf(kSep) + 1);
    to.add(seatNo, info + (release ? QString() : manNo));
    from.remove(seatNo);
}

// ---- Delegates and seats ---------------------------------------------------

int16_t GetManIndexByIC(int16_t ic)
{
    return ic < 1 ? 0 : FindVoteMan(1, ic);
}

int16_t GetManIndexBySeat(int16_t seatNo)
{
    return seatNo < 1 ? 0 : FindVoteMan(0, seatNo);
}

QString GetManNameBySeat(int16_t seatNo)
{
    const int16_t i = GetManIndexBySeat(seatNo);
    return i > 0 ? gtVoteMan[i].ry_name : QString();
}

void SetManSeat(int16_t index, int16_t seatNo)
{
    if (index < 1 || index > giVoteManCount)
        return;
    gtVoteMan[index].ry_seat = seatNo;
    gtVoteMan[index].KeyTag = GetKeyTagBySeatNo(seatNo);
}

namespace
{

// The index of a delegate's keypad when it is in the running scan, else 0.
int16_t KeyInScan(const VoteManType& man)
{
    const int16_t k = FindKeyIndex(man.KeyTag);
    return k < 1 ? int16_t(0) : k;
}

} // namespace

CardSeat SetManSeatByIC(int16_t ic, int16_t seatNo, bool showBox)
{
    // Worked out first and written in one transaction, memory and the
    // keypads taking it with its commit: a file that refuses any of it
    // changes nothing.
    struct Change {
        int index;
        int16_t seat;
        bool sign;
        int16_t key; // the keypad that leaves the sign-in; 0 for none
    };
    std::vector<Change> changes;
    bool placed = false;
    for (int i = 1; i <= giVoteManCount; ++i) {
        // Copy: SetManSeat and SaveSingInTime change the entry.
        const VoteManType man = gtVoteMan[i];
        const bool onSeat = man.ry_seat > 0 && man.ry_seat == seatNo;
        if (ic >= 1 && man.ry_ic == ic) {
            // Already on the seat: only a sign-in the file does not hold yet is stamped.
            const bool sameSeat = man.ry_seat == seatNo;
            if (sameSeat && !man.ry_signTime.isEmpty())
                continue;
            changes.push_back({i, seatNo, true, man.ry_seat > 0 && !sameSeat ? KeyInScan(man) : int16_t(0)});
            placed = true;
        } else if (onSeat && (ic >= 1 || man.ry_ic > 0)) {
            // Taken off the seat only when its keypad takes part in the scan.
            if (const int16_t key = KeyInScan(man); key > 0)
                changes.push_back({i, 0, false, key});
        }
    }
    if (changes.empty())
        return CardSeat::Unchanged;
    const QString now = SignTimeText(true);
    std::vector<int> men, keys;
    for (const Change& c : changes) {
        men.push_back(c.index);
        if (c.key > 0)
            keys.push_back(c.key);
    }
    TakenWithCommit memory(std::move(men), std::move(keys), [&] {
        for (const Change& c : changes) {
            if (c.key > 0)
                gtKey[size_t(c.key)].bytState = ksNone;
            SetManSeat(c.index, c.seat);
            gtVoteMan[size_t(c.index)].ry_signTime = c.sign ? now : QString();
        }
    });
    if (gAdoConn && gAdoConn->isOpen()) {
        std::vector<SignRecord> rows;
        rows.reserve(changes.size());
        for (const Change& c : changes)
            rows.push_back({gtVoteMan[size_t(c.index)].ry_id, c.sign ? now : QString(), c.seat});
        // An end cut into its commit stores the card again (memory keeps
        // it, or has it back when the file refuses it again) before it
        // stores the running sign-in.
        const SqliteDb::Holding holding(
            MeetDb(),
            [&] {
                QStringList held;
                for (const SignRecord& r : rows)
                    held << QStringLiteral("代表ry_id=%1：座位%2，签到时间%3")
                                .arg(r.id)
                                .arg(r.seat)
                                .arg(r.time.isEmpty() ? QStringLiteral("（清除）") : r.time);
                return QStringLiteral("座位%1的IC卡%2签到：").arg(seatNo).arg(ic) + held.join(QStringLiteral("；"));
            },
            [&] { return SaveSignRecords(rows, true, false, &memory); });
        if (!SaveSignRecords(rows, true, showBox, &memory))
            return holding.storedAgain() ? (placed ? CardSeat::Placed : CardSeat::Unchanged) : CardSeat::Refused;
    }
    // Taken with the commit, or without a file.
    memory.take();
    return placed ? CardSeat::Placed : CardSeat::Unchanged;
}

void RefreshManKeyTag()
{
    // One pass over the grid and one over the delegates: a hall of thousands of
    // seats is refreshed on every load.
    std::unordered_map<int16_t, QString> tagOfSeat;
    ForEachSeat([&](int, int, const SeatType& s) {
        if (s.iSeatNo >= 1)
            tagOfSeat.try_emplace(s.iSeatNo, KeyTagOf(s));
        return false;
    });
    std::unordered_map<int16_t, QString> tagOfMan;
    for (int i = 1; i <= giVoteManCount; ++i) {
        VoteManType& m = gtVoteMan[i];
        const auto it = m.ry_seat >= 1 ? tagOfSeat.find(m.ry_seat) : tagOfSeat.end();
        m.KeyTag = it == tagOfSeat.end() ? QString() : it->second;
        if (m.ry_seat >= 1)
            tagOfMan.try_emplace(m.ry_seat, m.KeyTag);
    }
    const bool byKey = gtMeetInfo.hy_icvote == 0;
    ForEachSeat([&](int, int, SeatType& s) {
        s.lShowState = s.lSeatState;
        if (s.lSeatState == ssSeat && byKey) {
            const auto it = s.iSeatNo >= 1 ? tagOfMan.find(s.iSeatNo) : tagOfMan.end();
            if (it == tagOfMan.end() || it->second.isEmpty())
                s.lShowState = ssNoKeypad;
        }
        return false;
    });
}

} // namespace vt
