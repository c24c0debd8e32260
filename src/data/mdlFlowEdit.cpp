/*
 * Turns codes of the agenda and vote settings into the Chinese labels the screens show, reads the
 * option names and colours of the key sets in gShowPar, and lays out the text of a vote result.
 * Most text lookups go through Pick, which gives an empty string for a code outside its list. The
 * key-set readers return SplitEsc's upper index, or -1 when the set number is out of range, and
 * callers index names only up to that bound. GetVoteTxtResult needs names, counts and percents as
 * parallel lists starting at index 0.
 */
#include "data/mdlFlowEdit.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlRes.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlVote.h"

#include <algorithm>

namespace vt
{

namespace
{

// Name of the not-pressed option; GetNoKeyName also falls back to it.
const QString kNoKey = QStringLiteral("未按");

QString Pick(int16_t code, std::initializer_list<const char*> texts)
{
    // A negative or too large code gives an empty string; for example GetPassModeText(2) is "".
    if (code < 0 || code >= static_cast<int>(texts.size()))
        return QString();
    return QString::fromUtf8(texts.begin()[code]);
}

// The item-kind names of the program's string table.
// Names of the item kinds come from the resource texts.
QString KindText(int id)
{
    // The id is zero-padded to three digits to form the resource key: 101 gives "101" and 5 gives
    // "005".
    return GetResString(QString::number(id).rightJustified(3, QLatin1Char('0')));
}

int16_t SetOf(const QList<KeySetType>& sets, QStringList& list, int16_t setNo, bool names)
{
    // -1 marks a missing set; otherwise the result is the upper index of the list.
    if (setNo < 0 || setNo >= sets.size())
        return -1;
    const KeySetType& s = sets[setNo];
    // Names are split on "|", colours on ",".
    return static_cast<int16_t>(names ? SplitEsc(list, s.Name, QLatin1Char('|'))
                                      : SplitEsc(list, s.Color, QLatin1Char(','), true));
}

// Names of a set by item kind: 0 (and 30) vote sets, 1 evaluation sets, 99 sign-in.
int16_t NamesOf(int16_t kind, int16_t setNo, QStringList& names)
{
    // Kind 30 shares the vote sets; sign-in has a single set, so setNo is not used for it.
    switch (kind) {
    case 0:
    case 30:
        return GetVoteKeySet(names, setNo, true);
    case 1:
        return GetEvalKeySet(names, setNo, true);
    case 99:
        return GetSignKeySet(names, true);
    default:
        return -1;
    }
}

QString NoSetMessage(int16_t setNo)
{
    return QStringLiteral("选项组%1不存在").arg(setNo);
}

} // namespace

QString GetKeyModeText(int16_t code)
{
    return Pick(code, {"直接式", "菜单式"});
}

QString GetSortText(int16_t code)
{
    return Pick(code, {"按序号从小到大", "按得票数从高到低"});
}

QString GetAvailKeyText(int16_t code)
{
    return Pick(code, {"最后一次", "第一次"});
}

QString GetVoteBaseText(int16_t code)
{
    return Pick(code, {"按签到人数", "按应到人数", "按股权比例"});
}

QString GetPassModeText(int16_t code)
{
    return Pick(code, {">", ">="});
}

QString GetVoteRuleText(int16_t code)
{
    return Pick(code, {"不记名", "记名"});
}

QString GetVoteStateText(int16_t code)
{
    return Pick(code, {"未表决", "已表决", "通过", "未通过"});
}

QString GetMikeTypeName(int16_t code)
{
    if (code == 1)
        return QStringLiteral("代表话筒");
    if (code == 2)
        return QStringLiteral("主席话筒");
    // Any other code, 0 included, reads as empty; GetMikeTypeCode maps the names back and gives 0
    // for any other text.
    return QStringLiteral("空");
}

int16_t GetMikeTypeCode(const QString& name)
{
    if (name == QStringLiteral("代表话筒"))
        return 1;
    if (name == QStringLiteral("主席话筒"))
        return 2;
    return 0;
}

QString GetTVTypeName(int16_t code)
{
    return Pick(code, {"文  本", "图  片", "多媒体"});
}

QString GetItemKeyName(int16_t style)
{
    switch (style) {
    case 0:
    case 30:
        return QStringLiteral("表决");
    case 1:
    case 31:
    case 40:
        // The evaluation styles show the configurable evaluation name.
        return gShowPar.EvalKindName;
    case 2:
    case 34:
        return QStringLiteral("选举");
    case 3:
    case 33:
    case 41:
        return QStringLiteral("评分");
    case 6:
        return QStringLiteral("答题");
    case 99:
        return QStringLiteral("签到");
    default:
        return QStringLiteral("按键");
    }
}

QString UnreadableItemText(int position, const QString& name, int16_t style)
{
    return QStringLiteral("议案%1「%2」的参数无法读取，不能开始%3")
        .arg(position)
        .arg(name, GetItemKeyName(style));
}

QString UnreadableItemHelp(int16_t style)
{
    return QStringLiteral("请在 议案编辑 中打开该议案，重新设置它的参数并保存，再开始") +
           GetItemKeyName(style) + QStringLiteral("。");
}

QString GetItemTypeName(int16_t style)
{
    switch (style) {
    case 0:
        return KindText(101);
    case 1:
        return gShowPar.EvalKindName;
    case 2:
    case 34:
        return KindText(103);
    case 3:
    case 4:
    case 5:
    case 6:
        // Styles 3 to 6 read resources 104 to 107.
        return KindText(101 + style);
    case 30:
        return QStringLiteral("批次表决");
    case 99:
        return QStringLiteral("签到");
    default:
        return QString();
    }
}

QString GetFlashTableName(int16_t kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("选举名单");
    case 2:
        return gShowPar.EvalKindName + QStringLiteral("规则表");
    case 3:
        return QStringLiteral("评分规则表");
    case 4:
        return QStringLiteral("项目屏蔽表");
    case 5:
        return QStringLiteral("批次表决名单");
    default:
        return QString();
    }
}

QString GetActionStateText(int16_t code)
{
    switch (code) {
    case -1:
        return QStringLiteral("准备") + gsActionName;
    case 0:
        return gsActionName + QStringLiteral("结束");
    case 1:
        return QStringLiteral("请") + gsActionName + QStringLiteral("...");
    case 2:
        return QStringLiteral("继续") + gsActionName;
    default:
        return QString();
    }
}

QString GetShowLabel(int16_t code)
{
    switch (code) {
    case 8:
        return gSysPar.titlepass;
    case 9:
        return gSysPar.titlenopass;
    case 10:
        return QStringLiteral("双击此处输入议案标题");
    case 11:
        return QStringLiteral("双击此处\r输入议案说明");
    case 12:
        return gSysPar.timetip;
    default:
        // Codes 0 to 7 are the attendance labels; any other code gives empty text.
        return Pick(code, {"应到人数:", "实到人数:", "未到人数:", "已按人数:", "未按人数:", "到会率:",
                           "应到:", "实到:"});
    }
}

QString GetTimeLabel(const QString& text)
{
    return text + QStringLiteral("计时:");
}

QString GetMaxCharsTip(bool fixedSeven)
{
    if (fixedSeven)
        return QStringLiteral("(最多7个汉字)");
    return QStringLiteral("(最多%1个汉字)").arg(giKeyLineWidth);
}

QString WrapParen(const QString& text)
{
    return QLatin1Char('(') + text + QLatin1Char(')');
}

QString GetPairIndex(int a, int b)
{
    // For example, a = 1 and b = 0 give "2".
    return QString::number(b + 2 * a);
}

int16_t GetVoteKeySet(QStringList& list, int16_t setNo, bool names)
{
    return SetOf(gShowPar.VoteKeySets, list, setNo, names);
}

int16_t GetEvalKeySet(QStringList& list, int16_t setNo, bool names)
{
    return SetOf(gShowPar.EvalKeySets, list, setNo, names);
}

int16_t GetSignKeySet(QStringList& list, bool names)
{
    return static_cast<int16_t>(names ? SplitEsc(list, gShowPar.SignNames, QLatin1Char('|'))
                                      : SplitEsc(list, gShowPar.SignColors, QLatin1Char(','), true));
}

int16_t GetSysKeyList(QStringList& list, int16_t which)
{
    if (which == 0)
        return static_cast<int16_t>(SplitEsc(list, gShowPar.ElectionColors, QLatin1Char(','), true));
    if (which == 1)
        return static_cast<int16_t>(SplitEsc(list, gShowPar.AnswerColors, QLatin1Char(','), true));
    return 0;
}

int16_t GetParSubList(QStringList& list, const QString& text, int16_t index)
{
    // list starts as one empty element, so on a bad index the caller gets that element and 0.
    list = QStringList{QString()};
    QStringList fields;
    // ub is the upper field index; index must lie in 0..ub.
    const int ub = SplitEsc(fields, text, QLatin1Char('|'));
    if (index < 0 || index > ub)
        return 0;
    return static_cast<int16_t>(SplitEsc(list, fields[index], QLatin1Char('/')));
}

QString GetEvalKeyName(int16_t code, int16_t setNo)
{
    // Codes above the set's upper index, or a missing set (ub -1), give empty text.
    if (code == 0)
        return QStringLiteral("未表决");
    QStringList names;
    const int16_t ub = GetEvalKeySet(names, setNo, true);
    return code >= 1 && code <= ub ? names[code] : QString();
}

QString GetNoKeyName(int16_t kind, int16_t setNo, int16_t index)
{
    QStringList names;
    int16_t ub = -1;
    if (kind == 0)
        ub = GetVoteKeySet(names, setNo, true);
    else if (kind == 1)
        ub = GetEvalKeySet(names, setNo, true);
    // Kinds other than 0 and 1 keep ub at -1, so they always give the not-pressed name.
    return index >= 0 && index <= ub ? names[index] : kNoKey;
}

QString GetLstVoteItemName(int16_t kind, int16_t setNo, QChar delim)
{
    if (kind != 0 && kind != 1 && kind != 99)
        return QString();
    QStringList names;
    if (NamesOf(kind, setNo, names) < 0) {
        ShowErr(QStringLiteral("mdlFlowEdit_GetLstVoteItemName"), NoSetMessage(setNo), true, true);
        return QString();
    }
    if (names.first() == kNoKey)
        ChangAryOrder(names, true);
    return JoinEsc(names, delim);
}

QString SetMshDefVote(int16_t kind, int16_t setNo)
{
    QString text = QStringLiteral("选项说明:\r    ");
    QStringList names;
    // Lists the names after the first, the not-pressed one, separated by commas; a missing set
    // leaves only the heading.
    if ((kind == 0 || kind == 30 || kind == 1) && NamesOf(kind, setNo, names) >= 1)
        text += names.mid(1).join(QLatin1Char(','));
    return text;
}

QString GetVoteTxtResult(const QString& unit, bool showPercent, int16_t leading, int16_t style,
                         const QStringList& names, const QStringList& counts, const QStringList& percents)
{
    // n is the upper index; counts, and percents when shown, need entries 0..n.
    int n = static_cast<int>(names.size()) - 1;
    if (n < 0)
        return QString();
    if (counts.size() <= n || (showPercent && percents.size() <= n)) {
        ShowErr(QStringLiteral("mdlFlowEdit_GetVoteTxtResult"), QStringLiteral("结果的人数或百分比少于选项"),
                true, true);
        return QString();
    }

    int nameWidth = 0;
    int countWidth = 0;
    for (int j = 0; j <= n; ++j) {
        // Names are measured in bytes and counts in characters; the count column is at least
        // giCountWidth wide.
        nameWidth = std::max(nameWidth, LenAnsiB(names[j]));
        countWidth = std::max(countWidth, static_cast<int>(counts[j].size()));
    }
    countWidth = std::max<int>(countWidth, giCountWidth);
    if (showPercent)
        countWidth += gSysPar.VotePercentDigits + 6;
    // The name column is the widest name plus the unit, and at least 8 wide.
    const int g = std::max(nameWidth + LenAnsiB(unit), 8);
    // Widths are clamped to the int16 range that PadStr takes.
    const auto w16 = [](int w) { return static_cast<int16_t>(std::clamp(w, 0, 32767)); };

    const auto value = [&](int j) {
        const QString v =
            showPercent ? counts[j] + QLatin1Char('(') + percents[j] + QLatin1Char(')') : counts[j];
        return PadStr(v, w16(countWidth), 0);
    };
    const auto cell = [&](int j) { return PadStr(names[j] + unit, w16(g), 1) + QLatin1Char(':') + value(j); };

    QString text;
    QString noKey;
    // One option per line when fewer than 6 entries follow the leading ones, or when style is 4;
    // otherwise two per line.
    if (n - leading < 6 || style == 4) {
        for (int j = 0; j <= n; ++j) {
            // Entries before `leading` are not-pressed counts; only the last of them is kept, for
            // the final line.
            if (j < leading)
                noKey = value(j);
            else
                text += QLatin1Char('\r') + cell(j);
        }
    } else {
        // In two-column mode, entries past index 12 are dropped. An entry with j % 2 == leading
        // starts a line, so with leading 1, entries 1 and 2 share a line, then 3 and 4.
        n = std::min(n, 12);
        for (int j = 0; j <= n; ++j) {
            if (j < leading)
                noKey = value(j);
            else if (j % 2 == leading)
                text += QLatin1Char('\r') + cell(j);
            else
                text += QStringLiteral("  ") + cell(j);
        }
        // When the last entry starts a line alone, spaces as wide as a separator plus one cell (2
        // + g + 1 + countWidth) fill the second column.
        if (n % 2 == leading)
            text += QString(g + 2 + countWidth + 1, QLatin1Char(' '));
    }
    text = MoveOneStr(text, true);
    if (!noKey.isEmpty())
        text += QStringLiteral("\r未按人数:") + noKey;
    // Lines are built with "\r" and returned with "\r\n".
    return text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
}

} // namespace vt
