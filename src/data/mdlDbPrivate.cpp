#include "data/mdlDbPrivate.h"

#include "core/Clock.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"
#include "data/mdlDb.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"

#include <QCryptographicHash>

namespace vt
{

namespace
{

// The meeting's keypads-show-results value arrives here from the settings layer.
const bool kHookInstalled = [] {
    gStoreKeyShowResult = [](int16_t v) { gtMeetInfo.hy_keyshowresult = v; };
    return true;
}();

int16_t Num16(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    const auto n = RoundInt16(ok ? d : LeadingNumber(v.toString()));
    return n.value_or(0);
}

int32_t Num32(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return RoundInt32(ok ? d : LeadingNumber(v.toString())).value_or(0);
}

QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

bool ConnOpen()
{
    return gAdoConn && gAdoConn->isOpen();
}

// The database's reason for its last failure, as the last error.
void SetLastDbError()
{
    SetLastError(gAdoConn ? gAdoConn->errorCode() : -1,
                 gAdoConn ? gAdoConn->error() : QStringLiteral("数据库未打开"), QString(),
                 gAdoConn ? gAdoConn->errorDetail() : QString());
}

// Reports a failed write through the error reporter, with the database's reason.
void ReportDbError(const QString& location, bool showBox = true)
{
    SetLastDbError();
    ShowErr(location, QString(), showBox);
}

// Runs the statement once per row of values inside the begun transaction, then
// commits, `memory` taken just before; false, with the first failure set as
// the last error (its words in *why), when the file refused (the transaction
// then rolls back with tx, and the caller gives memory back).
bool WriteRows(SqliteDb::Transaction& tx, const QString& sql, const std::vector<QVariantList>& rows,
               QString* why = nullptr, TakenWithCommit* memory = nullptr)
{
    SqlStatement st = MeetDb().prepare(sql);
    if (!tx.started() || !st.isValid()) {
        SetLastDbError();
        if (why)
            *why = MeetDb().error();
        return false;
    }
    for (const QVariantList& values : rows) {
        if (!st.reset() || !st.bindAll(values) || !st.exec()) {
            SetLastError(st.errorCode(), st.error(), QString(), st.errorDetail());
            if (why)
                *why = st.error();
            return false;
        }
    }
    if (memory)
        memory->take();
    if (!tx.commit()) {
        SetLastDbError();
        if (why)
            *why = MeetDb().error();
        return false;
    }
    if (memory)
        memory->kept();
    return true;
}

// The same in a transaction of its own. A refusal is reported only once that
// has rolled back, so nothing done while its box is open joins the refused
// transaction: logged with where it failed, told in a box titled 提示 as the
// vote stop tells its refusal; memory is given back before.
bool WriteRowsAlone(const QString& where, const QString& sql, const std::vector<QVariantList>& rows,
                    bool showBox = true, TakenWithCommit* memory = nullptr)
{
    bool written = false;
    QString why;
    {
        SqliteDb::Transaction tx(MeetDb());
        written = WriteRows(tx, sql, rows, &why, memory);
    }
    if (!written) {
        if (memory)
            memory->giveBack();
        ShowErr(where, QString(), false);
        // A handler that logs instead of showing has the line already.
        if (showBox && !BoxesToLogOnly())
            MsgBox(why, vbInformation, QStringLiteral("提示"));
    }
    return written;
}

} // namespace

TakenWithCommit::TakenWithCommit(std::vector<int> men, std::vector<int> keys, std::function<void()> change)
    : men_(std::move(men)), keys_(std::move(keys)), change_(std::move(change))
{
}

void TakenWithCommit::take()
{
    if (state_ != State::Before)
        return;
    manWas_.clear();
    keyWas_.clear();
    for (const int i : men_)
        if (i >= 1 && size_t(i) < gtVoteMan.size()) {
            const VoteManType& m = gtVoteMan[size_t(i)];
            manWas_.push_back({i, m.ry_seat, m.KeyTag, m.ry_signTime});
        }
    for (const int k : keys_)
        if (k >= 1 && size_t(k) < gtKey.size())
            keyWas_.push_back({k, gtKey[size_t(k)].bytState});
    state_ = State::Taken;
    if (change_)
        change_();
}

void TakenWithCommit::kept()
{
    if (state_ == State::Taken)
        state_ = State::Kept;
}

void TakenWithCommit::giveBack()
{
    if (state_ != State::Taken)
        return;
    for (const Man& m : manWas_)
        if (size_t(m.index) < gtVoteMan.size()) {
            VoteManType& v = gtVoteMan[size_t(m.index)];
            v.ry_seat = m.seat;
            v.KeyTag = m.keyTag;
            v.ry_signTime = m.signTime;
        }
    for (const Key& k : keyWas_)
        if (size_t(k.index) < gtKey.size())
            gtKey[size_t(k.index)].bytState = k.state;
    state_ = State::Before;
}

bool TakenWithCommit::around(const std::function<bool()>& store)
{
    // A box the store asks for comes once memory holds what the file holds.
    const BoxesAfter later;
    take();
    const bool stored = store();
    if (stored)
        kept();
    else
        giveBack();
    return stored;
}

QString FieldMaxLen(const QString& field)
{
    return gsFieldMaxLen.value(field, QStringLiteral("-1"));
}

bool LoadMeetInfo()
{
    (void)kHookInstalled;
    gsSQL = QStringLiteral("Select * From T_HY");
    if (!OpenAdoRst(gsSQL))
        return false;
    if (gAdoRst.count() > 0) {
        const Recordset& r = gAdoRst;
        const auto t = [&](const char* f) { return r.text(0, QLatin1String(f)); };
        const auto n16 = [&](const char* f) { return Num16(r.value(0, QLatin1String(f))); };
        MeetInfoType& m = gtMeetInfo;
        m.hy_name = t("hy_name");
        m.hy_place = t("hy_place");
        m.hy_man = t("hy_man");
        m.hy_datebegin = t("hy_datebegin");
        m.hy_dateend = t("hy_dateend");
        m.hy_memo = t("hy_memo");
        m.hy_manproper = n16("hy_manproper");
        m.hy_countpass = n16("hy_countpass");
        m.hy_ratetype = n16("hy_ratetype");
        m.hy_resultshow = n16("hy_resultshow");
        m.hy_passrate = static_cast<float>(r.number(0, QStringLiteral("hy_passrate")));
        m.hy_passman = Num32(r.value(0, QStringLiteral("hy_passman")));
        m.hy_icvote = n16("hy_icvote") == 1 ? 1 : 0;
        m.hy_signvote = n16("hy_signvote") == 1 ? 1 : 0;
        m.hy_keyshowresult = SetKeyShowResult(n16("hy_keyshowresult"));
    }
    CloseAdoRst();
    return true;
}

QString GetRYSelectSQL(int16_t signMode)
{
    // ry_id as the second key gives delegates with equal seats or cards one fixed order.
    return QStringLiteral("Select * From T_RY Order By ") +
           (signMode == 1 ? QStringLiteral("ry_ic") : QStringLiteral("ry_seat")) + QStringLiteral(",ry_id");
}

bool LoadVoteMan()
{
    gsSQL = GetRYSelectSQL(gtMeetInfo.hy_icvote);
    giVoteManCount = 0;
    gtVoteMan.assign(1, VoteManType{});
    const bool read = ConnOpen() && OpenAdoRst(gsSQL);
    if (!read || gAdoRst.count() < 1) {
        CloseAdoRst();
        RefreshManKeyTag();
        return read;
    }
    const Recordset& r = gAdoRst;
    const int n = std::min(r.count(), int(INT16_MAX));
    const int cId = r.field(QStringLiteral("ry_id")), cNo = r.field(QStringLiteral("ry_no")),
              cIc = r.field(QStringLiteral("ry_ic")), cSeat = r.field(QStringLiteral("ry_seat")),
              cMike = r.field(QStringLiteral("ry_mike")), cName = r.field(QStringLiteral("ry_name")),
              cPhoto = r.field(QStringLiteral("ry_photo")), cSign = r.field(QStringLiteral("ry_signTime")),
              cUnit = r.field(QStringLiteral("ry_unit")), cGroup = r.field(QStringLiteral("ry_group"));
    const auto at = [](const QVariantList& row, int c) { return c < 0 ? QVariant() : row.at(c); };
    gtVoteMan.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const QVariantList& row = r.rows[static_cast<size_t>(i)];
        VoteManType& m = gtVoteMan[static_cast<size_t>(i) + 1];
        m.ry_id = Num32(at(row, cId));
        m.ry_seat = Num16(at(row, cSeat));
        m.ry_mike = Num16(at(row, cMike));
        m.ry_ic = Num16(at(row, cIc));
        m.ry_no = Text(at(row, cNo));
        m.ry_name = Text(at(row, cName));
        m.ry_photo = Text(at(row, cPhoto));
        m.ry_signTime = Text(at(row, cSign));
        m.ry_group = Text(at(row, cGroup));
        m.ry_unit = Text(at(row, cUnit));
        m.iVoteRight = true;
        m.iSignRight = true;
    }
    giVoteManCount = static_cast<int16_t>(n);
    CloseAdoRst();
    RefreshManKeyTag();
    return true;
}

bool LoadSeatMap()
{
    gsSQL = QStringLiteral("Select zx_par From T_ZX Limit 1");
    const bool read = ConnOpen() && OpenAdoRst(gsSQL);
    // A failed read must not leave the last meeting's map in place.
    gsSeatMapPar = read && gAdoRst.count() > 0 ? gAdoRst.text(0, QStringLiteral("zx_par")) : QString();
    CloseAdoRst();
    const bool loaded = GetSeatMap(gsSeatMapPar);
    return read && loaded;
}

void IniFieldMaxLen()
{
    static const struct {
        const char* table;
        std::initializer_list<const char*> fields;
    } kTables[] = {
        {"T_HY", {"hy_name", "hy_place", "hy_man", "hy_memo"}},
        // The delegate number is limited by its own field, ry_no.
        {"T_RY",
         {"ry_no", "ry_name", "ry_group", "ry_nation", "ry_langue", "ry_unit", "ry_position", "ry_address",
          "ry_zipcode", "ry_tel", "ry_email", "ry_fox", "ry_resume"}},
        {"T_TY", {"ty_name"}},
    };
    for (const auto& t : kTables) {
        const QString table = QLatin1String(t.table);
        gsSQL = QStringLiteral("Select * From ") + table + QStringLiteral(" Limit 1");
        if (ConnOpen() && OpenAdoRst(gsSQL)) {
            for (const char* f : t.fields)
                gsFieldMaxLen.insert(QLatin1String(f),
                                     QString::number(MeetDb().fieldSize(table, QLatin1String(f))));
        }
        CloseAdoRst();
    }
}

bool IsKeySigned(const QString& keyTag)
{
    if (keyTag.isEmpty())
        return false;
    for (int i = 1; i <= giVoteManCount; ++i) {
        if (gtVoteMan[i].KeyTag == keyTag && !gtVoteMan[i].ry_signTime.isEmpty())
            return true;
    }
    return false;
}

int16_t GetSignedCount()
{
    int16_t n = 0;
    for (int i = 1; i <= giVoteManCount; ++i) {
        if (!gtVoteMan[i].ry_signTime.isEmpty())
            ++n;
    }
    return n;
}

namespace
{

// The ry_id of the one row the query finds; 0 when none or several, -1 when
// the query failed (reported).
int32_t OnlyRowId(const QString& sql, int16_t value)
{
    gsSQL = sql;
    if (!OpenAdoRst(gsSQL, {value}))
        return -1;
    const int32_t id = gAdoRst.count() == 1 ? Num32(gAdoRst.value(0, QStringLiteral("ry_id"))) : 0;
    CloseAdoRst();
    return id;
}

// False when the file refused the write or the row could not be looked up
// (both reported); no row to write is no failure. Memory takes its change
// with the write's commit: a refusal gives it back before its box.
bool WriteSignTime(int32_t id, const QString& time, bool byCard, int16_t seatNo, TakenWithCommit& memory)
{
    if (id < 0)
        return false;
    if (id == 0)
        return true;
    bool written = false;
    {
        // Logged with where it failed; told under 提示, as the vote stop tells its refusal.
        NoModalBoxes quiet(NoModalBoxes::Log);
        written = memory.around([&] {
            return (byCard ? AdoConnExecute(
                                 QStringLiteral("Update T_RY Set ry_signTime=?, ry_seat=? Where ry_id=?"),
                                 {time, time.isEmpty() ? 0 : seatNo, id})
                           : AdoConnExecute(QStringLiteral("Update T_RY Set ry_signTime=? Where ry_id=?"),
                                            {time, id})) >= 0;
        });
    }
    if (!written && !BoxesToLogOnly())
        MsgBox(MeetFileRefusal(), vbInformation, QStringLiteral("提示"));
    return written;
}

} // namespace

QString SignTimeText(bool sign)
{
    return sign ? FormatDateStyle(Clock::now(), dsDateTime) : QString();
}

bool SaveSingInTime(int16_t seatNo, bool sign, int16_t ic)
{
    if (seatNo <= 0)
        return true;
    const QString time = SignTimeText(sign);
    // In memory: the delegate on that seat, the card's own one first.
    int found = 0;
    for (int i = 1; i <= giVoteManCount && !found; ++i) {
        if (gtVoteMan[i].ry_seat == seatNo && (ic <= 0 || gtVoteMan[i].ry_ic == ic))
            found = i;
    }
    if (!found)
        found = FindVoteMan(0, seatNo);
    TakenWithCommit memory(found ? std::vector<int>{found} : std::vector<int>{}, {}, [found, time] {
        if (found)
            gtVoteMan[size_t(found)].ry_signTime = time;
    });
    if (ConnOpen()) {
        // Memory follows the file only: a refused write leaves the delegate as the file has him.
        const bool written =
            ic <= 0
                ? WriteSignTime(OnlyRowId(QStringLiteral("Select ry_id From T_RY Where ry_seat=?"), seatNo),
                                time, false, seatNo, memory)
                : WriteSignTime(OnlyRowId(QStringLiteral("Select ry_id From T_RY Where ry_ic=?"), ic), time,
                                true, seatNo, memory);
        if (!written)
            return false;
    }
    // Taken with the write, or with nothing to write.
    memory.take();
    return true;
}

bool SaveSignResult()
{
    const QString where = QStringLiteral("mdlDbPrivate_SaveSignResult");
    gsSQL = QStringLiteral("Update T_RY Set ry_signTime=? Where ry_id=?");
    if (!ConnOpen()) {
        ReportDbError(where);
        return false;
    }
    std::vector<QVariantList> rows;
    rows.reserve(static_cast<size_t>(std::max<int>(giVoteManCount, 0)));
    for (int i = 1; i <= giVoteManCount; ++i)
        rows.push_back({gtVoteMan[i].ry_signTime, gtVoteMan[i].ry_id});
    return WriteRowsAlone(where, gsSQL, rows);
}

std::optional<SignInMark> ReadSignInMark()
{
    if (!gAdoConn || !gAdoConn->isOpen())
        return std::nullopt;
    SqlStatement st = MeetDb().prepare(QStringLiteral(
        "Select ry_id, ry_signTime From T_RY Where Coalesce(ry_signTime,'')<>'' Order By ry_id"));
    if (!st.isValid())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    SignInMark mark;
    while (st.next()) {
        ++mark.count;
        hash.addData((st.text(0) + QLatin1Char('=') + st.text(1) + QLatin1Char('\n')).toUtf8());
    }
    if (st.failed())
        return std::nullopt;
    mark.digest = hash.result();
    return mark;
}

bool CleanDBSign()
{
    // The times and, in card mode, the seats taken by card go in one statement,
    // so together or not at all; memory takes them with its commit, and
    // holds them only when the file took them.
    const bool byCard = gtMeetInfo.hy_icvote == 1;
    std::vector<int> men;
    for (int i = 1; i <= giVoteManCount; ++i)
        men.push_back(i);
    TakenWithCommit memory(std::move(men), {}, [byCard] {
        for (int i = 1; i <= giVoteManCount; ++i) {
            gtVoteMan[i].ry_signTime.clear();
            if (byCard)
                gtVoteMan[i].ry_seat = 0;
        }
    });
    return memory.around([byCard] {
        return AdoConnExecute(byCard ? QStringLiteral("Update T_RY Set ry_signtime='', ry_seat=0")
                                     : QStringLiteral("Update T_RY Set ry_signtime=''")) >= 0;
    });
}

bool AutoCreatDBMan(int16_t mike)
{
    if (giSeatCount <= 0)
        return false;
    const QString where = QStringLiteral("mdlDbPrivate_AutoCreatDBMan");
    if (!ConnOpen()) {
        ReportDbError(where);
        return false;
    }
    // Every delegate goes or none: a failed step rolls the whole change back.
    SqliteDb::Transaction tx(MeetDb());
    if (!tx.started()) {
        ReportDbError(where);
        return false;
    }
    gsSQL = QStringLiteral("Delete From T_RY");
    if (AdoConnExecute(gsSQL) == -1)
        return false;
    std::vector<QVariantList> rows;
    for (int r = 1; r <= gtSeatMap.rows(); ++r) {
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const SeatType& s = gtSeatMap(r, c);
            if (s.lSeatState != ssSeat)
                continue;
            const int n = static_cast<int>(rows.size()) + 1;
            rows.push_back({QString::number(n), s.iSeatNo, n, mike});
        }
    }
    gsSQL = QStringLiteral(
        "Insert Into T_RY(ry_no, ry_seat, ry_ic, ry_mike, ry_function) Values(?, ?, ?, ?, '1,1')");
    if (!WriteRows(tx, gsSQL, rows)) {
        ShowErr(where, QString());
        return false;
    }
    return true;
}

int16_t FindVoteMan(int16_t mode, int16_t value)
{
    if (value <= 0 || (mode != 0 && mode != 1))
        return 0;
    for (int i = 1; i <= giVoteManCount; ++i) {
        const VoteManType& m = gtVoteMan[i];
        if ((mode == 0 ? m.ry_seat : m.ry_ic) == value)
            return static_cast<int16_t>(i);
    }
    return 0;
}

int16_t FindVoteManById(int32_t id)
{
    for (int i = 1; i <= giVoteManCount; ++i) {
        if (gtVoteMan[i].ry_id == id)
            return static_cast<int16_t>(i);
    }
    return 0;
}

QString GetManKeyTagBySeat(int16_t seatNo)
{
    const int16_t i = FindVoteMan(0, seatNo);
    return i > 0 ? gtVoteMan[i].KeyTag : QString();
}

QString GetManShowName(int16_t mode, int16_t value)
{
    const int16_t i = FindVoteMan(mode, value);
    if (i < 1)
        return QString();
    const VoteManType& m = gtVoteMan[i];
    if (!m.ry_name.isEmpty())
        return m.ry_name;
    return (mode == 0 ? m.KeyTag : QString::number(m.ry_ic)) + QStringLiteral("号");
}

bool GetManRightByKeyTag(const QString& keyTag, int16_t which)
{
    // Compared as texts, so keypad SNs work; a plain number below 1 names no keypad.
    if ((which != 0 && which != 1) || IsNoKeypadTag(keyTag))
        return false;
    for (int i = giVoteManCount; i >= 1; --i) {
        const VoteManType& m = gtVoteMan[i];
        if (m.KeyTag == keyTag)
            return which == 0 ? m.iSignRight : m.iVoteRight;
    }
    return false;
}

bool SaveSignRecords(const std::vector<SignRecord>& rows, bool withSeat, bool showBox,
                     TakenWithCommit* memory)
{
    const QString where = QStringLiteral("mdlDbPrivate_SaveSignRecords");
    if (!ConnOpen()) {
        ReportDbError(where, showBox);
        return false;
    }
    gsSQL = withSeat ? QStringLiteral("Update T_RY Set ry_signTime=?, ry_seat=? Where ry_id=?")
                     : QStringLiteral("Update T_RY Set ry_signTime=? Where ry_id=?");
    std::vector<QVariantList> values;
    values.reserve(rows.size());
    for (const SignRecord& r : rows)
        values.push_back(withSeat ? QVariantList{r.time, r.seat, r.id} : QVariantList{r.time, r.id});
    return WriteRowsAlone(where, gsSQL, values, showBox, memory);
}

bool ReloadSignTimes()
{
    gsSQL = QStringLiteral("Select ry_id, ry_signTime From T_RY");
    if (!ConnOpen() || !OpenAdoRst(gsSQL))
        return false;
    QHash<int32_t, QString> stored;
    for (int r = 0; r < gAdoRst.count(); ++r)
        stored.insert(Num32(gAdoRst.value(r, QStringLiteral("ry_id"))),
                      Text(gAdoRst.value(r, QStringLiteral("ry_signTime"))));
    CloseAdoRst();
    for (size_t i = 1; i < gtVoteMan.size() && i <= size_t(std::max<int>(giVoteManCount, 0)); ++i)
        gtVoteMan[i].ry_signTime = stored.value(gtVoteMan[i].ry_id);
    return true;
}

bool UpdateManPhoto(int32_t id, const QString& file)
{
    const QString where = QStringLiteral("mdlDbPrivate_UpdateManPhoto");
    gsSQL = QStringLiteral("Update T_RY Set ry_photo=? Where ry_id=?");
    const int n = ConnOpen() ? MeetDb().execute(gsSQL, {file, id}) : -1;
    if (n < 0) {
        ReportDbError(where);
        return false;
    }
    return n > 0;
}

} // namespace vt
