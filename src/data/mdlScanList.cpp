/*
 * Builds the keypad table for a scan from the seat map or from the delegate list, filtered by
 * sign-in or vote rights, then marks each keypad signed in when a delegate with its key tag has a
 * sign-in time. GetScanManCount chooses the scope and mode from the meeting settings and stores
 * the expected number of answering delegates as the present count. JudgeMan uses that count to
 * refuse a table that holds more keypads than expected delegates. Each list starts with an empty
 * entry 0, so real entries begin at 1, as in the keypad table.
 */
#include "data/mdlScanList.h"

#include "core/MsgBox.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace vt
{

namespace
{

// Collects the key tags of delegates 1..giVoteManCount that take accepts, after an empty entry 0.
// The bound also stops at gtVoteMan's last row, so a count larger than the array reads no further.
// Duplicate tags are kept.
template <typename Take> QStringList DelegateTags(Take take)
{
    QStringList list{QString()};
    const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
        if (take(m))
            list << m.KeyTag;
    }
    return list;
}

// Real seats whose keypad the last delegate with that key tag may vote on, as
// GetManRightByKeyTag decides, with one pass over the delegates.
QStringList SeatsWithVoteRight()
{
    // A later delegate with the same tag overwrites an earlier one.
    QHash<QString, bool> right;
    const int n = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
        right.insert(m.KeyTag, m.iVoteRight); // the last one decides
    }
    QStringList seats;
    GetSeatScanID(seats);
    QStringList list{QString()};
    // Skips entry 0. Seats without a keypad, or whose tag no delegate has, are left out because
    // value() defaults to false.
    for (qsizetype i = 1; i < seats.size(); ++i) {
        if (!IsNoKeypadTag(seats[i]) && right.value(seats[i], false))
            list << seats[i];
    }
    return list;
}

} // namespace

void IniScanKey(int16_t scope, int16_t mode)
{
    QStringList list{QString()};
    // Example: scope 2 with mode 2 lists seats with a vote right, while scope 2 with mode 0 lists
    // signed-in delegates with a vote right.
    if (scope == 0 || (scope == 1 && mode == 1)) {
        GetSeatScanID(list);
    } else if (scope == 1) {
        list = DelegateTags([](const VoteManType& m) { return !m.KeyTag.isEmpty() && m.iSignRight; });
    } else if (scope == 2 && mode == 1) {
        list = DelegateTags([](const VoteManType& m) { return !m.KeyTag.isEmpty() && m.iVoteRight; });
    } else if (scope == 2 && mode == 2) {
        list = SeatsWithVoteRight();
    } else if (scope == 2) {
        list = DelegateTags([](const VoteManType& m) { return !m.ry_signTime.isEmpty() && m.iVoteRight; });
    }
    IniKeyTable(list);
    // Scope 0 keeps whatever states IniKeyTable gave the keypads.
    if (scope == 1 || scope == 2)
        IniKeyReady();
}

void IniKeyReady()
{
    QSet<QString> signedTags;
    const int men = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    for (int i = 1; i <= men; ++i) {
        const VoteManType& m = gtVoteMan[static_cast<size_t>(i)];
        if (!m.KeyTag.isEmpty() && !m.ry_signTime.isEmpty())
            signedTags.insert(m.KeyTag);
    }
    const int n = std::min<int>(giKeyCount, int(gtKey.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        KeyType& k = gtKey[static_cast<size_t>(i)];
        // Every keypad is reset, so one whose delegate has no sign-in time becomes ksNone even if
        // it was signed before.
        k.bytState = signedTags.contains(k.sKeyTag) ? ksSigned : ksNone;
    }
}

int16_t GetScanManCount(int16_t kind)
{
    int16_t n = 0;
    // For kind 1 with hy_signvote not 1, the count is hy_manproper; otherwise it is taken from
    // GetSignedCount once the states are set.
    if (kind == 0) {
        IniScanKey(1, gtMeetInfo.hy_icvote);
        n = GetSignedCount();
    } else if (kind == 1 && gtMeetInfo.hy_signvote != 1) {
        IniScanKey(2, gtMeetInfo.hy_icvote == 1 ? 2 : 1);
        n = gtMeetInfo.hy_manproper;
    } else if (kind == 1) {
        IniScanKey(2, 0);
        n = GetSignedCount();
    } else {
        // Example: kind 3 gives 2 and leaves the present count unchanged.
        return static_cast<int16_t>(kind - 1);
    }
    gtMeetInfo.iPresentCount = n;
    return n;
}

void SetSingleScanMode(int32_t kind)
{
    gScanType = kind;
}

bool JudgeMan(bool signIn)
{
    GetScanManCount(signIn ? 0 : 1);
    // Compares against giKeyCount, which GetScanManCount has just rebuilt through IniScanKey.
    if (gtMeetInfo.hy_manproper >= giKeyCount)
        return true;
    MsgBox(QStringLiteral("参与投票的代表人数不能大于应到人数,请检查!"), vbInformation,
           QStringLiteral("提示"));
    return false;
}

} // namespace vt
