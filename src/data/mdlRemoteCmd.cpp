/*
 * Builds and reads the "<"-joined display commands sent to the sign-in screen and the vote
 * screens. JoinRemoteCmd checks the kind and code against RemoteCmdFieldCount, and SignFields,
 * VoteFields or the template texts (code 10) fill fields 1 onward from the meeting, counting and
 * result-page globals. It then writes the code into field 0 and joins the list with escaping.
 * ParseRemoteCmd splits a received text and uses the code and the exact field count to decide
 * whether the screen runs it, only shows itself, or ignores it. Result commands read the page
 * texts that GetShowItemResult left, so a page must be built before its command can carry it.
 */
#include "data/mdlRemoteCmd.h"

#include "core/GeneralHelpers.h"
#include "core/mdlString.h"
#include "data/FieldNumbers.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlResultPage.h"
#include "data/mdlTempletStyle.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {

// Field separator; JoinEsc and SplitEsc escape it inside the field texts.
const QChar kLt = QLatin1Char('<');

// The grid result styles, whose result command carries the grid text instead of the chart lists: 5
// fields rather than 12.
bool IsTableStyle(int16_t style) { return style == 4 || style == 90; }

QString Num(int value) { return QString::number(value); }

// A result page titled as not stored has been built since the item was prepared.
bool gMarkedTitleOut = false;

// Field 9 of a vote result: the name of the sub-item a batch page shows.
QString BatchPageTitle()
{
    // Only batch styles 30, 31 and 33 title a page by a sub-item. The row is giCurPage - 1, taken
    // from the page GetShowItemResult built last, so page 2 names sub-item row 1.
    const int16_t style = gtFVYA.ya_style;
    if (style != 30 && style != 31 && style != 33)
        return QString();
    const int row = giCurPage - 1;
    // The row must lie within both the item count and the option table.
    if (row < 0 || row > giVoteItemCount || row >= static_cast<int>(gtVoteItem.size()))
        return QString();
    return gtVoteItem[row].sName;
}

QString ResultLine()
{
    // Only plain votes (0) and evaluations (1) have a configured result line; every other type
    // sends an empty one.
    if (gtFVYA.ya_style == 0)
        return gtFlowPar.VotePar.sResultLine;
    if (gtFVYA.ya_style == 1)
        return gtFlowPar.EvalPar.sResultLine;
    return QString();
}

// Field 0 is left empty for JoinRemoteCmd to put the code in, and the counts match
// RemoteCmdFieldCount (8 for code 0, 7 for codes 1 and 3); any other code gives false.
bool SignFields(int16_t code, const QStringList& extra, QStringList& f)
{
    const int present = gtMeetInfo.iPresentCount;
    const int expected = gtMeetInfo.hy_manproper;
    // Absent never goes below zero: 50 expected and 53 present give 0.
    const int absent = std::max(0, expected - present);
    // The extra texts are used all or none: three texts for code 3 leave all four slots empty.
    const bool two = extra.size() >= 2;
    const bool four = extra.size() >= 4;
    switch (code) {
    case rcPrepare:
        f = {QString(),
             gtMeetInfo.hy_name,
             gsActionState,
             Num(present),
             Num(absent),
             Num(expected),
             two ? extra[0] : QString(),
             two ? extra[1] : QString()};
        return true;
    case rcStartStop:
        f = {QString(),
             QStringLiteral("0"),
             gsActionState,
             Num(present),
             Num(absent),
             two ? extra[0] : QString(),
             two ? extra[1] : QString()};
        return true;
    case rcResult:
        f = {QString(),   four ? extra[0] : QString(), four ? extra[1] : QString(), Num(present),
             Num(absent), four ? extra[2] : QString(), four ? extra[3] : QString()};
        return true;
    default:
        return false;
    }
}

// Code 10 is not handled here; JoinRemoteCmd builds it from the template texts.
bool VoteFields(int16_t code, const QStringList& extra, QStringList& f)
{
    const VoteResultType& r = gVoteResult;
    const QString expected = Num(gtMeetInfo.hy_manproper);
    switch (code) {
    case rcPrepare:
        // A new item ends the run of pages that name the item after an unstored result.
        gMarkedTitleOut = false;
        f = {QString(),       gtFVYA.ya_name,
             gtFVYA.ya_memo,  gsActionState,
             expected,        Num(r.lTimeLeft),
             Num(r.iPresent), Num(r.iPressed),
             Num(r.iNoPress), extra.isEmpty() ? QString() : extra[0]};
        return true;
    case rcStartStop:
        f = {QString(),       QStringLiteral("0"), gsActionState,  Num(r.lTimeLeft),
             Num(r.iPresent), Num(r.iPressed),     Num(r.iNoPress)};
        return true;
    case rcLiveCounts:
        f = {QString(), Num(r.iPresent), Num(r.iPressed), Num(r.iNoPress)};
        return true;
    case rcResult:
        // Grid styles send only the page grid and the two attendance figures.
        if (IsTableStyle(giResultStyle)) {
            f = {QString(), Num(giResultStyle), gsPageGrid, expected, Num(r.iPresent)};
        } else {
            // A refused result says so in the title and on its verdict; once a
            // title said so, the pages that follow name the item again until
            // the next item is prepared (which titles the screens itself).
            QString title = BatchPageTitle(), line = ResultLine();
            // The fallback title lasts through gMarkedTitleOut, but the mark itself follows
            // gbResultUnstored alone, so pages after a stored result name the item without the
            // mark.
            if (gbResultUnstored || gMarkedTitleOut) {
                if (title.isEmpty())
                    title = gtFVYA.ya_name;
                gMarkedTitleOut = true;
            }
            if (gbResultUnstored) {
                title += UnstoredResultMark();
                // An empty result line stays empty rather than showing the mark alone.
                if (!line.isEmpty())
                    line += UnstoredResultMark();
            }
            f = {QString(),
                 Num(giResultStyle),
                 gbShowPercent ? QStringLiteral("1") : QStringLiteral("0"),
                 gsPageNames,
                 gsPageColors,
                 gsPageCounts,
                 gsPagePercents,
                 gsPageText,
                 line,
                 title,
                 expected,
                 Num(r.iPresent)};
        }
        return true;
    case rcLeaveResult:
        f = {QString(), gtFVYA.ya_name};
        return true;
    case rcResultStyle:
        f = {QString(), Num(giResultStyle)};
        return true;
    default:
        return false;
    }
}

} // namespace

// Counts include field 0. The style matters only for a vote result; a caller that only tests
// whether a code exists may leave it at 0, which gives 12.
int RemoteCmdFieldCount(int16_t kind, int16_t code, int16_t resultStyle)
{
    if (kind == rkSign) {
        switch (code) {
        case rcPrepare:
            return 8;
        case rcStartStop:
        case rcResult:
        case rcLoadTemplet:
            return 7;
        default:
            return -1;
        }
    }
    if (kind == rkVote) {
        switch (code) {
        case rcPrepare:
            return 10;
        case rcStartStop:
        case rcLoadTemplet:
            return 7;
        case rcLiveCounts:
            return 4;
        case rcResult:
            return IsTableStyle(resultStyle) ? 5 : 12;
        case rcLeaveResult:
        case rcResultStyle:
            return 2;
        default:
            return -1;
        }
    }
    return -1;
}

QString JoinRemoteCmd(int16_t kind, int16_t code, const QStringList& extra)
{
    // Only tests that the kind has this code; the result style does not matter here.
    if (RemoteCmdFieldCount(kind, code) < 0)
        return QString();
    QStringList f;
    if (code == rcLoadTemplet) {
        // The vote screens need the four texts of the current item; the sign-in
        // screen's caller passes the sign-in type alone.
        if (kind == rkVote && extra.size() < 4)
            return QString();
        QStringList texts = extra;
        // The command carries the texts as GetYaTempletPar leaves them, after an empty field 0.
        if (!GetYaTempletPar(texts))
            return QString();
        f = QStringList{QString()} + texts;
    } else if (!(kind == rkSign ? SignFields(code, extra, f) : VoteFields(code, extra, f))) {
        return QString();
    }
    // Every builder leaves field 0 empty; the code is written in here, once.
    f[0] = Num(code);
    return JoinEsc(f, kLt);
}

RemoteCmd ParseRemoteCmd(int16_t kind, const QString& text)
{
    RemoteCmd cmd;
    // An ignored command keeps code -1, no fields read and act Ignore.
    if (text.isEmpty() || (kind != rkSign && kind != rkVote))
        return cmd;
    if (SplitEsc(cmd.fields, text, kLt) < 0)
        return cmd;
    // A code beyond 32 bits is as unknown as any other unlisted code.
    const auto code = RoundInt32(LeadingNumber(cmd.fields[0]));
    // A field 0 with no readable number gives INT_MIN, which lies outside the 16-bit range and so
    // counts as unknown.
    cmd.code = code ? *code : std::numeric_limits<int>::min();
    const int n = static_cast<int>(cmd.fields.size());
    // The 16-bit test keeps the cast from folding a large code onto a listed one; for example,
    // 65539 would otherwise become 3.
    const bool known = cmd.code >= std::numeric_limits<int16_t>::min() &&
                       cmd.code <= std::numeric_limits<int16_t>::max() &&
                       RemoteCmdFieldCount(kind, static_cast<int16_t>(cmd.code)) >= 0;

    // The sign-in screen needs a known code with its exact count; anything else stays Ignore and
    // never raises the window.
    if (kind == rkSign) {
        if (known && n == RemoteCmdFieldCount(kind, static_cast<int16_t>(cmd.code)))
            cmd.act = RemoteCmdAct::Run;
        return cmd;
    }

    if (!known) {
        cmd.act = RemoteCmdAct::ShowOnly;
        return cmd;
    }
    switch (cmd.code) {
    case rcLeaveResult:
        cmd.hasTitle = n == 2;
        cmd.act = RemoteCmdAct::Run;
        break;
    case rcResultStyle:
        cmd.act = n == 2 ? RemoteCmdAct::Run : RemoteCmdAct::ShowOnly;
        break;
    case rcResult:
        // The expected count depends on field 1. "3<4<g<50<48" reads style 4, needs 5 fields and
        // runs; the same five fields with style 0 need 12 and are ignored.
        if (n >= 2 && ReadWholeField(cmd.fields[1], cmd.resultStyle) &&
            n == RemoteCmdFieldCount(kind, rcResult, cmd.resultStyle))
            cmd.act = RemoteCmdAct::Run;
        break;
    default:
        // Codes 0, 1, 2 and 10 run only with their exact count; any other count leaves the act at
        // Ignore.
        if (n == RemoteCmdFieldCount(kind, static_cast<int16_t>(cmd.code)))
            cmd.act = RemoteCmdAct::Run;
        break;
    }
    return cmd;
}

bool RemoteCmdNumber(const RemoteCmd& cmd, int i, int16_t& value)
{
    return i >= 0 && i < cmd.fields.size() && ReadWholeField(cmd.fields[i], value);
}

} // namespace vt
