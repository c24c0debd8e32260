/*
 * Tests the flow-editor helpers that turn codes into display text, read key sets out of the global
 * show parameters, build option lists and combo boxes, and lay out vote results as text. The
 * fixture installs a fixed set of vote, evaluation, sign, election and answer key sets in gShowPar
 * and gSysPar before each test and restores the saved copies afterwards, so every case sees the
 * same data. Helpers that fail report through message boxes, so tests check the count and title of
 * recorded boxes to tell a quiet empty result from a reported one.
 */
#include "common/TestSupport.h"
#include "core/CodePage.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlVote.h"
#include "data/widgets/FlowEditCombos.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace vt;

namespace
{

// Key sets as an installation might ship them: vote sets 0..2, evaluation
// sets 0..1 and a custom set 2 without names.
class FlowEditTest : public ::testing::Test
{
protected:
    // Both globals are copied before they are overwritten; TearDown puts the copies back. The box
    // log is cleared so each test counts only the boxes it raises itself.
    void SetUp() override
    {
        saved_ = gShowPar;
        savedSys_ = gSysPar;
        gShowPar = ShowParType();
        // Each set pairs a name string split on "||" with a comma list of colors; sets 0 and 1
        // start with the no-key entry 未按, set 2 does not.
        gShowPar.VoteKeySets = {
            {"未按||A||B||C", "1,2,3,4"}, {"未按||赞成||反对", "5,6,7"}, {"赞成||反对", "8,9"}};
        gShowPar.EvalKeySets = {{"未按||满意||基本满意||不满意", "1,2,3,4"}, {"优||差", "5,6"}, {"", "7,8"}};
        gShowPar.SignNames = "已到||未到";
        gShowPar.SignColors = "10,20";
        gShowPar.ElectionColors = "1,2,3";
        gShowPar.AnswerColors = "4,5";
        // The three counts match the lists above: 3 vote sets plus 2 evaluation sets give 5.
        giVoteKeySets = 3;
        giDiscussKeySets = 2;
        giAllKeySets = 5;
        gsActionName = "表决";
        giKeyLineWidth = 7;
        giCountWidth = 0;
        test::Boxes().clear();
    }
    void TearDown() override
    {
        gShowPar = saved_;
        gSysPar = savedSys_;
        gsActionName.clear();
    }
    ShowParType saved_;
    SysParType savedSys_;
    test::TempApp app;
};

} // namespace

// Unknown codes give an empty string, except mike type names, where 0 and 9 both give 空.
TEST_F(FlowEditTest, CodeTexts)
{
    // A function pointer lets one table cover every lookup with the signature QString(int16_t).
    struct Case {
        QString (*fn)(int16_t);
        int16_t code;
        const char* text;
    };
    const Case cases[] = {
        {GetKeyModeText, 0, "直接式"},
        {GetKeyModeText, 1, "菜单式"},
        {GetKeyModeText, 2, ""},
        {GetSortText, 1, "按得票数从高到低"},
        {GetAvailKeyText, 0, "最后一次"},
        {GetAvailKeyText, 1, "第一次"},
        {GetVoteBaseText, 2, "按股权比例"},
        {GetVoteBaseText, 3, ""},
        {GetPassModeText, 1, ">="},
        {GetVoteRuleText, 1, "记名"},
        {GetVoteStateText, 0, "未表决"},
        {GetVoteStateText, 3, "未通过"},
        {GetVoteStateText, -1, ""},
        {GetMikeTypeName, 2, "主席话筒"},
        {GetMikeTypeName, 0, "空"},
        {GetMikeTypeName, 9, "空"},
        {GetTVTypeName, 1, "图  片"},
        {GetTVTypeName, 3, ""},
        {GetItemKeyName, 30, "表决"},
        {GetItemKeyName, 40, "评议"},
        {GetItemKeyName, 34, "选举"},
        {GetItemKeyName, 41, "评分"},
        {GetItemKeyName, 6, "答题"},
        {GetItemKeyName, 99, "签到"},
        {GetItemKeyName, 7, "按键"},
        {GetItemTypeName, 0, "表决"},
        {GetItemTypeName, 1, "评议"},
        {GetItemTypeName, 2, "投票选举"},
        {GetItemTypeName, 34, "投票选举"},
        {GetItemTypeName, 3, "评分"},
        {GetItemTypeName, 4, "批次"},
        {GetItemTypeName, 5, "综合"},
        {GetItemTypeName, 6, "答题反馈"},
        {GetItemTypeName, 30, "批次表决"},
        {GetItemTypeName, 99, "签到"},
        {GetItemTypeName, 31, ""},
        {GetFlashTableName, 1, "选举名单"},
        {GetFlashTableName, 2, "评议规则表"},
        {GetFlashTableName, 5, "批次表决名单"},
        {GetFlashTableName, 0, ""},
        {GetActionStateText, -1, "准备表决"},
        {GetActionStateText, 0, "表决结束"},
        {GetActionStateText, 1, "请表决..."},
        {GetActionStateText, 2, "继续表决"},
        {GetActionStateText, 3, ""},
        {GetShowLabel, 0, "应到人数:"},
        {GetShowLabel, 7, "实到:"},
        {GetShowLabel, 10, "双击此处输入议案标题"},
        {GetShowLabel, 11, "双击此处\r输入议案说明"},
        {GetShowLabel, 13, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.code), QString::fromUtf8(c.text)) << c.code << " " << c.text;

    // The reverse mike lookup maps 空 back to 0, matching the name for code 0.
    EXPECT_EQ(GetMikeTypeCode("代表话筒"), 1);
    EXPECT_EQ(GetMikeTypeCode("主席话筒"), 2);
    EXPECT_EQ(GetMikeTypeCode("空"), 0);

    // The configured evaluation name follows everywhere it is used.
    gShowPar.EvalKindName = "测评";
    // Once EvalKindName is set, the item key name, the item type name and the flash table name all
    // use it in place of the built-in word.
    EXPECT_EQ(GetItemKeyName(31), "测评");
    EXPECT_EQ(GetItemTypeName(1), "测评");
    EXPECT_EQ(GetFlashTableName(2), "测评规则表");

    gSysPar.titlepass = "签到有效";
    gSysPar.titlenopass = "签到无效";
    gSysPar.timetip = "剩余时间";
    // Labels 8, 9 and 12 come from gSysPar fields instead of fixed text.
    EXPECT_EQ(GetShowLabel(8), "签到有效");
    EXPECT_EQ(GetShowLabel(9), "签到无效");
    EXPECT_EQ(GetShowLabel(12), "剩余时间");

    EXPECT_EQ(GetTimeLabel(gsActionName), "表决计时:");
    // The tip takes its count from giKeyLineWidth whatever the flag: 7 gives 最多7, and 8 gives 最多8
    // after the change.
    EXPECT_EQ(GetMaxCharsTip(true), "(最多7个汉字)");
    giKeyLineWidth = 8;
    EXPECT_EQ(GetMaxCharsTip(false), "(最多8个汉字)");
    EXPECT_EQ(WrapParen("x"), "(x)");
    // Both cases agree with twice the first argument plus the second: 2*1+0=2 and 2*2+1=5.
    EXPECT_EQ(GetPairIndex(1, 0), "2");
    EXPECT_EQ(GetPairIndex(2, 1), "5");
}

TEST_F(FlowEditTest, KeySetAccess)
{
    QStringList list{"kept"};
    // The result is the last index of the set: 未按, 赞成 and 反对 are three entries, so it returns 2.
    // Colors work the same way with 5,6,7.
    EXPECT_EQ(GetVoteKeySet(list, 1, true), 2);
    EXPECT_EQ(list, (QStringList{"未按", "赞成", "反对"}));
    EXPECT_EQ(GetVoteKeySet(list, 1, false), 2);
    EXPECT_EQ(list, (QStringList{"5", "6", "7"}));
    list = {"kept"};
    // A set out of range returns -1 and leaves the list untouched.
    EXPECT_EQ(GetVoteKeySet(list, 3, true), -1);
    EXPECT_EQ(GetVoteKeySet(list, -1, true), -1);
    EXPECT_EQ(list, QStringList{"kept"});
    // Set 2 has an empty name string, so its names are refused while its two colors still return
    // 1.
    EXPECT_EQ(GetEvalKeySet(list, 2, true), -1); // a custom set has no names
    EXPECT_EQ(GetEvalKeySet(list, 2, false), 1);
    EXPECT_EQ(GetSignKeySet(list, true), 1);
    EXPECT_EQ(list, (QStringList{"已到", "未到"}));
    // List 0 is the election colors (three, so 2) and list 1 the answer colors (two, so 1); list 2
    // returns 0 and keeps the old contents.
    EXPECT_EQ(GetSysKeyList(list, 0), 2);
    EXPECT_EQ(GetSysKeyList(list, 1), 1);
    EXPECT_EQ(list, (QStringList{"4", "5"}));
    EXPECT_EQ(GetSysKeyList(list, 2), 0);
    EXPECT_EQ(list, (QStringList{"4", "5"}));

    // The field at the given index is split on "/": field 1 of the sample holds three names, so it
    // returns 2. A missing field gives [""] and 0.
    EXPECT_EQ(GetParSubList(list, "", 0), 0);
    EXPECT_EQ(list, QStringList{""});
    EXPECT_EQ(GetParSubList(list, "3||张三//李四//王五||1//1//0", 1), 2);
    EXPECT_EQ(list, (QStringList{"张三", "李四", "王五"}));
    EXPECT_EQ(GetParSubList(list, "3||x", 5), 0);
    EXPECT_EQ(list, QStringList{""});

    // Index 0 reads as 未表决 rather than 未按. An index past the set or a set out of range gives "".
    EXPECT_EQ(GetEvalKeyName(0, 0), "未表决");
    EXPECT_EQ(GetEvalKeyName(2, 0), "基本满意");
    EXPECT_EQ(GetEvalKeyName(4, 0), "");
    EXPECT_EQ(GetEvalKeyName(1, 9), "");

    struct NoKey {
        int16_t kind, set, index;
        const char* name;
    };
    // The name at the index is returned, with 未按 as the fallback for any set or index out of
    // range. Kind 1 reads the evaluation sets: set 0, index 3 is 不满意.
    for (const NoKey& c :
         {NoKey{0, 1, 1, "赞成"}, NoKey{0, 5, 1, "未按"}, NoKey{0, 1, 3, "未按"}, NoKey{0, 1, -1, "未按"},
          NoKey{1, 0, 3, "不满意"}, NoKey{2, 0, 1, "未按"}, NoKey{7, 9, 9, "未按"}})
        EXPECT_EQ(GetNoKeyName(c.kind, c.set, c.index), QString::fromUtf8(c.name))
            << c.kind << c.set << c.index;
}

TEST_F(FlowEditTest, OptionListsAndExplanations)
{
    // A leading 未按 moves to the end, while set 2, which lacks it, keeps its order. Kind 99 lists
    // the sign names. Kind 5 returns "" with no box, but a bad set 7 raises a box titled after the
    // function.
    EXPECT_EQ(GetLstVoteItemName(0, 0, '|'), "A||B||C||未按");
    EXPECT_EQ(GetLstVoteItemName(0, 2, '/'), "赞成//反对"); // no "未按" in front: order kept
    EXPECT_EQ(GetLstVoteItemName(99, 0, '|'), "已到||未到");
    EXPECT_EQ(GetLstVoteItemName(5, 0, '|'), "");
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(GetLstVoteItemName(1, 7, '|'), "");
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlFlowEdit_GetLstVoteItemName");

    // Options are joined with commas after the header, without 未按. A set with no names, or one out
    // of range, leaves the header alone.
    EXPECT_EQ(SetMshDefVote(0, 0), "选项说明:\r    A,B,C");
    EXPECT_EQ(SetMshDefVote(30, 1), "选项说明:\r    赞成,反对");
    EXPECT_EQ(SetMshDefVote(1, 0), "选项说明:\r    满意,基本满意,不满意");
    EXPECT_EQ(SetMshDefVote(2, 0), "选项说明:\r    ");
    EXPECT_EQ(SetMshDefVote(0, 9), "选项说明:\r    ");
}

TEST_F(FlowEditTest, NoKeyComboKeepsTheChoiceForTheSameSet)
{
    QComboBox combo;
    // A refill with the same set keeps the chosen index 2. Moving to another set starts again at
    // its first entry.
    RefreshCboNoKey(0, 0, &combo);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.setCurrentIndex(2);
    RefreshCboNoKey(0, 0, &combo);
    EXPECT_EQ(combo.currentIndex(), 2);
    RefreshCboNoKey(30, 1, &combo);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), "未按");
    RefreshCboNoKey(1, 0, &combo);
    EXPECT_EQ(combo.itemText(3), "不满意");
    RefreshCboNoKey(2, 0, &combo);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), "未按");
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // Set 8 is out of range, so the combo ends up empty and one box is raised.
    RefreshCboNoKey(0, 8, &combo);
    EXPECT_EQ(combo.count(), 0);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlFlowEdit_RefreshCboNoKey");

    struct Mode {
        int16_t mode;
        QStringList items;
    };
    for (const Mode& m :
         {Mode{0, {"字幕", "直方图", "圆饼图", "直方图(列标)"}},
          Mode{1, {"字幕", "直方图", "圆饼图", "直方图(列标)", "网格表格"}}, Mode{2, {"字幕"}}}) {
        // A stale item is added and selected first to show that filling clears the old items and
        // resets the choice to index 0. Mode 1 adds the grid table entry.
        combo.addItem("stale");
        combo.setCurrentIndex(combo.count() - 1);
        FillShowStyleCombo(&combo, m.mode);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items.append(combo.itemText(i));
        EXPECT_EQ(items, m.items) << m.mode;
        EXPECT_EQ(combo.currentIndex(), 0);
    }
}

TEST_F(FlowEditTest, ResultBlockOneEntryPerLine)
{
    const QStringList names{"未按", "A", "B", "C"};
    const QStringList counts{"2", "5", "3", "0"};
    const QStringList percents{"20%", "50%", "30%", "0%"};
    // With the no-key flag, entry 0 goes to the last line as 未按 plus the unit. Names are
    // right-aligned to the widest one, so "   A" matches 未按 at 4 bytes.
    EXPECT_EQ(GetVoteTxtResult("人数", false, 1, 0, names, counts, percents),
              "   A人数:5\r\n   B人数:3\r\n   C人数:0\r\n未按人数:2");

    gSysPar.VotePercentDigits = 2; // counts take 1 + 2 + 6 characters
    EXPECT_EQ(GetVoteTxtResult("", true, 1, 0, names, counts, percents),
              "       A:5(50%)   \r\n       B:3(30%)   \r\n       C:0(0%)    \r\n未按人数:2(20%)   ");

    // Without a no-key entry there is no last line; giCountWidth widens counts.
    giCountWidth = 3;
    // giCountWidth pads each count to 3 characters: "12 " and "7  ".
    EXPECT_EQ(GetVoteTxtResult("", false, 0, 0, {"赞成", "反对"}, {"12", "7"}, {}),
              "    赞成:12 \r\n    反对:7  ");

    // Empty lists give "" quietly, but percents shorter than the names while percents are shown
    // give "" and a box.
    EXPECT_EQ(GetVoteTxtResult("", false, 0, 0, {}, {}, {}), "");
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(GetVoteTxtResult("", true, 0, 0, {"a", "b"}, {"1", "2"}, {"1%"}), "");
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlFlowEdit_GetVoteTxtResult");
}

TEST_F(FlowEditTest, ResultBlockTwoEntriesPerLineStopsAfterEntryTwelve)
{
    QStringList names, counts;
    for (int i = 1; i <= 14; ++i) {
        names.append(QStringLiteral("O%1").arg(i));
        counts.append(QString::number(i));
    }
    // Style 1 puts two entries on a line and shows entries 0 to 12: six pairs, then O13 alone, so
    // O14 never appears.
    const QStringList lines = GetVoteTxtResult("", false, 0, 1, names, counts, {}).split("\r\n");
    ASSERT_EQ(lines.size(), 7); // entries 0..12 in pairs, the last one alone
    EXPECT_EQ(lines[0], "      O1:1         O2:2 ");
    // The lone last entry is padded with 13 spaces, so the empty second column keeps every line
    // the same width.
    EXPECT_EQ(lines[6], "     O13:13" + QString(13, ' '));
    for (const QString& l : lines)
        EXPECT_EQ(l.size(), lines[0].size()) << l.toStdString();

    // A grid style keeps one entry per line, all of them.
    EXPECT_EQ(GetVoteTxtResult("", false, 0, 4, names, counts, {}).split("\r\n").size(), 14);

    // With the no-key entry in front, pairs start at odd entries.
    QStringList withNoKey = QStringList{"未按"} + names;
    QStringList countsNoKey = QStringList{"9"} + counts;
    // The no-key entry leaves the pairing, so O1 to O12 fill six lines and 未按 takes the seventh;
    // O13 and O14 are dropped.
    const QStringList l2 = GetVoteTxtResult("", false, 1, 1, withNoKey, countsNoKey, {}).split("\r\n");
    ASSERT_EQ(l2.size(), 7);
    EXPECT_TRUE(l2[0].startsWith("      O1:1 ")) << l2[0].toStdString();
    EXPECT_TRUE(l2[5].contains("O12:12")) << l2[5].toStdString();
    EXPECT_EQ(l2[6], "未按人数:9 ");
}

TEST_F(FlowEditTest, ResultBlockNeverCutsTheWidestName)
{
    const QString wide = "关于修改章程的议案甲";
    // Wherever the wide name sits, every line is as wide as that name plus the 4 bytes of 人数, the
    // colon and the 3 digits of the widest count.
    for (int at = 0; at < 3; ++at) {
        QStringList names{"A", "B", "C"};
        names[at] = wide;
        const QStringList lines =
            GetVoteTxtResult("人数", false, 0, 0, names, {"1", "22", "333"}, {}).split("\r\n");
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[at].startsWith(wide + "人数:")) << lines[at].toStdString();
        for (const QString& l : lines)
            EXPECT_EQ(CodePage::ByteLen(l), LenAnsiB(wide) + 4 + 1 + 3) << l.toStdString();
    }
}
