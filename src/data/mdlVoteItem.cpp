/*
 * Builds the current item's option table (gtVoteItem, mirrored into gtVoteItemSort for elections
 * and batch votes) from its names, colours and keypad download data, and lays out its result
 * pages. IniCurFlowItem prepares an item: it empties the table, takes the template's show
 * parameters, then builds the rows through IniVoteItem and sets the scan kind and scan parameter.
 * Each build in IniVoteItem starts from an empty table, and AddRow keeps giVoteItemCount at the
 * last row index. A list election counted live calls RefreshWriteInRows, which rebuilds the table
 * when the keypads' write-in names no longer match the rows after the candidates.
 */
#include "data/mdlVoteItem.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/ShowParFields.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlScanKey.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"

#include <algorithm>
#include <utility>

namespace vt {

namespace {

const QChar kBar = QLatin1Char('|');
const QChar kSlash = QLatin1Char('/');

int16_t Whole16(const QString& text)
{
    // Rounded by RoundHalfEven, then clamped, so a stored 70000 becomes 32767 and -40000 becomes
    // -32768 instead of wrapping in the cast.
    const double v = RoundHalfEven(LeadingNumber(text));
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// An escaped list that is empty (not one empty element) for an empty text.
QStringList Split(const QString& text, QChar delim)
{
    QStringList out;
    SplitEsc(out, text, delim);
    return out;
}

bool AddRow(int16_t code, const QString& name, const QString& color, bool toSorted)
{
    // Rows, their codes and their count are 16-bit: a list longer than that
    // (written-in names past the last row) is not taken.
    if (gtVoteItem.size() >= size_t(INT16_MAX))
        return false;
    VoteItemType row;
    row.iCode = code;
    row.sName = name;
    row.sColor = color;
    gtVoteItem.push_back(row);
    if (toSorted)
        gtVoteItemSort.push_back(row);
    // The size check above keeps the last index within int16_t; codes are taken as given, so they
    // need not match row positions.
    giVoteItemCount = static_cast<int16_t>(gtVoteItem.size() - 1);
    return true;
}

// Colours of election and quiz rows follow the place on the page: index i of
// the stored list takes colour (i + 1) mod n, 0 counting as n.
QString PageColor(const QStringList& colors, int index, int rowsPerPage)
{
    // Example: with 5 rows per page, index 4 gives p 0, read as 5, so colors[4]; index 5 gives p
    // 1, so colors[0]. A list shorter than p gives no colour.
    int p = (index + 1) % rowsPerPage;
    if (p == 0)
        p = rowsPerPage;
    return colors.size() >= p ? colors[p - 1] : QString();
}

bool IsBatchStyle(int16_t style)
{
    return style == 30 || style == 31 || style == 33 || style == 40 || style == 41;
}

bool BuildElection(const QStringList& flash, const QStringList& colors, int rowsPerPage)
{
    giElectCandidates = 0;
    // With fewer than three fields there is no table, but the write-in map is still reloaded from
    // the stored names.
    if (flash.size() < 3) {
        InitOtherName(gVoteResult.sOtherName);
        return false;
    }
    const QStringList names = Split(flash[1], kSlash);
    const QStringList flags = Split(flash[2], kSlash);
    // A candidate's code is its 16-bit place in the list.
    if (names.size() != flags.size() || names.size() > INT16_MAX) {
        InitOtherName(gVoteResult.sOtherName);
        return false;
    }
    for (int i = 0; i < names.size(); ++i) {
        // Only candidates flagged "1" get rows, yet each keeps code i + 1, so codes skip the
        // places of unflagged candidates.
        if (flags[i] == QLatin1String("1"))
            AddRow(static_cast<int16_t>(i + 1), names[i], PageColor(colors, i, rowsPerPage), true);
    }
    // Taken after the candidates and before any write-in, so it marks where the write-in rows
    // begin.
    giElectCandidates = static_cast<int16_t>(gtVoteItem.size());
    // After the candidates: a written-in candidate's name is no write-in row.
    InitOtherName(gVoteResult.sOtherName);
    std::vector<std::pair<int32_t, QString>> writeIns;
    for (auto it = gdOtherName.cbegin(); it != gdOtherName.cend(); ++it)
        writeIns.emplace_back(it.value(), it.key());
    // Pairs sort by the map's number first, so write-in rows follow that numbering rather than the
    // names' order.
    std::sort(writeIns.begin(), writeIns.end());
    for (int w = 0; w < static_cast<int>(writeIns.size()); ++w) {
        // A write-in row's code is the index it is about to take; its colour restarts from the
        // first place on a page.
        AddRow(static_cast<int16_t>(gtVoteItem.size()), writeIns[w].second, PageColor(colors, w, rowsPerPage),
               true);
    }
    return true;
}

bool BuildBatch(int16_t style, const QStringList& flash, const QStringList& names)
{
    // Field 0 is the scan parameter, 1 the key set (for styles 40 and 41 a "/" list with one set
    // per sub-item), 2 the sub-item texts, 3 their include flags.
    if (flash.size() < 4)
        return false;
    const QStringList texts = Split(flash[2], kSlash);
    const QStringList flags = Split(flash[3], kSlash);
    if (texts.size() != flags.size() || texts.size() > INT16_MAX)
        return false;
    const bool perItem = style == 40 || style == 41;
    const QStringList perItemSets = perItem ? Split(flash[1], kSlash) : QStringList();
    // Styles 31 and 40 have giVoteKeySets subtracted from the key-set number to give the mode;
    // example: a stored 5 with giVoteKeySets 3 gives mode "2".
    const int16_t lessVote = (style == 31 || style == 40) ? giVoteKeySets : 0;
    for (int w = 0; w < texts.size(); ++w) {
        if (flags[w] != QLatin1String("1"))
            continue;
        const QString setText = perItem ? perItemSets.value(w) : flash[1];
        // A full table ends the loop, but the build still succeeds with the rows added so far.
        if (!AddRow(static_cast<int16_t>(w + 1), texts[w], QString(), true))
            break;
        const QString mode = QString::number(Whole16(setText) - lessVote);
        gtVoteItem.back().sMode = mode;
        gtVoteItemSort.back().sMode = mode;
        gtVoteItem.back().sSubName = names.value(w);
        gtVoteItemSort.back().sSubName = names.value(w);
    }
    if (!perItem)
        giScanPar = Whole16(flash[0]);
    return true;
}

QString JoinSlash(const QStringList& list) { return list.isEmpty() ? QString() : JoinEsc(list, kSlash); }

// The option names and colours of a key set as escaped "/" lists; empty when
// the set is missing.
void KeySetLists(int16_t (*get)(QStringList&, int16_t, bool), int16_t setNo, QString& names, QString& colors)
{
    QStringList list;
    names = get(list, setNo, true) < 0 ? QString() : JoinSlash(list);
    list.clear();
    colors = get(list, setNo, false) < 0 ? QString() : JoinSlash(list);
}

} // namespace

void ClearVoteItems()
{
    gtVoteItem.clear();
    gtVoteItemSort.clear();
    giVoteItemCount = -1;
}

int16_t GetVoteItemIndex(int16_t code)
{
    for (int i = 0; i <= giVoteItemCount && i < static_cast<int>(gtVoteItem.size()); ++i) {
        if (gtVoteItem[i].iCode == code)
            return static_cast<int16_t>(i);
    }
    return -1;
}

void SetKeyboardType(int32_t model)
{
    // Defaults are restored first, so a value one model overrides, such as model 1's line width of
    // 8, does not carry over to the next model.
    gSysPar.keyboardtype = model;
    giMaxBatchItems = 200;
    giKeyLineWidth = 7;
    switch (model) {
    case 0:
    case 4:
        gAvailStyle = {0, 1, 2, 30};
        break;
    case 1:
        gAvailStyle = {0, 1, 2};
        giKeyLineWidth = 8;
        break;
    case 2:
    case 3:
        gAvailStyle = {0, 1, 2};
        break;
    case 5:
        gAvailStyle = {0, 1, 2, 30};
        giMaxBatchItems = 80;
        break;
    case 6:
        gAvailStyle = {0, 1};
        break;
    default:
        break;
    }
}

bool LetShowPar(int16_t style, const QString& showPar)
{
    // Style 99, and any style for which ShowParFieldCount gives 0, take the defaults below without
    // reading the text.
    const int need = style == 99 ? 0 : ShowParFieldCount(style);
    if (need == 0) {
        giResultStyle = 0;
        gbShowPercent = false;
        gbTimeTip = false;
        return true;
    }
    const QStringList f = Split(showPar, kBar);
    // Only layouts long enough to hold the rows-per-page field read it; a text too short for such
    // a layout is reported as an out-of-range error.
    if (need > kShowParPageRowsField) {
        if (f.size() < need) {
            SetLastError(9, QStringLiteral("下标越界"), QStringLiteral("frmVote_LetShowPar"));
            ShowErr(QStringLiteral("frmVote_LetShowPar"), QString(), true, true);
            return false;
        }
        giPageItems = Whole16(f[kShowParPageRowsField]);
    }
    if (f.size() != need)
        return false;
    // Field 1 switches the time tip, field 3 the percentages, and field 6 picks the result style.
    gbTimeTip = Whole16(f[1]) != 0;
    gbShowPercent = Whole16(f[3]) != 0;
    giResultStyle = Whole16(f[6]);
    return true;
}

bool GetFlowShowPar(int16_t style, int16_t keySet)
{
    // Style 34 elections use the type 2 template.
    const int16_t type = (style == 2 || style == 34) ? int16_t(2) : style;
    if (!GetFVMB(type, keySet))
        return false;
    // Whether the show parameters were taken is not passed on: true means only that the template
    // was found.
    LetShowPar(style, gtFVMB.mb_showpar);
    return true;
}

bool IniVoteItem(int16_t style, const QString& names, const QString& colors, int16_t rowsPerPage,
                 const QString& flash)
{
    ClearVoteItems();
    int n = rowsPerPage;
    if (n < 1)
        n = gSysPar.resultpageline;
    // A missing setting must not leave pages of no rows.
    n = std::max(n, 1);
    const QStringList fields = Split(flash, kBar);
    const QStringList nameList = Split(names, kSlash);
    const QStringList colorList = Split(colors, kSlash);

    if (style == 2 || style == 34) {
        if (!BuildElection(fields, colorList, n))
            return false;
    } else if (IsBatchStyle(style)) {
        if (!BuildBatch(style, fields, nameList))
            return false;
    } else if (style == 3) {
        if (nameList.isEmpty())
            return false;
        // Style 3 needs some option names but keeps a single fixed row, left out of the sorted
        // list.
        AddRow(1, QStringLiteral("\r最后得分"), QString(), false);
    } else {
        if (nameList.isEmpty() || nameList.size() > INT16_MAX)
            return false;
        for (int j = 0; j < nameList.size(); ++j) {
            // Style 6 colours rows by their place on the page; other plain lists take the colour
            // at the same index, or none.
            const QString color = style == 6 ? PageColor(colorList, j, n) : colorList.value(j);
            AddRow(static_cast<int16_t>(j + 1), nameList[j], color, false);
        }
    }

    const int rows = giVoteItemCount + 1;
    giPageRows = static_cast<int16_t>(n);
    // Example: 12 rows at 5 per page give (12 + 4) / 5 = 3 pages. Grid style 4 and style 3 take
    // one page, style 40 one page per row, and an empty table gives 0 pages.
    if (giResultStyle == 4 || style == 3)
        giPageCount = 1;
    else if (style == 40)
        giPageCount = static_cast<int16_t>(rows);
    else
        giPageCount = static_cast<int16_t>((rows + n - 1) / n);
    giCurPage = 1;
    return true;
}

void IniCurFlowItem()
{
    ClearVoteItems();
    const YaType& ya = gtFVYA;
    // Runs before the table is built, since it sets giPageItems and giResultStyle, which
    // IniVoteItem reads for the page rows and the page count.
    GetFlowShowPar(ya.ya_style, ya.ya_type2);
    QStringList colors;
    switch (ya.ya_style) {
    case 0: {
        VoteParType& p = gtFlowPar.VotePar;
        KeySetLists(GetVoteKeySet, ya.ya_type2, p.sItemNames, p.sItemColors);
        IniVoteItem(0, p.sItemNames, p.sItemColors, 0, QString());
        gVoteResult.iVoteBase = p.iVoteBase;
        p.iKeySet = ya.ya_type2;
        gScanType = skVote;
        giScanPar = p.iKeyMode;
        p.sResultLine =
            p.iShowPass == 1 ? QStringLiteral("表决结果:") + GetVoteStateText(ya.ya_state) : QString();
        break;
    }
    case 1: {
        EvalParType& p = gtFlowPar.EvalPar;
        KeySetLists(GetEvalKeySet, ya.ya_type2, p.sItemNames, p.sItemColors);
        IniVoteItem(1, p.sItemNames, p.sItemColors, 0, QString());
        p.iKeySet = ya.ya_type2;
        gScanType = skEvaluation;
        giScanPar = ya.ya_type2;
        p.sResultLine = p.iShowPass == 1 ? GetItemKeyName(1) + QStringLiteral("结果:") +
                                               GetEvalKeyName(ya.ya_state, ya.ya_type2)
                                         : QString();
        break;
    }
    case 2:
    case 34: {
        if (GetSysKeyList(colors, 0) < 0)
            colors.clear();
        // Kept so that RefreshWriteInRows can rebuild the table with the same colours.
        gsElectColors = JoinSlash(colors);
        IniVoteItem(ya.ya_style, QString(), gsElectColors, giPageItems, ya.ya_flash);
        QStringList toElect;
        GetParSubList(toElect, ya.ya_flash, 0);
        // The number to elect is taken only when the first sub-field holds text; otherwise
        // giScanPar keeps its earlier value.
        if (!toElect.isEmpty() && !toElect[0].isEmpty())
            giScanPar = Whole16(toElect[0]);
        gScanType = ya.ya_style == 2 ? skElection : skListElection;
        break;
    }
    case 30:
        IniVoteItem(30, gtFlowPar.BatchPar.sItemNames, QString(), giPageItems, ya.ya_flash);
        gVoteResult.iVoteBase = gtFlowPar.BatchPar.iVoteBase;
        gScanType = skBatchVote;
        break;
    default:
        break;
    }
    gVoteResult.iNoPress = static_cast<int16_t>(gVoteResult.iPresent - gVoteResult.iPressed);
    gsActionName = GetItemKeyName(ya.ya_style);
    gsActionState = GetActionStateText(ya.ya_state > 0 ? 0 : -1);
}

void SetUnreadableFlowItem()
{
    ClearVoteItems();
    giPageCount = 0;
    giCurPage = 0;
    gsActionName = GetItemKeyName(gtFVYA.ya_style);
    gsActionState = QStringLiteral("参数无法读取");
}

QString GetWatchOptionText()
{
    QStringList parts;
    if (gtFVYA.ya_style == 2 || gtFVYA.ya_style == isListElection)
        parts << QString::number(giScanPar);
    for (int i = 0; i <= giVoteItemCount && i < int(gtVoteItem.size()); ++i)
        parts << gtVoteItem[size_t(i)].sName;
    return parts.join(QLatin1Char('|'));
}

void RefreshWriteInRows()
{
    if (gtFVYA.ya_style != isListElection)
        return;
    // Reloads the write-in map from the keypads' names alone; each name's number is used as its
    // index below, so the numbers must run from 0 to size-1.
    InitOtherName(QString());
    std::vector<QString> names(static_cast<size_t>(gdOtherName.size()));
    for (auto it = gdOtherName.cbegin(); it != gdOtherName.cend(); ++it)
        names[static_cast<size_t>(it.value())] = it.key();
    // The table matches only when exactly these names, in number order, follow the candidate rows.
    bool same = int(gtVoteItem.size()) == giElectCandidates + int(names.size());
    for (size_t w = 0; same && w < names.size(); ++w)
        same = gtVoteItem[static_cast<size_t>(giElectCandidates) + w].sName == names[w];
    // Set before the rebuild, because BuildElection reloads the write-in rows from
    // gVoteResult.sOtherName.
    gVoteResult.sOtherName = JoinWriteIns(QStringList(names.begin(), names.end()));
    if (!same)
        IniVoteItem(isListElection, QString(), gsElectColors, giPageItems, gtFVYA.ya_flash);
}

} // namespace vt
