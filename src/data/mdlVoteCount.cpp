// Counting and pass judgement of the current item (declared in mdlVote.h).
#include "core/GeneralHelpers.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlTally.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <exception>

namespace vt {

namespace {

double Num(const QString& text) { return LeadingNumber(text); }

// A one-dimensional count array of empty texts, read from the stored tallies.
QStringList StoredCounts(int kind, int last)
{
    // One empty text per row 0..last, so GetDBAryVoteKey fills a list as long as the option table
    // from sKeyCount.
    QStringList counts;
    for (int i = 0; i <= last; ++i)
        counts << QString();
    GetDBAryVoteKey(kind, gVoteResult.sKeyCount, counts);
    return counts;
}

void CountGrades(bool live, int kind, int last, QStringList& counts)
{
    if (!live) {
        counts = StoredCounts(kind, last);
        return;
    }
    // A live grading count takes its averaging, trimming, decimals and count-all settings from the
    // parsed grade parameters.
    const GradeParType& g = gtFlowPar.GradePar;
    GetAryMulGrade(g.iAverage, g.iTrim, g.iDecimals, last, counts, g.iCountAll);
}

void CountBatch(bool live, int kind, int last, TextArray& counts)
{
    counts.resize(last, 9);
    if (live)
        GetAryMulEvaluat(last, 9, counts, gVoteResult.iNoKey);
    else
        GetDBAryVoteKey(kind, gVoteResult.sKeyCount, counts);
}

QString JudgeVote(bool live, const QStringList& counts, int16_t& state)
{
    VoteParType& vp = gtFlowPar.VotePar;
    // During a keypad scan no judgement is made: the result line is emptied and state is left as
    // the caller passed it.
    if (gbKeyScanning) {
        vp.sResultLine.clear();
        return vp.sResultLine;
    }
    // A live count is measured against the meeting's current numbers, a stored one against the
    // expected and present counts saved with the item.
    const double expected = live ? gtMeetInfo.hy_manproper : gVoteResult.iExpect;
    const double present = live ? gtMeetInfo.iPresentCount : gVoteResult.iPresent;
    const double base = PassBase(gVoteResult.iVoteBase, expected, present);
    const PassRule rule{vp.iRateType, vp.sngPassRate, vp.lPassCount, vp.iCountPassMode};
    // The count at index 1 is taken as the one in favour; value() gives an empty text if the list
    // is shorter.
    state = JudgePass(Num(counts.value(1)), base, rule);
    vp.sResultLine = vp.iShowPass != 0 ? QStringLiteral("表决结果:") + GetVoteStateText(state) : QString();
    return vp.sResultLine;
}

QString JudgeEvaluation(const QStringList& counts, int16_t& state)
{
    EvalParType& ep = gtFlowPar.EvalPar;
    // Only the first evaluation key set has levels to judge.
    if (ep.iKeySet != 0 || ep.iShowPass < 1) {
        ep.sResultLine.clear();
        return ep.sResultLine;
    }
    // iVoteBase 0 measures against the keypads counted as ready, any other value against the
    // expected attendance.
    const double base = ep.iVoteBase == 0 ? GetReadyKeyCount() : gtMeetInfo.hy_manproper;
    // Example: base 50 gives a half of 25; counts 20 and 10 miss it alone but reach it together,
    // so the level is 2.
    state = JudgeEvalLevel(Num(counts.value(1)), Num(counts.value(2)), base);
    ep.sResultLine = GetItemKeyName(1) + QStringLiteral("结果:") + GetEvalKeyName(state, ep.iKeySet);
    return ep.sResultLine;
}

void Count(bool live, int16_t& state, QString& resultText, QString& tallies)
{
    // Nothing is counted without parsed parameters or with an empty option table; state and both
    // texts are then left untouched.
    if (!gbFlowParOK || giVoteItemCount < 0)
        return;
    gbGradeResult = false;
    tallies.clear();
    const int last = giVoteItemCount;
    const int16_t noKey = gVoteResult.iNoKey;
    QStringList counts;
    TextArray batch;
    QString table;
    QString resultLine;

    switch (gScanType) {
    case 2:
    case 3:
        if (live)
            GetAryVoteKey(last, noKey, counts);
        else
            counts = StoredCounts(gScanType == 2 ? 0 : 1, last);
        GetDBVoteResult(counts, tallies, table);
        resultLine = gScanType == 2 ? JudgeVote(live, counts, state) : JudgeEvaluation(counts, state);
        break;
    case 4:
    case 5:
        if (live)
            GetAryVoteElection(last, counts);
        else
            counts = StoredCounts(gScanType == 4 ? 2 : 6, last);
        GetDBVoteResult(counts, tallies, table);
        break;
    case 21:
    case 35:
        // Grades are read as kind 3 for scan type 21 and as kind 33 for scan type 35; only scan
        // type 21 also resets the result style to caption.
        CountGrades(live, gScanType == 21 ? 3 : 33, last, counts);
        GetDBVoteResult(counts, tallies, table);
        gbGradeResult = true;
        if (gScanType == 21)
            giResultStyle = 0;
        break;
    case 31:
    case 34:
        CountBatch(live, gScanType == 31 ? 30 : 31, last, batch);
        GetDBVoteResult(batch, tallies, table);
        break;
    case 33:
        if (live) {
            // The refresh may rebuild the write-in rows, so the zero list is sized from
            // giVoteItemCount after it rather than from last.
            RefreshWriteInRows();
            for (int i = 0; i <= giVoteItemCount; ++i)
                counts << QStringLiteral("0");
            GetAryMulAppoint(counts);
        } else {
            counts = StoredCounts(34, last);
        }
        GetDBVoteResult(counts, tallies, table);
        break;
    default:
        break;
    }

    // A stored count ends here: state holds only what the judges set, and resultText is not
    // touched.
    if (!live)
        return;
    // Raises an unjudged 0 to 1; a judged 2 or 3 stays.
    if (state < 2)
        state = 1;
    // The table text and the result line are joined by a carriage return; the line is empty for
    // kinds that are not judged.
    resultText = table + QLatin1Char('\r') + resultLine;
    SyncManRecvKey(true);
}

} // namespace

int16_t GetVotePass(double value, double threshold, int16_t mode)
{
    // Example: value 50 against threshold 50 gives 3 for mode 0 and 2 for mode 1.
    const bool passed = mode == 1 ? value >= threshold : value > threshold;
    return passed ? 2 : 3;
}

double PassBase(int16_t voteBase, double expected, double present)
{
    return voteBase == 1 ? expected : present;
}

double PercentBase(int16_t voteBase, double signedIn, double expected, double sumOfCounts)
{
    switch (voteBase) {
    case 0:
        return signedIn;
    case 1:
        return expected;
    case 2:
        return sumOfCounts;
    default:
        return 0;
    }
}

int16_t JudgePass(double inFavour, double base, const PassRule& rule)
{
    // A count rule compares the in-favour count with lPassCount directly, without using base.
    if (rule.iRateType == 1)
        return GetVotePass(inFavour, rule.lPassCount, rule.iCountPassMode);
    // Both sides are single floats, so a rate typed as 66.67 meets a share of
    // exactly 66.67% as equal.
    const float percent = GetPercent(inFavour, base);
    return GetVotePass(percent, rule.sngPassRate, rule.iCountPassMode);
}

int16_t JudgeEvalLevel(double c1, double c2, double base)
{
    // The half is not rounded: with base 51, a count of 25 misses 25.5.
    const double x = base / 2.0;
    if (c1 >= x)
        return 1;
    if (c1 + c2 >= x)
        return 2;
    return 3;
}

void StatVoteResult(bool live, int16_t& state, QString& resultText, QString& tallies)
{
    // An exception from any step of the count is reported under this location; state and the texts
    // may already be partly filled.
    try {
        Count(live, state, resultText, tallies);
    } catch (const std::exception& e) {
        SetLastError(7, QString::fromLocal8Bit(e.what()), QStringLiteral("mdlVote_StatVoteResult"));
        ShowErr(QStringLiteral("mdlVote_StatVoteResult"), QString(), true, true);
    }
}

} // namespace vt
