/*
 * Builds the operator's description of the current item from gtFVYA and gtFlowPar, and random demo
 * results for previewing a result layout. GetFlowParExplain needs the item's row and parsed
 * parameters already loaded. It takes the type's own lines and its no-key text from TypeLines and
 * then adds the lines all items share. GetRndItemResult fills gsDemoText and the parallel gsDemo
 * lists from counts drawn with one shared Mersenne Twister, reseeded from the clock before
 * drawing. Batch votes are handed to BatchDemo, which lays out a grid instead.
 */
#include "data/mdlItemExplain.h"

#include "core/Clock.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "data/FieldNumbers.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"

#include <algorithm>
#include <random>

namespace vt {

namespace {

const QString kB = QStringLiteral("    ");
const QString kCrLf = QStringLiteral("\r\n");
const QString kNoKey = QStringLiteral("未按");
const QChar kBar = QLatin1Char('|');
const QChar kComma = QLatin1Char(',');

QString Num(int value) { return QString::number(value); }

// A single-precision value the way it is shown to the operator: 50, 66.67.
QString Single(float value) { return QString::number(static_cast<double>(value), 'g', 7); }

// The pass rule after "通过率:".
QString PassRuleText(int16_t rateType, int16_t passMode, float rate, int32_t count, int16_t base)
{
    // A count rule (rateType not 0) shows the threshold count: ">=" with 50 gives "赞成人数 >=50". A
    // rate rule shows the base text without its first character, then the rate and "%".
    if (rateType != 0)
        return QStringLiteral("赞成人数 ") + GetPassModeText(passMode) + Num(count);
    return QStringLiteral("赞成人数/") + GetVoteBaseText(base).mid(1) + QLatin1Char(' ') +
           GetPassModeText(passMode) + Single(rate) + QLatin1Char('%');
}

// "百分比计算:" with the base, followed by the pass rule when it is shown.
QString BaseLine(int16_t base, int16_t showPass, int16_t rateType, int16_t passMode, float rate,
                 int32_t count)
{
    QString line = QStringLiteral("百分比计算:") + GetVoteBaseText(base);
    if (showPass > 0)
        line += kB + QStringLiteral("通过率:") + PassRuleText(rateType, passMode, rate, count, base);
    return line;
}

// The lines of one item type before the common ones; false when the item's
// key set is missing or its download data do not fit.
bool TypeLines(QStringList& lines, QString& noKeyName)
{
    const YaType& ya = gtFVYA;
    QStringList names;
    int16_t keySet = 0;
    switch (ya.ya_style) {
    case 0: {
        const VoteParType& p = gtFlowPar.VotePar;
        // The key set number is read from ya_flash; an unreadable number or an unknown set makes
        // the whole explanation empty.
        if (!ReadWholeField(ya.ya_flash, keySet) || GetVoteKeySet(names, keySet, true) < 0)
            return false;
        lines << QStringLiteral("表决按键:") + GetKeyModeText(p.iKeyMode) + kB + names.join(kComma);
        lines << BaseLine(p.iVoteBase, p.iShowPass, p.iRateType, p.iCountPassMode, p.sngPassRate,
                          p.lPassCount);
        // The no-key text is looked up from ya_nokey in the vote set, which is kind 0.
        noKeyName = GetNoKeyName(0, keySet, ya.ya_nokey);
        return true;
    }
    case 1: {
        const EvalParType& p = gtFlowPar.EvalPar;
        if (!ReadWholeField(ya.ya_flash, keySet) || GetEvalKeySet(names, keySet, true) < 0)
            return false;
        lines << GetItemKeyName(1) + QStringLiteral("按键:") + names.join(kComma);
        lines << QStringLiteral("百分比计算:") + GetVoteBaseText(p.iVoteBase);
        if (p.iShowPass > 0) {
            // The base decides X: base 0 counts the signed-in delegates, any other base the
            // expected ones.
            lines << QStringLiteral("显示结果:X=") +
                         (p.iVoteBase == 0 ? QStringLiteral("签到人数") : QStringLiteral("应到人数")) +
                         QStringLiteral("*50%.满意票>=X,为满意;满意票+基本满意票>=X,为基本满意;"
                                        "满意票+基本满意票<X,为不满意");
        }
        noKeyName = GetNoKeyName(1, keySet, ya.ya_nokey);
        return true;
    }
    case 2:
    case 34: {
        const ElectParType& p = gtFlowPar.ElectPar;
        lines << QStringLiteral("候选人数:") + Num(p.iCandidates) + kB + QStringLiteral("选举人数:") +
                     Num(p.iToElect);
        lines << QStringLiteral("百分比计算:") + GetVoteBaseText(p.iVoteBase);
        lines << QStringLiteral("显示次序:") + GetSortText(p.iSortMode);
        if (p.iLessSel > 0)
            lines << QStringLiteral("选举模式:允许不选、缺选");
        // The election's numbering flag is kept with its keypad download data.
        QStringList flash;
        int16_t numbered = 0;
        // The flag is field 4 of ya_flash and is read only when SplitEsc returns 4; any other
        // layout shows no numbering line.
        if (SplitEsc(flash, ya.ya_flash, kBar) == 4 && ReadWholeField(flash[4], numbered) && numbered > 0)
            lines << QStringLiteral("表决器显示:在姓名前加编号");
        // Elections use no key set here, so their no-key text is always "未按".
        noKeyName = kNoKey;
        return true;
    }
    case 30: {
        const BatchParType& p = gtFlowPar.BatchPar;
        QStringList flash;
        // Batch download data must give a SplitEsc result of 5. Field 1 holds the key set one
        // above its number, so a stored 2 stands for set 1.
        if (SplitEsc(flash, ya.ya_flash, kBar) != 5 || !ReadWholeField(flash[1], keySet))
            return false;
        keySet = static_cast<int16_t>(keySet - 1);
        if (GetVoteKeySet(names, keySet, true) < 0)
            return false;
        lines << QStringLiteral("表决个数:") + Num(p.iItemCount) + kB + QStringLiteral("表决模式:") +
                     names.join(kComma);
        lines << BaseLine(p.iVoteBase, p.iShowPass, p.iRateType, p.iCountPassMode, p.sngPassRate,
                          p.lPassCount);
        const bool lessSel = p.iLessSel >= 1;
        if (lessSel)
            lines << QStringLiteral("允许不选、缺选");
        if (p.iAddShowNo > 0) {
            // Numbering joins the "允许不选" line when there is one, and otherwise takes a line of its
            // own.
            if (lessSel)
                lines.last() += kB + QStringLiteral("在名称前加编号");
            else
                lines << QStringLiteral("在名称前加编号");
        }
        noKeyName = GetNoKeyName(0, keySet, ya.ya_nokey);
        return true;
    }
    default:
        // Other types succeed with no lines of their own and leave the no-key text empty.
        return true;
    }
}

std::mt19937& Random()
{
    // Runs on its default seed until Reseed is called; every draw in this file uses it.
    static std::mt19937 gen;
    return gen;
}

// Milliseconds since the epoch, cut to 32 bits, are XORed with the tick count.
void Reseed() { Random().seed(static_cast<uint32_t>(Clock::now().toMSecsSinceEpoch()) ^ Clock::tickCount()); }

// The integer part of a uniform random number in [0, 1) times n: 0 to n - 1.
int RandomBelow(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random()); }

void ReportRnd(const QString& message)
{
    ShowErr(QStringLiteral("mdlFlowEdit_GetRndItemResult"), message, true, true);
}

bool BatchDemo(int16_t keySet, bool showPercent, int16_t items)
{
    QStringList names;
    // m is the set's upper bound; column j shows names[j] for j from 1 to m, so names[0] is never
    // shown.
    const int m = GetVoteKeySet(names, keySet, true);
    if (m < 0)
        return false;
    if (items < 0) {
        ReportRnd(QStringLiteral("每页项数无效: ") + Num(items));
        return false;
    }
    // One column per option and one for the verdict, however many options the set has.
    const int lastCol = std::max(keySet == 1 ? 5 : 4, m + 1);
    const int16_t digits = gSysPar.VotePercentDigits;
    TextArray grid;
    // Row 0 is the header and rows 1 to items are the demo rows. Set 1 gets at least five columns
    // and the other sets at least four; with m 3 the result column is 4.
    grid.resize(items, lastCol);
    grid.at(0, 0) = kB;
    for (int j = 1; j <= m; ++j)
        grid.at(0, j) = names[j];
    grid.at(0, m + 1) = QStringLiteral("结果");
    for (int i = 1; i <= items; ++i) {
        grid.at(i, 0) = QStringLiteral("表决") + Num(i);
        int sum = 0;
        for (int l = 1; l <= m; ++l) {
            int count = 0;
            // The first option gets 80 to 90 and the middle options 0 to 10. With more than two
            // options the last option takes what brings the row to 100: m 3 with 85 and 7 gives 8.
            // With two options the row need not reach 100.
            if (l == 1)
                count = 80 + RandomBelow(11);
            else if (l == m && m > 2)
                count = 100 - sum;
            else
                count = RandomBelow(11);
            sum += count;
            QString cell = Num(count);
            if (showPercent) {
                // Percents are taken against a fixed 100, and each cell is padded to 9 plus the
                // percent digits.
                cell = PadStr(cell + QLatin1Char('(') + GetPercentStr(count, 100, digits) + QLatin1Char(')'),
                              static_cast<int16_t>(9 + digits), 2);
            }
            grid.at(i, l) = cell;
        }
        grid.at(i, m + 1) = QStringLiteral("通过");
    }
    gsDemoText = AryJoin(grid);
    // The parallel lists are cleared, so a batch demo leaves only gsDemoText.
    gsDemoNames.clear();
    gsDemoCounts.clear();
    gsDemoPercents.clear();
    return true;
}

} // namespace

QString GetFlowParExplain()
{
    QStringList lines;
    QString noKeyName;
    // An item whose key set or download data cannot be read gets an empty explanation, without the
    // common lines either.
    if (!TypeLines(lines, noKeyName))
        return QString();
    const YaType& ya = gtFVYA;
    // A type without its own lines starts with an empty one.
    QString text = lines.join(kCrLf);
    text += kCrLf + QStringLiteral("提交生效:") + GetAvailKeyText(ya.ya_availkey) + kB +
            QStringLiteral("保密方式:") + GetVoteRuleText(ya.ya_rule);
    // A time limit of 0 or less shows as "无".
    text += kCrLf + GetItemKeyName(ya.ya_style) + QStringLiteral("计时:") +
            (ya.ya_time > 0 ? SecToMinSec(ya.ya_time) : QStringLiteral("无")) + kB +
            QStringLiteral("未按键处理:") + noKeyName;
    if (ya.ya_style == 0) {
        const VoteParType& p = gtFlowPar.VotePar;
        text +=
            kCrLf + QStringLiteral("键盘标题:") + (p.iShowTitle == 1 ? p.sKeyTitle : QStringLiteral("无"));
    }
    return text;
}

bool GetRndItemResult(int16_t style, int16_t keySet, int16_t showStyle, bool showPercent,
                      int16_t itemsPerPage)
{
    QStringList names;
    QString unit;
    switch (style) {
    case 0:
        // The key-set results are ignored: names starts empty and a missing set leaves it empty,
        // which the check below catches. Evaluations get no unit.
        GetVoteKeySet(names, keySet, true);
        unit = QStringLiteral("人数");
        break;
    case 1:
        GetEvalKeySet(names, keySet, true);
        break;
    case 2:
    case 34:
        // The candidates get generated names, one per row of a page.
        if (itemsPerPage < 1) {
            ReportRnd(QStringLiteral("每页项数无效: ") + Num(itemsPerPage));
            return false;
        }
        for (int i = 1; i <= itemsPerPage; ++i)
            names << QStringLiteral("候选人") + Num(i);
        break;
    case 99:
        GetSignKeySet(names, true);
        break;
    case 30:
        return BatchDemo(keySet, showPercent, itemsPerPage);
    default:
        return false;
    }
    if (names.isEmpty())
        return false;

    Reseed();
    QStringList counts;
    for (int i = 0; i < names.size(); ++i)
        counts << Num(RandomBelow(101));
    QStringList percents;
    if (!GetAryPercentStr(counts, percents, gSysPar.VotePercentDigits))
        return false;
    // When a set is led by "未按", one leading entry is passed, so the text shows that entry on its
    // own last line.
    const bool noKeyFirst = names.first() == kNoKey;
    const QString text =
        GetVoteTxtResult(unit, showPercent, noKeyFirst ? 1 : 0, showStyle, names, counts, percents);
    if (noKeyFirst) {
        // The text above keeps the random no-key count. Only the stored counts take
        // gVoteResult.iNoPress, and only when the draw was 0.
        if (counts.first() == QLatin1String("0"))
            counts.first() = Num(gVoteResult.iNoPress);
        // All three lists are reordered the same way, so they stay parallel.
        ChangAryOrder(names, true);
        ChangAryOrder(counts, true);
        ChangAryOrder(percents, true);
    }
    gsDemoText = text;
    // Names are joined with escaping at "|"; counts and percents are joined plainly with ",".
    gsDemoNames = JoinEsc(names, kBar);
    gsDemoCounts = counts.join(kComma);
    gsDemoPercents = percents.join(kComma);
    return true;
}

} // namespace vt
