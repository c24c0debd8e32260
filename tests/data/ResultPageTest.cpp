// Result pages: elections and batch votes with more rows than one page
// holds, the order by votes, the no-key row, and pages of one row.
#include "CountingFixture.h"

using namespace vt;
using vt::test::Par;

namespace {

class ResultPageTest : public test::CountingFixture {
protected:
    // An election of n candidates (all enabled), keypad i choosing candidate i
    // times: candidate c gets the votes of keypads c..n.
    void Election(int n, int sortMode)
    {
        QStringList names, flags;
        for (int c = 1; c <= n; ++c) {
            names << QStringLiteral("候选人%1").arg(c);
            flags << "1";
        }
        Attendance(static_cast<int16_t>(n), static_cast<int16_t>(n));
        Keypads(n, n);
        for (int i = 1; i <= n; ++i)
            gsValidKey.at(i, 1) = QString(i, QLatin1Char('1')) + QString(n - i, QLatin1Char('0'));
        Prepare(2, 0, Par({"", QString::number(sortMode), QString::number(n), "1", "0", "0", "1"}),
                Par({"1", JoinEsc(names, QLatin1Char('/')), JoinEsc(flags, QLatin1Char('/')), "0", "0"}));
    }
    static QStringList Names()
    {
        QStringList out;
        SplitEsc(out, gsPageNames, QLatin1Char('|'));
        return out;
    }
    static void Count() { Stat(true); }
    // A vote of ten present keypads: 6 in favour, 3 against, 1 without an
    // answer, laid out with the page-line setting.
    static void VoteOfTen(int16_t pageLines, int16_t expected, int16_t keySet)
    {
        gSysPar.resultpageline = pageLines;
        Attendance(expected, 10);
        Answers(Votes(6, 3, 1));
        Prepare(0, keySet, Par({"0", "1", "0", "0", "50", "0", "0", "0", ""}));
    }
};

TEST_F(ResultPageTest, ElectionWithMoreCandidatesThanOnePage)
{
    Election(14, 0); // the shipped election template shows 6 rows per page
    Count();
    ASSERT_EQ(giPageRows, 6);
    ASSERT_EQ(giPageCount, 3);
    const QString colors = gShowPar.ElectionColors; // 10 colours
    const QStringList c = colors.split(QLatin1Char(','));

    ASSERT_TRUE(GetShowItemResult(1));
    EXPECT_EQ(Names(), QStringList({"候选人1", "候选人2", "候选人3", "候选人4", "候选人5", "候选人6"}));
    EXPECT_EQ(gsPageCounts, "14,13,12,11,10,9");
    EXPECT_EQ(gsPageColors, c.mid(0, 6).join(QLatin1Char(',')));
    EXPECT_EQ(giCurPage, 1);

    ASSERT_TRUE(GetShowItemResult(3));
    EXPECT_EQ(Names(), QStringList({"候选人13", "候选人14"}));
    EXPECT_EQ(gsPageCounts, "2,1");
    // Colours repeat with every page, by the place on the page.
    EXPECT_EQ(gsPageColors, c.mid(0, 2).join(QLatin1Char(',')));
    EXPECT_TRUE(gsPageText.contains(QStringLiteral("候选人14")));
    EXPECT_FALSE(gsPageText.contains(QStringLiteral("候选人12")));
    EXPECT_EQ(giCurPage, 3);

    // Outside 1..giPageCount nothing changes.
    const QString names = gsPageNames;
    EXPECT_FALSE(GetShowItemResult(0));
    EXPECT_FALSE(GetShowItemResult(4));
    EXPECT_EQ(gsPageNames, names);
    EXPECT_EQ(giCurPage, 3);
}

TEST_F(ResultPageTest, ElectionShownByVotesKeepsTiesAndColoursByPlace)
{
    Attendance(4, 4);
    Keypads(4, 3);
    const char* answers[] = {"011", "011", "010", "001"}; // 甲 0, 乙 3, 丙 3
    for (int i = 1; i <= 4; ++i)
        gsValidKey.at(i, 1) = answers[i - 1];
    Prepare(2, 0, Par({"", "1", "3", "1", "0", "0", "1"}), Par({"1", "甲//乙//丙", "1//1//1", "0", "0"}));
    gbShowPercent = false;
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(tallies, "0/3/3"); // tallies stay in candidate order
    EXPECT_TRUE(text.contains(QStringLiteral("乙:3\r丙:3\r甲:0")));
    ASSERT_TRUE(GetShowItemResult(1));
    EXPECT_EQ(Names(), QStringList({"乙", "丙", "甲"}));
    const QStringList c = gShowPar.ElectionColors.split(QLatin1Char(','));
    EXPECT_EQ(gsPageColors, c.mid(0, 3).join(QLatin1Char(',')));
}

TEST_F(ResultPageTest, BatchVoteWithMoreItemsThanOnePage)
{
    // 8 sub-items, the shipped batch template shows 6 per page.
    QStringList names, texts, flags;
    for (int s = 1; s <= 8; ++s) {
        names << QStringLiteral("第%1项").arg(s);
        texts << QStringLiteral("项%1").arg(s);
        flags << "1";
    }
    Attendance(10, 10);
    Keypads(10, 8);
    for (int i = 1; i <= 10; ++i) {
        for (int s = 1; s <= 8; ++s)
            gsValidKey.at(i, s) = i <= s ? "1" : "2"; // sub-item s: s in favour
    }
    Prepare(30, 0, Par({JoinEsc(names, QLatin1Char('/')), "1", "0", "0", "50", "0", "0", "0", "0"}),
            Par({"0", "1", JoinEsc(texts, QLatin1Char('/')), JoinEsc(flags, QLatin1Char('/')), "0", "0"}));
    Count();
    ASSERT_EQ(giResultStyle, 90);
    ASSERT_EQ(giPageRows, 6);
    ASSERT_EQ(giPageCount, 2);

    TextArray grid;
    ASSERT_TRUE(GetShowItemResult(1));
    ASSERT_EQ(ArySplit(gsPageGrid, grid), 1);
    ASSERT_EQ(grid.ubound(1), 6);
    ASSERT_EQ(grid.ubound(2), 3);
    EXPECT_EQ(grid.at(0, 0), "    ");
    EXPECT_EQ(grid.at(0, 1), "赞成");
    EXPECT_EQ(grid.at(0, 2), "反对");
    EXPECT_EQ(grid.at(0, 3), "结果");
    EXPECT_EQ(grid.at(1, 0), "项1");
    EXPECT_EQ(grid.at(1, 1), "1");
    EXPECT_EQ(grid.at(1, 2), "9");
    EXPECT_EQ(grid.at(1, 3), "未通过");
    EXPECT_EQ(grid.at(6, 0), "项6");
    EXPECT_EQ(grid.at(6, 3), "通过");

    ASSERT_TRUE(GetShowItemResult(2));
    ASSERT_EQ(ArySplit(gsPageGrid, grid), 1);
    EXPECT_EQ(grid.at(1, 0), "项7");
    EXPECT_EQ(grid.at(2, 0), "项8");
    EXPECT_EQ(grid.at(2, 1), "8");
    EXPECT_EQ(grid.at(2, 3), "通过");
    EXPECT_EQ(grid.at(3, 0), ""); // rows past the last sub-item stay empty
    EXPECT_FALSE(GetShowItemResult(3));

    // A template of one row per page still gives every sub-item its page.
    ASSERT_TRUE(IniVoteItem(30, gtFlowPar.BatchPar.sItemNames, QString(), 1, gtFVYA.ya_flash));
    Count();
    ASSERT_EQ(giPageCount, 8);
    ASSERT_TRUE(GetShowItemResult(8));
    ASSERT_EQ(ArySplit(gsPageGrid, grid), 1);
    EXPECT_EQ(grid.ubound(1), 1);
    EXPECT_EQ(grid.at(1, 0), "项8");
    EXPECT_EQ(grid.at(1, 1), "8");
}

TEST_F(ResultPageTest, MissingPageLineSettingGivesPagesOfOneRow)
{
    VoteOfTen(0, 10, 0);
    EXPECT_EQ(giPageRows, 1);
    ASSERT_EQ(giPageCount, 3);
    Count();
    gbShowPercent = false;
    // Each page shows one option; "未按" ends the last page.
    ASSERT_TRUE(GetShowItemResult(1));
    EXPECT_EQ(Names(), QStringList({"赞成"}));
    EXPECT_EQ(gsPageCounts, "6");
    EXPECT_FALSE(gsPageText.contains(QStringLiteral("未按"))); // the option is not taken for the no-key line
    EXPECT_TRUE(gsPageText.contains(QStringLiteral("赞成人数:6")));
    ASSERT_TRUE(GetShowItemResult(2));
    EXPECT_EQ(Names(), QStringList({"反对"}));
    ASSERT_TRUE(GetShowItemResult(3));
    EXPECT_EQ(Names(), QStringList({"未按"}));
    EXPECT_EQ(gsPageCounts, "1");
    EXPECT_TRUE(gsPageText.contains(QStringLiteral("未按人数:1")));
}

TEST_F(ResultPageTest, OnePageOfAVoteBeforeAndAfterCounting)
{
    VoteOfTen(8, 12, 1);
    ASSERT_EQ(giPageCount, 1);
    gbShowPercent = false;

    // Not yet counted: "0" for every option, the present count for "未按".
    ASSERT_TRUE(GetShowItemResult(1));
    EXPECT_EQ(Names(), QStringList({"赞成", "反对", "弃权", "未按"}));
    EXPECT_EQ(gsPageCounts, "0,0,0,10");
    EXPECT_EQ(gsPageColors, "65280,255,65535,12632256");

    Count();
    ASSERT_TRUE(GetShowItemResult(1));
    EXPECT_EQ(gsPageCounts, "6,3,0,1"); // "未按" moves to the end for the chart
    EXPECT_EQ(gsPageText, QStringLiteral("赞成人数:6\r\n反对人数:3\r\n弃权人数:0\r\n未按人数:1"));
    EXPECT_TRUE(gsPageGrid.isEmpty());
}

TEST_F(ResultPageTest, CountWidthFollowsTheLargerAttendance)
{
    struct Case {
        int16_t expected, present, width;
    };
    for (const Case c : {Case{120, 9, 3}, Case{9, 1000, 4}, Case{0, 0, 1}}) {
        Attendance(c.expected, c.present);
        SetCountWidth();
        EXPECT_EQ(giCountWidth, c.width);
    }
}

} // namespace
