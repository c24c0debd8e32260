/*
 * Turns the counts of the current item into the texts the console keeps and the display screens
 * show. The two GetDBVoteResult forms write each row's count (and percentage) into gtVoteItem and
 * build the "/"-joined tallies and the readable count table; a by-votes election also gets a
 * sorted copy in gtVoteItemSort. GetShowItemResult then cuts one page from those rows into the
 * page texts (names, colours, counts, percentages, text block and grid). It does this through
 * BatchPage for batch items and through ItemPage for the rest. Counts must therefore be taken in
 * before a page is built, and a page built before a result command reads it.
 */
#include "data/mdlResultPage.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlScanKey.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <algorithm>
#include <vector>

namespace vt {

namespace {

// Name of an option row 0 that collects keypads without a press, for items that have such a row.
const QString kNoKey = QStringLiteral("未按");
const QChar kCr = QLatin1Char('\r');

double Num(const QString& text) { return LeadingNumber(text); }

// Percentage text with gSysPar.VotePercentDigits decimals.
QString Pct(double part, double base) { return GetPercentStr(part, base, gSysPar.VotePercentDigits); }

// Batch styles, whose results are sub-item by option grids rather than one option list.
bool IsBatchStyle(int16_t style)
{
    return style == 30 || style == 31 || style == 33 || style == 40 || style == 41;
}

bool IsElection(int16_t style) { return style == 2 || style == 34; }

// The percentage base setting of the current item, by its type.
int16_t ItemVoteBase()
{
    switch (gtFVYA.ya_style) {
    case 0:
        return gtFlowPar.VotePar.iVoteBase;
    case 1:
        return gtFlowPar.EvalPar.iVoteBase;
    case 2:
    case 34:
        return gtFlowPar.ElectPar.iVoteBase;
    default:
        return 0;
    }
}

// Elections list their rows by votes, from gtVoteItemSort, only when they sort by votes.
bool ShownByVotes() { return IsElection(gtFVYA.ya_style) && gtFlowPar.ElectPar.iSortMode == 1; }

// For such a vote ItemPage starts at row 1 and FinishTable leaves out the no-answer line.
bool VoteWithNoKeyOption() { return gtFVYA.ya_style == 0 && gVoteResult.iNoKey > 0; }

QString CountLine(const VoteItemType& row, const QString& label, bool showPercent)
{
    // Row name A, label L, count 12 and percentage 40% give "\rAL:12(40%)"; FinishTable drops the
    // first carriage return of the block.
    QString line = kCr + row.sName + label + QLatin1Char(':') + row.sCount;
    if (showPercent)
        line += QLatin1Char('(') + row.sPercent + QLatin1Char(')');
    return line;
}

// The attendance head, the count lines and the no-answer line.
QString FinishTable(QString& tallies, QString lines, bool showPercent, double base)
{
    if (tallies.endsWith(QLatin1Char('/')))
        tallies.chop(1);
    // The lines begin with a carriage return, which is dropped; one more ends the block.
    if (!lines.isEmpty())
        lines.remove(0, 1);
    lines += kCr;
    QString table = QStringLiteral("应到人数:") + QString::number(gtMeetInfo.hy_manproper) + kCr +
                    QStringLiteral("实到人数:") + QString::number(gVoteResult.iPresent) + kCr + kCr + lines;
    const int16_t style = gtFVYA.ya_style;
    if (VoteWithNoKeyOption()) {
        // Drops the carriage return that ended the block, because no no-answer line follows.
        table.chop(1);
        return table;
    }
    // Types other than votes and evaluations put an empty line before the no-answer count.
    if (style != 0 && style != 1)
        table += kCr;
    table += QStringLiteral("未按人数:") + QString::number(gVoteResult.iNoPress);
    if (showPercent)
        table += QLatin1Char('(') + Pct(gVoteResult.iNoPress, base) + QLatin1Char(')');
    return table;
}

// The option names of a batch sub-item's key set (its 1-based number); false
// when there is no such set.
bool BatchOptionNames(int16_t style, const QString& mode, QStringList& names)
{
    // Styles 33 and 41 have one score column beside the empty slot 0.
    if (style == 33 || style == 41) {
        names = {QString(), QStringLiteral("  得分   ")};
        return true;
    }
    // sMode holds the 1-based set number: "3" gives set index 2, and a number below 1 or beyond 16
    // bits has no set.
    const int setNo = static_cast<int>(RoundHalfEven(Num(mode))) - 1;
    if (setNo < 0 || setNo > 32767)
        return false;
    names.clear();
    const int16_t ub = style == 30 ? GetVoteKeySet(names, static_cast<int16_t>(setNo), true)
                                   : GetEvalKeySet(names, static_cast<int16_t>(setNo), true);
    // A negative upper bound from the key-set reader means no set.
    return ub >= 0;
}

bool BatchPage(int16_t page)
{
    const int16_t style = gtFVYA.ya_style;
    const int last = giVoteItemCount;
    QStringList names;
    // The columns come from the sub-item numbered page - 1, or the last one: page 2 uses sub-item
    // row 1's option set.
    if (last < 0 || !BatchOptionNames(style, gtVoteItem[std::min<int>(page - 1, last)].sMode, names)) {
        ShowErr(QStringLiteral("mdlVote_GetShowItemResult"), QStringLiteral("批次表决的选项组不存在"), true,
                true);
        return false;
    }
    const BatchParType& bp = gtFlowPar.BatchPar;
    const int options = static_cast<int>(names.size()) - 1;
    const bool showPass = bp.iShowPass > 0;
    // Columns are the name, one per option (names[0] has none), and the verdict when it is shown.
    const int cols = 1 + options + (showPass ? 1 : 0);
    // One row per page is allowed too: a page then holds one sub-item.
    const int perPage = std::max<int>(giPageRows, 1);
    // Grid style 4 puts every sub-item on one grid; other styles show a slice, for example page 3
    // with 5 rows a page starts at sub-item 10.
    const int firstSub = giResultStyle == 4 ? 0 : (page - 1) * perPage;
    const int rows = giResultStyle == 4 ? last + 1 : perPage;

    TextArray grid;
    // resize takes upper bounds: row 0 is the header and columns run 0..cols-1.
    grid.resize(rows, cols - 1);
    grid.at(0, 0) = QStringLiteral("    ");
    for (int o = 1; o <= options; ++o)
        grid.at(0, o) = names[o];
    if (showPass)
        grid.at(0, cols - 1) = QStringLiteral("结果");

    const double base = bp.iVoteBase == 1 ? gtMeetInfo.hy_manproper : gVoteResult.iPresent;
    // Each percentage cell is padded to one width: a base of 120 and VotePercentDigits 1 give 3 +
    // 4 + 1 + 2 = 10 characters.
    const int width = static_cast<int>(QString::number(static_cast<qlonglong>(base)).size()) + 4 +
                      gSysPar.VotePercentDigits + 2;
    for (int r = 1; r <= rows; ++r) {
        const int sub = firstSub + r - 1;
        if (sub > last)
            break;
        const VoteItemType& item = gtVoteItem[sub];
        grid.at(r, 0) = item.sName;
        const QStringList f = item.sCount.split(QLatin1Char('<'));
        // A stored batch count splits into option 0, each option and the verdict, and field 0 has
        // no column. A sub-item whose split does not match the columns shows its name alone.
        if (f.size() != cols)
            continue;
        for (int o = 1; o <= options; ++o) {
            QString v = f[o];
            if (gbShowPercent)
                v = PadStr(v + QLatin1Char('(') + Pct(Num(v), base) + QLatin1Char(')'),
                           static_cast<int16_t>(width), 2);
            grid.at(r, o) = v;
        }
        if (showPass)
            grid.at(r, cols - 1) = f[options + 1];
    }
    gsPageGrid = AryJoin(grid);
    return true;
}

// Four parallel lists of one page's entries; every change moves all four in step, so index i
// always names one entry.
struct PageLists {
    QStringList names, colors, counts, percents;
    void add(const QString& n, const QString& c, const QString& k, const QString& p)
    {
        names << n;
        colors << c;
        counts << k;
        percents << p;
    }
    void moveToEnd(int i)
    {
        names.move(i, names.size() - 1);
        colors.move(i, colors.size() - 1);
        counts.move(i, counts.size() - 1);
        percents.move(i, percents.size() - 1);
    }
    void moveToFront(int i)
    {
        names.move(i, 0);
        colors.move(i, 0);
        counts.move(i, 0);
        percents.move(i, 0);
    }
};

bool ItemPage(int16_t page)
{
    const int16_t style = gtFVYA.ya_style;
    const int last = giVoteItemCount;
    if (last < 0)
        return false;
    // The sorted copy is used only when it holds every row.
    const bool byVotes = ShownByVotes() && static_cast<int>(gtVoteItemSort.size()) > last;
    const std::vector<VoteItemType>& src = byVotes ? gtVoteItemSort : gtVoteItem;
    // A separate no-press row 0 exists only in an unsorted list whose vote has no no-press option;
    // paging skips it and shows it once.
    const bool noKeyRow = gtVoteItem[0].sName == kNoKey && !VoteWithNoKeyOption() && !byVotes;

    std::vector<int> rows;
    // With 5 rows a page, rows 1..12 and a no-press row 0, page 2 takes rows 6..10 and page 3
    // takes rows 11 and 12, then row 0.
    if (giResultStyle == 4 || giPageCount < 2) {
        for (int i = VoteWithNoKeyOption() ? 1 : 0; i <= last; ++i)
            rows.push_back(i);
    } else {
        const int per = giPageRows;
        const int shift = noKeyRow ? 1 : 0;
        const int from = (page - 1) * per + shift;
        const int to = std::min(page * per - 1 + shift, last);
        for (int i = from; i <= to; ++i)
            rows.push_back(i);
        // "未按" ends the last page.
        if (noKeyRow && page == giPageCount)
            rows.push_back(0);
    }

    const double base = ItemVoteBase() == 1 ? gtMeetInfo.hy_manproper : gVoteResult.iPresent;
    PageLists l;
    int noKeyAt = -1;
    for (int i : rows) {
        const VoteItemType& r = src[i];
        const bool isNoKey = noKeyRow && i == 0;
        if (isNoKey)
            noKeyAt = static_cast<int>(l.names.size());
        // A row without a count yet shows 0, except the no-press row, which shows the meeting's
        // present count and its percentage.
        if (!r.sCount.isEmpty())
            l.add(r.sName, r.sColor, r.sCount, r.sPercent);
        else if (isNoKey)
            l.add(r.sName, r.sColor, QString::number(gtMeetInfo.iPresentCount),
                  Pct(gtMeetInfo.iPresentCount, base));
        else
            l.add(r.sName, r.sColor, QStringLiteral("0"), QStringLiteral("0%"));
    }

    if (giResultStyle == 4) {
        // A grid table for every kind of item, so that a template stored with
        // the grid style never leaves the page blank.
        const int cols = gbShowPercent ? 2 : 1;
        TextArray grid;
        grid.resize(static_cast<int>(l.names.size()), cols);
        grid.at(0, 0) = QStringLiteral("      ");
        grid.at(0, 1) = QStringLiteral("得票");
        if (gbShowPercent)
            grid.at(0, 2) = QStringLiteral("百分比");
        for (int r = 0; r < l.names.size(); ++r) {
            grid.at(r + 1, 0) = l.names[r];
            grid.at(r + 1, 1) = l.counts[r];
            if (gbShowPercent)
                grid.at(r + 1, 2) = l.percents[r];
        }
        gsPageGrid = AryJoin(grid);
    }

    // The text block takes the no-key entry in front; the chart at the end.
    PageLists text = l;
    // noKeyAt is above 0 only on a paged last page, where row 0 was appended.
    if (noKeyAt > 0)
        text.moveToFront(noKeyAt);
    gsPageText =
        GetVoteTxtResult(style == 0 ? QStringLiteral("人数") : QString(), gbShowPercent, noKeyAt >= 0 ? 1 : 0,
                         giResultStyle, text.names, text.counts, text.percents);
    // A no-press entry listed first (single page or grid) also goes last in the chart lists, as on
    // a paged last page.
    if (noKeyAt == 0)
        l.moveToEnd(0);

    // Names may contain "|" and are escaped; the other lists are joined plain.
    gsPageNames = l.names.isEmpty() ? QString() : JoinEsc(l.names, QLatin1Char('|'));
    gsPageColors = l.colors.join(QLatin1Char(','));
    gsPageCounts = l.counts.join(QLatin1Char(','));
    gsPagePercents = l.percents.join(QLatin1Char(','));
    return true;
}

} // namespace

bool GetDBVoteResult(const QStringList& counts, QString& tallies, QString& table)
{
    tallies.clear();
    table.clear();
    const int last = giVoteItemCount;
    // counts must hold exactly one entry per row 0..giVoteItemCount; otherwise both texts stay
    // empty.
    if (last < 0 || static_cast<int>(gtVoteItem.size()) <= last || counts.size() != last + 1)
        return false;
    const int16_t style = gtFVYA.ya_style;
    const QString label = style == 0 ? QStringLiteral("人数") : QString();
    const bool byVotes = ShownByVotes();
    // A no-press row 0 is counted in the tallies but left out of the table lines.
    const int first = gtVoteItem[0].sName == kNoKey ? 1 : 0;
    // Style 33 never shows percentages.
    const bool showPercent = gbShowPercent && style != 33;
    double base = 0;
    if (showPercent) {
        double sum = 0;
        for (const QString& c : counts)
            sum += Num(c);
        // Percentages of the present count are taken against the 实到 figure
        // the same text shows: in a meeting that votes without signing in the
        // signed-in keypads are not those present, and a stored result read
        // later must not follow today's sign-in.
        base = PercentBase(ItemVoteBase(), gVoteResult.iPresent, gtMeetInfo.hy_manproper, sum);
    }

    QString lines;
    for (int j = 0; j <= last; ++j) {
        VoteItemType& row = gtVoteItem[j];
        // Tallies keep every row: counts 3, 10 and 5 give "3/10/5" once FinishTable drops the last
        // "/".
        tallies += counts[j] + QLatin1Char('/');
        row.sCount = counts[j];
        if (showPercent)
            row.sPercent = Pct(Num(counts[j]), base);
        if (!byVotes && j >= first)
            lines += CountLine(row, label, showPercent);
    }
    if (byVotes) {
        // The sorted copy covers rows 0..last, row 0 included, and the table lists them in sorted
        // order without the label.
        gtVoteItemSort.assign(gtVoteItem.begin(), gtVoteItem.begin() + last + 1);
        // Neighbours swap only on strictly more votes, so ties keep their order.
        for (int pass = 0; pass < last; ++pass) {
            bool swapped = false;
            for (int j = 0; j < last - pass; ++j) {
                if (Num(gtVoteItemSort[j + 1].sCount) > Num(gtVoteItemSort[j].sCount)) {
                    std::swap(gtVoteItemSort[j], gtVoteItemSort[j + 1]);
                    swapped = true;
                }
            }
            if (!swapped)
                break;
        }
        // Colours stay with the place, not with the candidate.
        for (int j = 0; j <= last; ++j) {
            gtVoteItemSort[j].sColor = gtVoteItem[j].sColor;
            lines += CountLine(gtVoteItemSort[j], QString(), showPercent);
        }
    }
    table = FinishTable(tallies, lines, showPercent, base);
    return true;
}

bool GetDBVoteResult(const TextArray& counts, QString& tallies, QString& table)
{
    tallies.clear();
    table.clear();
    const int last = giVoteItemCount;
    // counts must be two-dimensional, with one row per sub-item 0..giVoteItemCount.
    if (last < 0 || static_cast<int>(gtVoteItem.size()) <= last || counts.dims() != 2 ||
        counts.ubound(1) != last)
        return false;
    const int16_t style = gtFVYA.ya_style;
    const BatchParType& bp = gtFlowPar.BatchPar;
    const PassRule rule{bp.iRateType, bp.sngPassRate, bp.lPassCount, bp.iCountPassMode};
    const VoteResultType& vr = gVoteResult;
    const double base = PassBase(vr.iVoteBase, vr.iExpect, vr.iPresent);
    // Only style 30 with iShowPass 1 judges each sub-item.
    const bool judged = style == 30 && bp.iShowPass == 1;

    QString lines;
    for (int i = 0; i <= last; ++i) {
        VoteItemType& row = gtVoteItem[i];
        QStringList names;
        if (!BatchOptionNames(style, row.sMode, names))
            break;
        const int first = names[0] == kNoKey ? 1 : 0;
        lines += kCr + row.sName;
        QString element;
        // At most options 0..9, and never more than the option names or the count columns.
        const int lastOption = std::min({static_cast<int>(names.size()) - 1, 9, counts.ubound(2)});
        for (int j = 0; j <= lastOption; ++j) {
            // Each count is followed by "<": counts 2, 30 and 5 give "2<30<5<".
            element += counts.at(i, j) + QLatin1Char('<');
            if (j >= first)
                lines += kCr + names[j] + QLatin1Char(':') + counts.at(i, j);
        }
        if (judged) {
            // While keys are still scanned no verdict is added, yet the trailing "<" stays, so the
            // count still splits into as many fields as BatchPage expects, the last one empty.
            if (!gbKeyScanning) {
                // The verdict rests on option 1's count against the pass base.
                const QString state = GetVoteStateText(JudgePass(Num(counts.at(i, 1)), base, rule));
                element += state;
                lines += kCr + state;
            }
        } else if (!element.isEmpty()) {
            // Without a verdict the trailing "<" goes, leaving "2<30<5".
            element.chop(1);
        }
        tallies += element + QLatin1Char('/');
        lines += kCr;
        // sCount keeps the same text that BatchPage later splits by "<".
        row.sCount = element;
    }
    // Each sub-item ends with a blank line; the last one is trimmed, because FinishTable adds one
    // of its own.
    if (lines.endsWith(kCr))
        lines.chop(1);
    // Batch tables never show percentages.
    table = FinishTable(tallies, lines, false, 0);
    return true;
}

QString UnstoredResultMark() { return QStringLiteral("（未存入会议文件）"); }

bool GetShowItemResult(int16_t page)
{
    // A page out of range changes nothing, not even giCurPage.
    if (page < 1 || page > giPageCount)
        return false;
    // giCurPage is also what the vote result command uses to title a batch page.
    giCurPage = page;
    // Cleared so that no earlier grid survives. BatchPage writes only the grid, so the other page
    // texts keep what the last item page left.
    gsPageGrid.clear();
    if (!(IsBatchStyle(gtFVYA.ya_style) ? BatchPage(page) : ItemPage(page)))
        return false;
    // A grid has no result line: its corner says it.
    if (gbResultUnstored && !gsPageGrid.isEmpty()) {
        TextArray grid;
        // The corner is replaced only when the grid text splits back into a table, that is, when
        // ArySplit gives 1.
        if (ArySplit(gsPageGrid, grid) == 1) {
            grid.at(0, 0) = UnstoredResultMark();
            gsPageGrid = AryJoin(grid);
        }
    }
    return true;
}

void SetCountWidth()
{
    // 120 expected and 98 present give a width of 3.
    const int most = std::max<int>(gtMeetInfo.hy_manproper, gtMeetInfo.iPresentCount);
    giCountWidth = static_cast<int16_t>(QString::number(most).size());
}

} // namespace vt
