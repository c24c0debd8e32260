#pragma once
// The agenda model's code texts, access to the option key sets of Portray.ini,
// small texts shared by the item editors, the designer, the live screens and
// the reports, and the aligned text block of a result.
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt
{

// Code to text; a code not listed gives "" unless said otherwise.
QString GetKeyModeText(int16_t code);   // vote key mode: 直接式, 菜单式
QString GetSortText(int16_t code);      // election display order
QString GetAvailKeyText(int16_t code);  // which press counts: 最后一次, 第一次
QString GetVoteBaseText(int16_t code);  // percentage base
QString GetPassModeText(int16_t code);  // ">" or ">="
QString GetVoteRuleText(int16_t code);  // 不记名, 记名
QString GetVoteStateText(int16_t code); // 未表决, 已表决, 通过, 未通过
QString GetMikeTypeName(int16_t code);  // every unknown code "空"
int16_t GetMikeTypeCode(const QString& name);
QString GetTVTypeName(int16_t code);    // projection item type
QString GetItemKeyName(int16_t style);  // short action name of an item type; unknown "按键"
QString GetItemTypeName(int16_t style); // type name of an item type
// "议案<position>「<name>」的参数无法读取，不能开始<action of the type>": what the
// live screens and the agenda editor say of an item whose parameters cannot be read.
QString UnreadableItemText(int position, const QString& name, int16_t style);
// What the live screens tell the operator to do about such an item.
QString UnreadableItemHelp(int16_t style);
QString GetFlashTableName(int16_t kind);
QString GetActionStateText(int16_t code); // with gsActionName
QString GetShowLabel(int16_t code);

// Small texts.
QString GetTimeLabel(const QString& text);
QString GetMaxCharsTip(bool fixedSeven);
QString WrapParen(const QString& text);
QString GetPairIndex(int a, int b);

// Key sets. Each fills a 0-based list and returns its upper bound, -1 when
// there is none (the list is then left as it was).
int16_t GetVoteKeySet(QStringList& list, int16_t setNo, bool names);
int16_t GetEvalKeySet(QStringList& list, int16_t setNo, bool names);
int16_t GetSignKeySet(QStringList& list, bool names);
// which 0: election colours, 1: quiz-answer colours; another value returns 0.
int16_t GetSysKeyList(QStringList& list, int16_t which);
// Field `index` of a "|" list, split at "/"; the list is one empty element
// and the result 0 when there is no such field.
int16_t GetParSubList(QStringList& list, const QString& text, int16_t index);
// 0 gives "未表决", 1..last the option name of the evaluation set, else "".
QString GetEvalKeyName(int16_t code, int16_t setNo);
// The option given to keypads without an answer: kind 0 vote sets, 1
// evaluation sets; "未按" for other kinds or an index outside the set.
QString GetNoKeyName(int16_t kind, int16_t setNo, int16_t index);
// The option names of a set (kind 0 vote, 1 evaluation, 99 sign-in) as an
// escaped list, "未按" moved from the front to the end.
QString GetLstVoteItemName(int16_t kind, int16_t setNo, QChar delim);
// "选项说明:", CR, four blanks and the names from position 1 joined by ",".
QString SetMshDefVote(int16_t kind, int16_t setNo);

// The aligned text block of a result: names, counts and percents are
// parallel; the first `leading` entries are the no-key entry, shown on a last
// line "未按人数:". Lines end in CR LF.
QString GetVoteTxtResult(const QString& unit, bool showPercent, int16_t leading, int16_t style,
                         const QStringList& names, const QStringList& counts, const QStringList& percents);

} // namespace vt
