/*
 * Carries gVoteResult to and from one text of eight "|"-joined fields: the time left as minutes
 * and seconds, the expected, present, pressed and not-pressed counts, the tallies, the result and
 * the other names. JoinVoteResult fills the result's texts and joins them, and SplitVoteResult
 * reads them back. GetVoteTime rebuilds lTimeLeft and the time text from the item's time and the
 * stored text.
 */
#include "data/mdlVote.h"

#include "core/GeneralHelpers.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "data/FieldNumbers.h"
#include "data/mdlDbPrivate.h"

namespace vt
{

namespace
{

const QString kJoinLocation = QStringLiteral("mdlVote_JoinVoteResult");

} // namespace

QString JoinVoteResult(const QString& result, const QString& tallies, const QString& otherNames)
{
    VoteResultType& r = gVoteResult;
    r.sVoteTime = SecToMinSec(r.lTimeLeft);
    r.sResult = result;
    r.sKeyCount = tallies;
    r.sOtherName = otherNames;
    const QStringList fields = {r.sVoteTime,
                                QString::number(r.iExpect),
                                QString::number(r.iPresent),
                                QString::number(r.iPressed),
                                QString::number(r.iNoPress),
                                tallies,
                                result,
                                otherNames};
    return JoinEsc(fields, QLatin1Char('|'));
}

void SplitVoteResult(const QString& text)
{
    VoteResultType& r = gVoteResult;
    QStringList f;
    // SplitEsc answers the last index, so anything but eight fields resets the result to the
    // meeting's expected and present counts with no one pressed.
    if (SplitEsc(f, text, QLatin1Char('|')) != 7) {
        r.iExpect = gtMeetInfo.hy_manproper;
        r.iPresent = gtMeetInfo.iPresentCount;
        r.iPressed = 0;
        r.iNoPress = r.iPresent;
        r.sVoteTime.clear();
        r.sKeyCount.clear();
        r.sResult.clear();
        r.sOtherName.clear();
        return;
    }
    r.sVoteTime = f[0];
    // Fields are taken in order; a count beyond the 16-bit range stops the
    // reading there, keeping what was read before it.
    int16_t* counts[] = {&r.iExpect, &r.iPresent, &r.iPressed, &r.iNoPress};
    for (int i = 0; i < 4; ++i) {
        if (!ReadWholeField(f[i + 1], *counts[i])) {
            SetLastError(kOverflowError, OverflowText(), kJoinLocation);
            ShowErr(kJoinLocation, QString(), true, true);
            return;
        }
    }
    // The texts are taken only after all four counts fit.
    r.sKeyCount = f[5];
    r.sResult = f[6];
    r.sOtherName = f[7];
}

void GetVoteTime(int32_t yaTime, bool notVoted)
{
    VoteResultType& r = gVoteResult;
    if (yaTime <= 0)
        r.lTimeLeft = -1;
    else if (notVoted)
        r.lTimeLeft = yaTime;
    else
        r.lTimeLeft = r.sVoteTime.isEmpty() ? 0 : TimeToSec(QStringLiteral("00:") + r.sVoteTime);
    r.sVoteTime = SecToMinSec(r.lTimeLeft);
}

} // namespace vt
