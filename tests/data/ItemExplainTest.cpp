/*
 * Checks two things: the explanation text GetFlowParExplain builds from the current item gtFVYA
 * and its parameters gtFlowPar, and the random demo results GetRndItemResult writes into
 * gsDemoNames, gsDemoCounts, gsDemoPercents and gsDemoText. SetUp resets these globals and the
 * shown key sets before each test. It seeds the four demo strings with marker words, so a refused
 * call can be shown to leave them as they were. Message boxes are collected in test::Boxes(),
 * which is cleared first, so a test can count the boxes a call raised.
 */
#include "SettingsGuard.h"
#include "common/TestSupport.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlFlowPar.h"
#include "data/mdlItemExplain.h"
#include "data/mdlVote.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vt;

namespace {

class ItemExplainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::Boxes().clear();
        gShowPar = ShowParType();
        // Each entry pairs a "||" name list with its key codes. The cases pick an entry by index:
        // 0 has four names with the no-press name first, 1 has two names and no no-press entry, 2
        // has three and 3 has six. Indexes such as 7 or 9 have no entry, and the tests expect an
        // empty explanation or a refusal for them.
        gShowPar.VoteKeySets = {{"未按||赞成||反对||弃权", "1,2,3,4"},
                                {"同意||不同意", "5,6"},
                                {"未按||A||B", "7,8,9"},
                                {"未按||a||b||c||d||e", "1,2,3,4,5,6"}};
        gShowPar.EvalKeySets = {{"未按||满意||基本满意||不满意", "1,2,3,4"}};
        gShowPar.SignNames = "未按||已签到";
        gShowPar.EvalKindName = "评议";
        // With zero digits, the percents the demo tests rebuild through GetPercentStr(..., 0) must
        // match what the code wrote.
        gSysPar.VotePercentDigits = 0;
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gVoteResult = VoteResultType();
        giCountWidth = 0;
        // These marker words are what ExpectDemoUnchanged looks for after a refused call.
        gsDemoNames = "names";
        gsDemoCounts = "counts";
        gsDemoPercents = "percents";
        gsDemoText = "text";
    }
    void TearDown() override
    {
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gVoteResult = VoteResultType();
    }
    void ExpectDemoUnchanged()
    {
        EXPECT_EQ(gsDemoNames, "names");
        EXPECT_EQ(gsDemoCounts, "counts");
        EXPECT_EQ(gsDemoPercents, "percents");
        EXPECT_EQ(gsDemoText, "text");
    }
    test::SettingsGuard settings_;
    test::TempApp app_;
};

// Joins with CRLF, the line separator the explanation and the demo text both use.
QString Lines(const QStringList& lines) { return lines.join("\r\n"); }

} // namespace

TEST_F(ItemExplainTest, ExplanationOfEachItemType)
{
    struct Case {
        const char* what;
        std::function<void(YaType&, FlowParType&)> set;
        QString text;
    };
    // ya_nokey indexes the chosen name list from 0. Set 0 with 3 gives its fourth name, and set 1
    // with 1 gives its second. An index past the list, such as 5 on the two-name set, shows the
    // no-press name instead.
    const Case cases[] = {
        {"vote by percentage, no time limit, no keypad title",
         [](YaType& y, FlowParType& p) {
             y.ya_style = 0, y.ya_flash = "0", y.ya_rule = 1, y.ya_nokey = 3;
             // With iShowPass 1 the pass line appears, and iCountPassMode 0 makes it a strict ">".
             // The batch and count cases set iCountPassMode 1 and get ">=".
             p.VotePar.iShowPass = 1, p.VotePar.sngPassRate = 66.67f;
         },
         Lines({"表决按键:直接式    未按,赞成,反对,弃权",
                "百分比计算:按签到人数    通过率:赞成人数/签到人数 >66.67%",
                "提交生效:最后一次    保密方式:记名", "表决计时:无    未按键处理:弃权", "键盘标题:无"})},
        {"vote by count, timed, keypad title",
         [](YaType& y, FlowParType& p) {
             // ya_time 125 is read as seconds and shown as 02:05. iRateType 1 turns the pass line
             // into a head count, ">=26", instead of a rate. iShowTitle 1 is needed for sKeyTitle
             // to be shown.
             y.ya_style = 0, y.ya_flash = "1", y.ya_availkey = 1, y.ya_time = 125, y.ya_nokey = 5;
             p.VotePar.iKeyMode = 1, p.VotePar.iShowPass = 2, p.VotePar.iRateType = 1;
             p.VotePar.lPassCount = 26, p.VotePar.iCountPassMode = 1, p.VotePar.iVoteBase = 1;
             p.VotePar.iShowTitle = 1, p.VotePar.sKeyTitle = "请按键";
         },
         Lines({"表决按键:菜单式    同意,不同意", "百分比计算:按应到人数    通过率:赞成人数 >=26",
                "提交生效:第一次    保密方式:不记名", "表决计时:02:05    未按键处理:未按",
                "键盘标题:请按键"})},
        {"vote without pass rule, title flag not 1",
         [](YaType& y, FlowParType& p) {
             y.ya_style = 0, y.ya_flash = "2";
             // Any title flag other than 1 shows no title, whatever sKeyTitle holds.
             p.VotePar.iShowTitle = 2, p.VotePar.sKeyTitle = "不显示";
         },
         Lines({"表决按键:直接式    未按,A,B", "百分比计算:按签到人数",
                "提交生效:最后一次    保密方式:不记名", "表决计时:无    未按键处理:未按", "键盘标题:无"})},
        {"vote with a key set that does not exist",
         [](YaType& y, FlowParType&) { y.ya_style = 0, y.ya_flash = "7"; }, ""},
        {"evaluation showing its levels",
         [](YaType& y, FlowParType& p) {
             y.ya_style = 1, y.ya_flash = "0", y.ya_time = 60, y.ya_nokey = 2;
             // iShowPass 1 adds the level line, with X as half of the base chosen by iVoteBase.
             p.EvalPar.iVoteBase = 1, p.EvalPar.iShowPass = 1;
         },
         Lines(
             {"评议按键:未按,满意,基本满意,不满意", "百分比计算:按应到人数",
              "显示结果:X=应到人数*50%.满意票>=X,为满意;满意票+基本满意票>=X,为基本满意;满意票+基本满意票<X,"
              "为不满意",
              "提交生效:最后一次    保密方式:不记名", "评议计时:01:00    未按键处理:基本满意"})},
        {"evaluation without its levels", [](YaType& y, FlowParType&) { y.ya_style = 1, y.ya_flash = "0"; },
         Lines({"评议按键:未按,满意,基本满意,不满意", "百分比计算:按签到人数",
                "提交生效:最后一次    保密方式:不记名", "评议计时:无    未按键处理:未按"})},
        {"evaluation with a key set that does not exist",
         [](YaType& y, FlowParType&) { y.ya_style = 1, y.ya_flash = "1"; }, ""},
        {"election, all candidates required",
         [](YaType& y, FlowParType& p) {
             y.ya_style = 34;
             p.ElectPar.iCandidates = 5, p.ElectPar.iToElect = 2, p.ElectPar.iVoteBase = 1;
             p.ElectPar.iSortMode = 1;
         },
         Lines({"候选人数:5    选举人数:2", "百分比计算:按应到人数", "显示次序:按得票数从高到低",
                "提交生效:最后一次    保密方式:不记名", "选举计时:无    未按键处理:未按"})},
        {"election allowing fewer, numbered on the keypads",
         [](YaType& y, FlowParType& p) {
             // For an election, ya_flash carries "||" fields. The expected text takes the
             // candidate and seat counts from ElectPar, not from these fields.
             y.ya_style = 2, y.ya_flash = "2||a//b||1//1||1||1";
             p.ElectPar.iCandidates = 2, p.ElectPar.iToElect = 1, p.ElectPar.iLessSel = 1;
         },
         Lines({"候选人数:2    选举人数:1", "百分比计算:按签到人数", "显示次序:按序号从小到大",
                "选举模式:允许不选、缺选", "表决器显示:在姓名前加编号",
                "提交生效:最后一次    保密方式:不记名", "选举计时:无    未按键处理:未按"})},
        {"batch vote numbered only",
         [](YaType& y, FlowParType& p) {
             // For a batch vote, the second ya_flash field counts from 1: "2" selects key set 1,
             // and "1" selects set 0. The item count shown comes from BatchPar.iItemCount, which
             // is why the "fewer only" case shows 0.
             y.ya_style = 30, y.ya_flash = "0||2||t1//t2||1//1||0||1", y.ya_nokey = 1;
             p.BatchPar.iItemCount = 2, p.BatchPar.iShowPass = 1, p.BatchPar.sngPassRate = 50;
             p.BatchPar.iCountPassMode = 1, p.BatchPar.iAddShowNo = 1;
         },
         Lines({"表决个数:2    表决模式:同意,不同意",
                "百分比计算:按签到人数    通过率:赞成人数/签到人数 >=50%", "在名称前加编号",
                "提交生效:最后一次    保密方式:不记名", "表决计时:无    未按键处理:不同意"})},
        {"batch vote allowing fewer and numbered",
         [](YaType& y, FlowParType& p) {
             y.ya_style = 30, y.ya_flash = "0||1||t1||1||1||1";
             p.BatchPar.iItemCount = 1, p.BatchPar.iLessSel = 1, p.BatchPar.iAddShowNo = 1;
         },
         Lines({"表决个数:1    表决模式:未按,赞成,反对,弃权", "百分比计算:按签到人数",
                "允许不选、缺选    在名称前加编号", "提交生效:最后一次    保密方式:不记名",
                "表决计时:无    未按键处理:未按"})},
        {"batch vote allowing fewer only",
         [](YaType& y, FlowParType& p) {
             // iAddShowNo left at 0 drops the numbering phrase, leaving only the allow-fewer one
             // on that line.
             y.ya_style = 30, y.ya_flash = "0||1||t1||1||1||0";
             p.BatchPar.iLessSel = 1;
         },
         Lines({"表决个数:0    表决模式:未按,赞成,反对,弃权", "百分比计算:按签到人数", "允许不选、缺选",
                "提交生效:最后一次    保密方式:不记名", "表决计时:无    未按键处理:未按"})},
        {"batch vote whose download data have five fields",
         [](YaType& y, FlowParType&) { y.ya_style = 30, y.ya_flash = "0||1||t1||1||1"; }, ""},
        {"batch vote whose key set does not exist",
         [](YaType& y, FlowParType&) { y.ya_style = 30, y.ya_flash = "0||9||t1||1||1||1"; }, ""},
        {"grading", [](YaType& y, FlowParType&) { y.ya_style = 3, y.ya_time = 30; },
         "\r\n" + Lines({"提交生效:最后一次    保密方式:不记名", "评分计时:00:30    未按键处理:"})},
    };
    // Each case starts from fresh structs, so a lambda sets only the fields it needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gtFVYA = YaType();
        // -1 marks an untimed item and shows as none. A case that sets ya_time overrides it; 30 in
        // the grading case shows 00:30.
        gtFVYA.ya_time = -1;
        gtFlowPar = FlowParType();
        c.set(gtFVYA, gtFlowPar);
        EXPECT_EQ(GetFlowParExplain(), c.text);
    }
    // Even the cases that give an empty text must raise no message box.
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(ItemExplainTest, DemoResultOfAVoteMovesTheNoKeyEntryLast)
{
    // 777 is a count no random draw reaches, so finding it in the last slot proves the no-key
    // count was replaced.
    gVoteResult.iNoPress = 777;
    ASSERT_TRUE(GetRndItemResult(0, 0, 0, true, 0));
    QStringList names;
    SplitEsc(names, gsDemoNames, '|');
    EXPECT_EQ(names, (QStringList{"赞成", "反对", "弃权", "未按"}));
    const QStringList counts = gsDemoCounts.split(',');
    const QStringList percents = gsDemoPercents.split(',');
    ASSERT_EQ(counts.size(), 4);
    ASSERT_EQ(percents.size(), 4);
    // A zero no-key count is replaced by the keypads that did not press.
    const bool replaced = counts[3] == "777";
    // The sum leaves out a replaced no-key count, so percents are taken over the drawn counts
    // only.
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = counts[i].toInt();
        if (i < 3 || !replaced) {
            // When the no-key count was not replaced, it must be at least 1, since only a zero is
            // replaced.
            EXPECT_GE(v, i == 3 ? 1 : 0);
            EXPECT_LE(v, 100);
            sum += v;
        }
    }
    // For example, counts 50, 30 and 20 with 777 in the last slot give a sum of 100, so the first
    // percent must equal GetPercentStr(50, 100, 0).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(percents[i], GetPercentStr(counts[i].toInt(), sum, 0));
    const QStringList lines = gsDemoText.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].trimmed().startsWith("赞成人数:" + counts[0] + "("));
    EXPECT_TRUE(lines[3].startsWith("未按人数:"));
}

TEST_F(ItemExplainTest, DemoResultNamesByItemType)
{
    // Style 1 rotates the no-press name to the end, and styles 2 and 34 name candidates from the
    // item count. An unlisted style such as 99 uses SignNames. Key set 1 has no no-press entry, so
    // its order is kept.
    struct Case {
        int16_t style;
        int16_t keySet;
        int16_t items;
        QString names;
        int lines;
    };
    const Case cases[] = {
        {1, 0, 0, "满意||基本满意||不满意||未按", 4},
        {2, 0, 3, "候选人1||候选人2||候选人3", 3},
        {34, 5, 1, "候选人1", 1},
        {99, 0, 0, "已签到||未按", 2},
        {0, 1, 0, "同意||不同意", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(GetRndItemResult(c.style, c.keySet, 0, false, c.items));
        EXPECT_EQ(gsDemoNames, c.names);
        EXPECT_EQ(gsDemoCounts.split(',').size(), gsDemoPercents.split(',').size());
        EXPECT_EQ(gsDemoText.split("\r\n").size(), c.lines);
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(ItemExplainTest, DemoResultRefusals)
{
    struct Case {
        const char* what;
        int16_t style;
        int16_t keySet;
        int16_t items;
        bool box;
    };
    // Only the election with no items and the batch with a negative count raise a box; the other
    // refusals are silent.
    const Case cases[] = {
        {"unknown type", 6, 0, 5, false},
        {"grading", 3, 0, 5, false},
        {"missing vote key set", 0, 9, 0, false},
        {"missing evaluation key set", 1, 1, 0, false},
        {"missing batch key set", 30, 9, 3, false},
        {"election without items per page", 2, 0, 0, true},
        {"batch with negative items", 30, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Boxes().clear();
        EXPECT_FALSE(GetRndItemResult(c.style, c.keySet, 0, false, c.items));
        ExpectDemoUnchanged();
        ASSERT_EQ(test::Boxes().boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(test::Boxes().boxes[0].title, "mdlFlowEdit_GetRndItemResult");
        }
    }
    // With SignNames empty, the fallback style has no names to draw, so it is refused as well.
    gShowPar.SignNames.clear();
    EXPECT_FALSE(GetRndItemResult(99, 0, 0, false, 0));
    ExpectDemoUnchanged();
}

TEST_F(ItemExplainTest, DemoGridOfABatchVote)
{
    struct Case {
        const char* what;
        int16_t keySet;
        bool percent;
        QStringList head;
        int lastCol;
    };
    const Case cases[] = {
        {"two options", 2, false, {"    ", "A", "B", "结果", ""}, 4},
        {"three options closing at 100", 0, true, {"    ", "赞成", "反对", "弃权", "结果"}, 4},
        {"five options", 3, false, {"    ", "a", "b", "c", "d", "e", "结果"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For a batch vote, the third argument, 90, is the ceiling of the first option's count.
        // The whole result goes into gsDemoText as a grid, and the three list strings are left
        // empty.
        ASSERT_TRUE(GetRndItemResult(30, c.keySet, 90, c.percent, 3));
        EXPECT_EQ(gsDemoNames, "");
        EXPECT_EQ(gsDemoCounts, "");
        EXPECT_EQ(gsDemoPercents, "");
        TextArray grid;
        ASSERT_EQ(ArySplit(gsDemoText, grid), 1);
        ASSERT_EQ(grid.ubound(1), 3);
        // Row 0 is the header and rows 1 to 3 are the items. The two-option set has one trailing
        // empty column after the result column.
        ASSERT_EQ(grid.ubound(2), c.lastCol);
        // m counts option columns. The head "    ", A, B, 结果 has 结果 at index 3, so m is 2.
        const int m = static_cast<int>(c.head.indexOf("结果")) - 1;
        for (int j = 0; j <= c.lastCol; ++j)
            EXPECT_EQ(grid.at(0, j), c.head[j]);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(grid.at(i, 0), "表决" + QString::number(i));
            EXPECT_EQ(grid.at(i, m + 1), "通过");
            int sum = 0;
            for (int l = 1; l <= m; ++l) {
                QString cell = grid.at(i, l);
                if (c.percent) {
                    // Each percent cell is padded to 9 bytes in the ANSI width LenAnsiB measures,
                    // then trimmed before its "count(percent)" form is checked.
                    EXPECT_EQ(LenAnsiB(cell), 9);
                    cell = cell.trimmed();
                    const int v = cell.left(cell.indexOf('(')).toInt();
                    EXPECT_EQ(cell, QString("%1(%2)").arg(v).arg(GetPercentStr(v, 100, 0)));
                    cell = QString::number(v);
                }
                const int v = cell.toInt();
                sum += v;
                if (l == 1) {
                    EXPECT_GE(v, 80);
                    EXPECT_LE(v, 90);
                } else if (l < m || m <= 2) {
                    EXPECT_GE(v, 0);
                    EXPECT_LE(v, 10);
                }
            }
            if (m > 2) {
                EXPECT_EQ(sum, 100);
            }
        }
    }
}
