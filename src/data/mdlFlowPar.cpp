/*
 * Loads one T_YA row into the shared current item gtFVYA, parses its "|"-separated parameter text
 * into the matching family record of gtFlowPar, and packs that record back into text. It also
 * writes an item's result state and runs count checks on T_YA and T_TY. Parsing goes through
 * Fields, whose readers throw FieldOverflow whenever a field does not read. GetDBFlowPar catches
 * that exception and parses into a copy, so gtFlowPar only changes when every field has read.
 * GetDBFlowPar takes its result, countdown and key settings from gtFVYA, so the row must be loaded
 * first. Each statement here stores its SQL in gsSQL before it runs.
 */
#include "data/mdlFlowPar.h"

#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "data/FieldNumbers.h"
#include "data/mdlDb.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vt
{

namespace
{

const QChar kBar = QLatin1Char('|');
const QChar kSlash = QLatin1Char('/');

// Thrown inside the parser only: a whole-number field beyond its range.
struct FieldOverflow {
};

// Field reader over one split parameter text.
class Fields
{
public:
    // Keeps only a reference, so the split list must outlive the reader. The readers index the
    // list directly; ParseFields checks the field count before it reads any field.
    explicit Fields(const QStringList& f) : f_(f) {}
    int size() const { return static_cast<int>(f_.size()); }
    const QString& text(int i) const { return f_[i]; }
    // Any text that ReadWholeField cannot take throws, not only a number out of range.
    int16_t i16(int i) const { return whole<int16_t>(i); }
    int32_t i32(int i) const { return whole<int32_t>(i); }
    // A decimal beyond the float range overflows like a whole number beyond
    // its field: stored as "inf" it would read back as 0.
    float single(int i) const
    {
        // An empty or non-numeric text, for which ValNumber gives no value, throws as well.
        const std::optional<double> d = ValNumber(f_[i]);
        if (!d || std::fabs(*d) > double(std::numeric_limits<float>::max()))
            throw FieldOverflow{};
        return static_cast<float>(*d);
    }

private:
    template <typename Int> Int whole(int i) const
    {
        Int v = 0;
        if (!ReadWholeField(f_[i], v))
            throw FieldOverflow{};
        return v;
    }
    const QStringList& f_;
};

// A list longer than a 16-bit count overflows like any field beyond its range.
int16_t CountSlashNames(const QString& names)
{
    QStringList list;
    // The name count is SplitEsc's result plus one, so the check rejects a list of 32768 names or
    // more.
    const qsizetype n = qsizetype(SplitEsc(list, names, kSlash)) + 1;
    if (n > INT16_MAX)
        throw FieldOverflow{};
    return static_cast<int16_t>(n);
}

QString SingleText(float v)
{
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float, for example "66.67" for
    // 66.67f; 32 bytes hold any float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QStringList Spare(const Fields& f, std::initializer_list<int> which)
{
    QStringList out;
    for (int i : which)
        out << f.text(i);
    return out;
}

// Fills the record of the type's family into `par`; false when the field count
// does not fit the type.
bool ParseFields(int16_t style, const Fields& f, FlowParType& par)
{
    // Optional trailing fields fall back to 0 or empty: a 7-field vote has no keypad title, and a
    // 1-field evaluation keeps only its base.
    const int n = f.size();
    switch (style) {
    case isVote: {
        if (n != 7 && n != 9)
            return false;
        VoteParType& v = par.VotePar;
        v.iKeyMode = f.i16(0);
        v.iShowPass = f.i16(1);
        v.iCountPassMode = f.i16(2);
        v.iRateType = f.i16(3);
        v.sngPassRate = f.single(4);
        v.lPassCount = f.i32(5);
        v.iVoteBase = f.i16(6);
        v.iShowTitle = n == 9 ? f.i16(7) : int16_t(0);
        v.sKeyTitle = n == 9 ? f.text(8) : QString();
        return true;
    }
    case isEvaluation: {
        if (n != 1 && n != 3)
            return false;
        EvalParType& e = par.EvalPar;
        e.iVoteBase = f.i16(0);
        e.iShowPass = n == 3 ? f.i16(1) : int16_t(0);
        e.iCountRule = n == 3 ? f.i16(2) : int16_t(0);
        return true;
    }
    case isElection:
    case isListElection: {
        if (n != 7)
            return false;
        ElectParType& e = par.ElectPar;
        // Field 0 of an election is never read; JoinFlowPar writes it empty.
        e.iSortMode = f.i16(1);
        e.iCandidates = f.i16(2);
        e.iToElect = f.i16(3);
        e.iLessSel = f.i16(4);
        e.iOtherName = f.i16(5);
        e.iVoteBase = f.i16(6);
        return true;
    }
    case isBatchVote: {
        if (n != 9)
            return false;
        BatchParType& b = par.BatchPar;
        b.sItemNames = f.text(0);
        // The item count comes from the stored names, not from a separate field.
        b.iItemCount = CountSlashNames(b.sItemNames);
        b.iShowPass = f.i16(1);
        b.iCountPassMode = f.i16(2);
        b.iRateType = f.i16(3);
        b.sngPassRate = f.single(4);
        b.lPassCount = f.i32(5);
        b.iVoteBase = f.i16(6);
        b.iLessSel = f.i16(7);
        b.iAddShowNo = f.i16(8);
        return true;
    }
    case isEvalVariant31:
    case isEvalVariant40: {
        if (n != 5)
            return false;
        EvalParType& e = par.EvalPar;
        e.iKeySet = f.i16(0);
        // Only the key set and the names are read as values; fields 1 to 3 are kept as text.
        e.sSpare = Spare(f, {1, 2, 3});
        e.sItemNames = f.text(4);
        e.iItemCount = CountSlashNames(e.sItemNames);
        return true;
    }
    case isGrade: {
        if (n != 10)
            return false;
        GradeParType& g = par.GradePar;
        // Only fields 4, 5, 7 and 9 are read as numbers, so only these can overflow; all ten
        // fields stay as text in sSpare.
        g.iAverage = f.i16(4);
        g.iTrim = f.i16(5);
        g.iDecimals = f.i16(7);
        g.iCountAll = f.i16(9);
        g.sSpare = Spare(f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        return true;
    }
    case isGradeVariant33:
    case isGradeVariant41: {
        if (n != 14)
            return false;
        GradeParType& g = par.GradePar;
        // Here fields 8 to 11 are the numbers, and all fourteen fields are kept as text.
        g.iAverage = f.i16(8);
        g.iTrim = f.i16(9);
        g.iDecimals = f.i16(10);
        g.iCountAll = f.i16(11);
        g.sSpare = Spare(f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
        return true;
    }
    default:
        return false;
    }
}

void Trace(const QString& location, const QString& message)
{
    ShowErr(location, message, false, true);
}

bool MeetingOpen()
{
    // When this fails, HasRows and SaveVoteState return False without touching the database.
    if (gAdoConn && gAdoConn->isOpen())
        return true;
    Trace(QStringLiteral("gAdoConn Is Nothing"), QStringLiteral("OpenADORst"));
    return false;
}

// The first column of the first row of a count query above 0. A failure reads
// as False and is reported under the location: logged too, or in a box only.
bool HasRows(const QString& sql, const QString& location, bool logged)
{
    gsSQL = sql;
    if (!MeetingOpen())
        return false;
    SqlStatement st = MeetDb().prepare(sql);
    // There are three outcomes. A prepared statement with no row and no error reads as False
    // without a report. A failed prepare or a failed fetch is reported. A row gives its first
    // column.
    if (!st.isValid() || !st.next()) {
        if (st.isValid() && !st.failed())
            return false;
        // A statement that could not be prepared has its reason on the database; a statement that
        // failed on fetch has it on itself.
        const QString why = st.isValid() ? st.error() : MeetDb().error();
        const QString detail = st.isValid() ? st.errorDetail() : MeetDb().errorDetail();
        if (!logged) {
            MsgBox(why, vbInformation, location);
            return false;
        }
        SetLastError(st.errorCode(), why, location, detail);
        ShowErr(location, QString(), true, true);
        return false;
    }
    return st.int64(0) > 0;
}

} // namespace

std::optional<YaType> LoadYaItem(int32_t yaId, bool* failed)
{
    // failed is cleared first, so a caller can tell a missing row (nullopt, failed false) from an
    // unreadable one (nullopt, failed true).
    if (failed)
        *failed = false;
    gsSQL = QStringLiteral("Select * From T_YA Where ya_id =?");
    if (!OpenAdoRst(gsSQL, {yaId})) {
        CloseAdoRst();
        Trace(gsSQL, QStringLiteral("GetgtFVYA_OpenADORst"));
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    // No matching row is traced but not counted as a failure, so failed stays false.
    if (glCntRecord < 1) {
        CloseAdoRst();
        Trace(gsSQL, QStringLiteral("glCntRecord=") + QString::number(glCntRecord));
        return std::nullopt;
    }
    const Recordset& r = gAdoRst;
    YaType y;
    y.ya_id = yaId;
    // The && chain stops at the first number that does not read and leaves the later numbers at
    // their defaults. The texts are read anyway, but the whole row is dropped below.
    bool ok = ReadWholeField(r.text(0, QStringLiteral("ya_no")), y.ya_no) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_style")), y.ya_style) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_type2")), y.ya_type2) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_rule")), y.ya_rule) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_availkey")), y.ya_availkey) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_nokey")), y.ya_nokey) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_time")), y.ya_time) &&
              ReadWholeField(r.text(0, QStringLiteral("ya_state")), y.ya_state);
    y.ya_name = r.text(0, QStringLiteral("ya_name"));
    y.ya_par = r.text(0, QStringLiteral("ya_par"));
    y.ya_memo = r.text(0, QStringLiteral("ya_memo"));
    y.ya_result = r.text(0, QStringLiteral("ya_result"));
    y.ya_date = r.text(0, QStringLiteral("ya_date"));
    y.ya_flash = r.text(0, QStringLiteral("ya_flash"));
    y.ya_layoutpar = r.text(0, QStringLiteral("ya_layoutpar"));
    y.ya_showpar = r.text(0, QStringLiteral("ya_showpar"));
    y.ya_layoutstyle = r.text(0, QStringLiteral("ya_layoutstyle"));
    // The recordset is closed on every path before the row is judged.
    CloseAdoRst();
    // A row whose numbers do not fit their fields is not taken half-read.
    if (!ok) {
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    return y;
}

bool GetgtFVYA(int32_t yaId)
{
    std::optional<YaType> y = LoadYaItem(yaId);
    if (!y)
        return false;
    gtFVYA = *y;
    return true;
}

void ClearGtFVYA()
{
    YaType& y = gtFVYA;
    y.ya_name.clear();
    y.ya_memo.clear();
    y.ya_par.clear();
    y.ya_result.clear();
    y.ya_date.clear();
    y.ya_flash.clear();
    y.ya_layoutpar.clear();
    y.ya_showpar.clear();
    y.ya_rule = 0;
    y.ya_availkey = 0;
    y.ya_nokey = 0;
    y.ya_state = 0;
    y.ya_time = -1;
    y.ya_layoutstyle = QStringLiteral("0");
    ClearVoteItems();
}

bool GetDBFlowPar(int16_t style, const QString& text)
{
    // These four steps run before parsing and whatever its outcome. The result, countdown,
    // first-press flag and no-key option therefore follow gtFVYA even when the parameters are
    // rejected. ya_state 0 (not voted) is what sets GetVoteTime's flag.
    SplitVoteResult(gtFVYA.ya_result);
    GetVoteTime(gtFVYA.ya_time, gtFVYA.ya_state == 0);
    gbFirstPress = gtFVYA.ya_availkey != 0;
    gVoteResult.iNoKey = gtFVYA.ya_nokey;

    QStringList parts;
    SplitEsc(parts, text, kBar);
    // Parse into a copy so that a field beyond its range leaves the record as it was.
    FlowParType par = gtFlowPar;
    try {
        // A wrong field count returns False without a report; only an overflow is reported.
        if (!ParseFields(style, Fields(parts), par))
            return false;
    } catch (const FieldOverflow&) {
        const QString where = QStringLiteral("mdlDbPrivate_GetDBFlowPar");
        SetLastError(kOverflowError, OverflowText(), where);
        ShowErr(where, QString(), true, true);
        return false;
    }
    gtFlowPar = par;
    return true;
}

QString JoinFlowPar(int16_t style)
{
    const FlowParType& p = gtFlowPar;
    auto n = [](auto v) { return QString::number(v); };
    QStringList f;
    switch (style) {
    case isVote: {
        const VoteParType& v = p.VotePar;
        // A vote is always written with nine fields, so a 7-field text read earlier comes back
        // with iShowTitle 0 and an empty title appended.
        f = {n(v.iKeyMode),   n(v.iShowPass), n(v.iCountPassMode), n(v.iRateType), SingleText(v.sngPassRate),
             n(v.lPassCount), n(v.iVoteBase), n(v.iShowTitle),     v.sKeyTitle};
        break;
    }
    case isEvaluation:
        f = {n(p.EvalPar.iVoteBase), n(p.EvalPar.iShowPass), n(p.EvalPar.iCountRule)};
        break;
    case isElection:
    case isListElection: {
        const ElectParType& e = p.ElectPar;
        // Field 0 is left empty, matching ParseFields, which skips it.
        f = {QString(),     n(e.iSortMode),  n(e.iCandidates), n(e.iToElect),
             n(e.iLessSel), n(e.iOtherName), n(e.iVoteBase)};
        break;
    }
    case isBatchVote: {
        const BatchParType& b = p.BatchPar;
        f = {b.sItemNames,    n(b.iShowPass), n(b.iCountPassMode), n(b.iRateType), SingleText(b.sngPassRate),
             n(b.lPassCount), n(b.iVoteBase), n(b.iLessSel),       n(b.iAddShowNo)};
        break;
    }
    // The evaluation variants and the grading types are parsed but have no packed form here, so
    // they give an empty text.
    default:
        return QString();
    }
    return JoinEsc(f, kBar);
}

bool GetCurFlowPar(QStringList& out)
{
    // Always returns True; the four texts come straight from gtFVYA.
    out = {QString::number(gtFVYA.ya_style), QString::number(gtFVYA.ya_type2), gtFVYA.ya_layoutpar,
           gtFVYA.ya_showpar};
    return true;
}

bool SaveVoteState(int32_t yaId, int16_t state, const QString& result, const QString& date)
{
    gsSQL = QStringLiteral("Update T_YA Set ya_state=?, ya_result=?, ya_date=? Where ya_id=?");
    if (!MeetingOpen())
        return false;
    // A negative count is taken as an error and shown in a box. A count of 0 (no item with that
    // key) is only traced.
    const int n = MeetDb().execute(gsSQL, {state, result, date, yaId});
    if (n < 0) {
        MsgBox(MeetDb().error(), vbInformation, QStringLiteral("mdlDbPrivate_SaveVoteState"));
        return false;
    }
    if (n == 0) {
        Trace(gsSQL, QStringLiteral("SaveVoteState: ya_id=") + QString::number(yaId));
        return false;
    }
    return true;
}

bool JudgeMeetVoted()
{
    gsSQL = QStringLiteral("Select Count(*) From T_YA Where ya_state>0");
    // Failures show in a box and are not logged, unlike those of JudgeYA and JudgeTY.
    return HasRows(gsSQL, QStringLiteral("mdlDbPrivate_JudgeMeetVoted"), false);
}

bool JudgeYA()
{
    return HasRows(QStringLiteral("Select Count(*) From T_YA"), QStringLiteral("mdlDbPrivate_JudgeYA"), true);
}

bool JudgeTY()
{
    return HasRows(QStringLiteral("Select Count(*) From T_TY"), QStringLiteral("mdlDbPrivate_JudgeTY"), true);
}

} // namespace vt
