// Counting and pass judgement of every item type, live from the keypads'
// answers and again from the stored tallies.
#include "CountingFixture.h"

#include <cmath>

using namespace vt;
using vt::test::Par;

namespace {

// Adds nothing to the fixture, so each test starts from the globals that SetUp resets and leaves
// them to TearDown.
class CountingTest : public test::CountingFixture {};

// Fills fields 1 to 6 of the nine-field vote layout in argument order, with field 0 and field 7
// fixed at "0" and an empty last field; in the cases below, mode 1 judges with ">=" and mode 0
// with ">", and rate type 1 uses the count in place of the rate.
QString VotePar(int showPass, int mode, int rateType, const char* rate, int count, int voteBase)
{
    return test::Par({"0", QString::number(showPass), QString::number(mode), QString::number(rateType),
                      QString::fromLatin1(rate), QString::number(count), QString::number(voteBase), "0", ""});
}

// JudgePass returns 2 for passed and 3 for not passed; each rule lists the rate type, rate, pass
// count and mode.
TEST(PassRuleTest, ThresholdsAtTheEdge)
{
    struct Case {
        const char* name;
        double inFavour;
        double base;
        PassRule rule;
        int16_t state;
    };
    // 6 of 9 must compare equal to 66.67 for the ">=" case to pass and the ">" case to fail, so
    // the share is rounded before the comparison rather than kept as 66.666…; a base of 0 gives a
    // share of 0%, even with 3 in favour.
    const Case cases[] = {
        {"exactly half, '>'", 5, 10, {0, 50.0f, 0, 0}, 3},
        {"exactly half, '>='", 5, 10, {0, 50.0f, 0, 1}, 2},
        {"one over half, '>'", 6, 10, {0, 50.0f, 0, 0}, 2},
        {"two thirds of 9 is 6, '>='", 6, 9, {0, 66.67f, 0, 1}, 2},
        {"two thirds of 9 is 6, '>'", 6, 9, {0, 66.67f, 0, 0}, 3},
        {"5 of 9 falls short of two thirds", 5, 9, {0, 66.67f, 0, 1}, 3},
        {"pass count reached, '>'", 10, 30, {1, 0, 10, 0}, 3},
        {"pass count reached, '>='", 10, 30, {1, 0, 10, 1}, 2},
        {"pass count passed, '>'", 11, 30, {1, 0, 10, 0}, 2},
        {"nobody present: 0% meets a rate of 0 with '>='", 0, 0, {0, 0.0f, 0, 1}, 2},
        {"nobody present: 0% is not above 0", 0, 0, {0, 0.0f, 0, 0}, 3},
        {"all in favour of a base of 0 still reads 0%", 3, 0, {0, 50.0f, 0, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgePass(c.inFavour, c.base, c.rule), c.state);
    }
    // The same first two arguments pass with mode 1 and fail with mode 0.
    EXPECT_EQ(GetVotePass(1, 1, 1), 2);
    EXPECT_EQ(GetVotePass(1, 1, 0), 3);
    EXPECT_EQ(GetVotePass(1, 1, 7), 3); // any mode but 1 compares with ">"
}

TEST(PassRuleTest, BasesByVoteBase)
{
    // Pass tests: 1 the expected attendance; 0 and 2 (by share) the present count.
    EXPECT_EQ(PassBase(0, 50, 40), 40);
    EXPECT_EQ(PassBase(1, 50, 40), 50);
    EXPECT_EQ(PassBase(2, 50, 40), 40);
    // Percentages of the result texts: 0 signed in, 1 expected, 2 the sum of all counts.
    EXPECT_EQ(PercentBase(0, 38, 50, 45), 38);
    EXPECT_EQ(PercentBase(1, 38, 50, 45), 50);
    EXPECT_EQ(PercentBase(2, 38, 50, 45), 45);
    // Vote base 3 has no percentage base and yields 0.
    EXPECT_EQ(PercentBase(3, 38, 50, 45), 0);
}

TEST(PassRuleTest, EvaluationLevels)
{
    struct Case {
        double c1, c2, base;
        int16_t level;
    };
    // The level is 1 when c1 reaches half the base, 2 when c1 plus c2 does, and 3 otherwise: 5 of
    // 10 gives 1, 3+2 of 10 gives 2, 3+1 of 10 gives 3, and with a base of 0 the half is 0, so 0
    // already reaches it.
    const Case cases[] = {
        {5, 0, 10, 1},               // 满意票>=X
        {3, 2, 10, 2},               // 满意票+基本满意票>=X
        {3, 1, 10, 3},               // 满意票+基本满意票<X
        {4, 0, 9, 3},                // X is 4.5, not 4
        {5, 0, 9, 1},  {0, 0, 0, 1}, // nobody to satisfy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << "," << c.c2 << " of " << c.base);
        EXPECT_EQ(JudgeEvalLevel(c.c1, c.c2, c.base), c.level);
    }
}

// With base 1, 10 in favour are 50% of the 20 expected and fail with ">", although they are all 10
// present; with base 2, 6 of the 10 present are 60% and pass.
TEST_F(CountingTest, VotesAreJudgedByTheirRule)
{
    struct Case {
        const char* name;
        QString par;
        int16_t expected;
        int16_t present;
        QString answers;
        int16_t state;
        const char* line;
    };
    const Case cases[] = {
        {"half by percentage is not above half", VotePar(1, 0, 0, "50", 0, 0), 20, 10, Votes(5, 5, 0), 3,
         "表决结果:未通过"},
        {"half by percentage meets '>='", VotePar(1, 1, 0, "50", 0, 0), 20, 10, Votes(5, 5, 0), 2,
         "表决结果:通过"},
        {"two thirds of 9 present", VotePar(1, 1, 0, "66.67", 0, 0), 9, 9, Votes(6, 3, 0), 2,
         "表决结果:通过"},
        {"two thirds of 9 present, '>'", VotePar(1, 0, 0, "66.67", 0, 0), 9, 9, Votes(6, 3, 0), 3,
         "表决结果:未通过"},
        {"pass count 10 with 10 votes, '>'", VotePar(1, 0, 1, "0", 10, 0), 30, 30, Votes(10, 0, 20), 3,
         "表决结果:未通过"},
        {"pass count 10 with 10 votes, '>='", VotePar(1, 1, 1, "0", 10, 0), 30, 30, Votes(10, 0, 20), 2,
         "表决结果:通过"},
        {"base 1 measures against the expected attendance", VotePar(1, 0, 0, "50", 0, 1), 20, 10,
         Votes(10, 0, 0), 3, "表决结果:未通过"},
        {"base 2 (by share) counts like the present count", VotePar(1, 0, 0, "50", 0, 2), 20, 10,
         Votes(6, 4, 0), 2, "表决结果:通过"},
        {"nobody present passes a rate of 0 with '>='", VotePar(1, 1, 0, "0", 0, 0), 20, 0, QString(), 2,
         "表决结果:通过"},
        {"a hidden pass state is judged all the same", VotePar(0, 0, 0, "50", 0, 0), 10, 10, Votes(9, 1, 0),
         2, ""},
    };
    // The cases share the fixture's globals, so each one sets the attendance, rebuilds the keypad
    // table and parses its own parameters before counting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attendance(c.expected, c.present);
        Answers(c.answers);
        Prepare(0, 0, c.par);
        const auto [state, text, tallies] = Stat(true);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(gtFlowPar.VotePar.sResultLine, QString::fromUtf8(c.line));
        // The result line is always the last line of the text, after a "\r", even when it is
        // empty.
        EXPECT_TRUE(text.endsWith(QLatin1Char('\r') + QString::fromUtf8(c.line)));
    }
}

// The percentages are of the 45 present: 30/45 is 66.67%, 10/45 is 22.22% and 5/45 is 11.11%,
// while a count of 0 shows as "0%" with no decimals.
TEST_F(CountingTest, CountTableOfAVoteWithTheNoKeyRow)
{
    // Key set 1: 未按, 赞成, 反对, 弃权; counts 5, 30, 10 and 0 of 45 signed-in keypads.
    Attendance(50, 45);
    Answers(Votes(30, 10, 5));
    Prepare(0, 1, VotePar(1, 0, 0, "50", 0, 0));
    gVoteResult.iPresent = 45;
    gVoteResult.iNoPress = 5;
    ASSERT_TRUE(gbShowPercent); // the shipped vote template shows percentages
    const auto [state, text, tallies] = Stat(true);

    // The no-answer row comes first in the tallies, then 赞成, 反对 and 弃权.
    EXPECT_EQ(tallies, "5/30/10/0");
    EXPECT_EQ(text, QStringLiteral("应到人数:50\r实到人数:45\r\r"
                                   "赞成人数:30(66.67%)\r反对人数:10(22.22%)\r弃权人数:0(0%)\r"
                                   "未按人数:5(11.11%)\r表决结果:通过"));
    EXPECT_EQ(state, 2);
    // Row 0 of the option table is the no-answer row.
    EXPECT_EQ(Counts(), QStringList({"5", "30", "10", "0"}));
    EXPECT_EQ(gtVoteItem[1].sPercent, "66.67%");
    // The counted answers go back to the keypad table for saving.
    EXPECT_EQ(gtKey[1].sKeyValue, "|1");
}

// 4 of the 10 present is 40.00% whether 2 or 0 keypads signed in, so the sign-in count never
// becomes the base.
TEST_F(CountingTest, PercentagesOfThePresentCountAddUpWhateverTheSignIn)
{
    // A meeting that votes without signing in: all ten are present, while
    // only some keypads (or none) went through sign-in. Every percentage is
    // of the present count the text shows, live and from the stored tallies.
    struct Case {
        int signedIn;
        bool live;
    };
    for (const Case c : {Case{2, true}, Case{0, true}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(testing::Message() << c.signedIn << " signed in, live " << c.live);
        Attendance(10, 10);
        Answers(Votes(4, 1, 5));
        for (int i = 1; i <= 10; ++i)
            gtKey[i].bytState = i <= c.signedIn ? ksSigned : ksNone;
        // In the stored form, the fields after the empty time are 10 expected, 10 present, 5
        // pressed and 5 not pressed, then the tallies 5/4/1/0; the live runs clear the field so
        // that the answers are counted.
        gtFVYA.ya_result = c.live ? QString() : Par({"", "10", "10", "5", "5", "5/4/1/0", "", ""});
        Prepare(0, 1, VotePar(1, 0, 0, "50", 0, 0));
        gVoteResult.iPresent = 10;
        gVoteResult.iNoPress = 5;
        ASSERT_TRUE(gbShowPercent);
        const auto [state, text, tallies] = Stat(c.live);
        EXPECT_EQ(tallies, "5/4/1/0");
        EXPECT_EQ(gtVoteItem[1].sPercent, "40.00%");
        // Only the live run writes the result text, so only that run checks it.
        if (c.live)
            EXPECT_EQ(text, QStringLiteral("应到人数:10\r实到人数:10\r\r"
                                           "赞成人数:4(40.00%)\r反对人数:1(10.00%)\r弃权人数:0(0%)\r"
                                           "未按人数:5(50.00%)\r表决结果:未通过"));
    }
}

// With no-answer set to 反对, the 2 silent keypads join the one 反对, giving 0/1/3; 1 of 4 is 25%,
// which fails 50%, and the text then has no 未按 line.
TEST_F(CountingTest, NoKeyOptionTakesTheNoAnswerLineAway)
{
    Attendance(4, 4);
    Answers(Votes(1, 1, 2));
    gtFVYA.ya_nokey = 2; // keypads without an answer count as "反对"
    Prepare(0, 0, VotePar(1, 0, 0, "50", 0, 0));
    gbShowPercent = false;
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(tallies, "0/1/3");
    EXPECT_EQ(text, QStringLiteral("应到人数:4\r实到人数:4\r\r赞成人数:1\r反对人数:3\r表决结果:未通过"));
}

// State 1 is also the 满意 level, so an item that is not judged shows only through its empty result
// line.
TEST_F(CountingTest, EvaluationLevels)
{
    struct Case {
        const char* name;
        QString answers; // 1 满意, 2 基本满意, 3 不满意
        int16_t keySet;
        int showResult;
        int16_t state;
        const char* line;
    };
    const Case cases[] = {
        {"5 satisfied of 10", "1111133300", 0, 1, 1, "评议结果:满意"},
        {"3 satisfied and 2 basically", "1112233300", 0, 1, 2, "评议结果:基本满意"},
        {"3 satisfied and 1 basically", "1112333300", 0, 1, 3, "评议结果:不满意"},
        {"a key set other than the first is not judged", "1111111111", 1, 1, 1, ""},
        {"a hidden result is not judged", "1111111111", 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attendance(40, 10); // base 0: the 10 signed-in keypads, not the 40 expected
        Answers(c.answers);
        // Three evaluation fields; field 1 is the flag that shows the result.
        Prepare(1, c.keySet, Par({"0", QString::number(c.showResult), "1"}));
        const auto [state, text, tallies] = Stat(true);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(gtFlowPar.EvalPar.sResultLine, QString::fromUtf8(c.line));
    }
}

// Column 1 holds one 0/1 mark per candidate: "101", "110" and "001" add up to 甲 2, 乙 1 and 丙 2,
// which gives 2/1/2; an election keeps state 1 and writes no result line.
TEST_F(CountingTest, ElectionsAreCountedNotJudged)
{
    Attendance(3, 3);
    Keypads(3, 3);
    gsValidKey.at(1, 1) = "101";
    gsValidKey.at(2, 1) = "110";
    gsValidKey.at(3, 1) = "001";
    // Three candidates, two to elect.
    Prepare(2, 0, Par({"", "0", "3", "2", "0", "0", "1"}), Par({"2", "甲//乙//丙", "1//1//1", "0", "0"}));
    gbShowPercent = false;
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(tallies, "2/1/2");
    EXPECT_EQ(text, QStringLiteral("应到人数:3\r实到人数:3\r\r甲:2\r乙:1\r丙:2\r\r未按人数:3\r"));
}

// Each sub-item reads its own answer column: in column 1, keypads 1–2 are silent, 3–32 answer 1
// and 33–45 answer 2, so its element is 2<30<13; in column 2, all 45 answer 2, which gives 0<0<45.
TEST_F(CountingTest, BatchSubItemsAreJudgedOneByOne)
{
    struct Case {
        const char* name;
        int showPass;
        bool scanning;
        QString first; // element of the first sub-item
    };
    // While the scan runs, the pass field stays in the element but is empty; when the pass is
    // hidden, the field is dropped.
    const Case cases[] = {
        {"pass result shown", 1, false, "2<30<13<通过"},
        {"pass result shown while the scan runs", 1, true, "2<30<13<"},
        {"pass result hidden", 0, false, "2<30<13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attendance(50, 45);
        Keypads(45, 2);
        for (int i = 1; i <= 45; ++i) {
            gsValidKey.at(i, 1) = i <= 2 ? QString() : (i <= 32 ? "1" : "2");
            gsValidKey.at(i, 2) = "2";
        }
        Prepare(30, 0,
                Par({"第一项//第二项", QString::number(c.showPass), "0", "0", "50", "0", "0", "0", "0"}),
                Par({"0", "1", "一//二", "1//1", "0", "0"}));
        gbKeyScanning = c.scanning;
        const auto [state, text, tallies] = Stat(true);
        EXPECT_EQ(state, 1); // the batch vote itself stays "voted"
        const QStringList parts = tallies.split(QLatin1Char('/'));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], c.first);
        // Sub-item rows start at 0 here, so row 0 carries the first sub-item's element.
        EXPECT_EQ(gtVoteItem[0].sCount, c.first);
        if (c.showPass == 1 && !c.scanning) {
            EXPECT_EQ(parts[1], "0<0<45<未通过");
            EXPECT_EQ(text, QStringLiteral("应到人数:50\r实到人数:45\r\r一\r赞成:30\r反对:13\r通过\r\r"
                                           "二\r赞成:0\r反对:45\r未通过\r\r未按人数:45\r"));
        }
    }
}

// 10 in favour of 10 present would pass, but during a scan the item stays at 1 and the text ends
// where the result line would follow.
TEST_F(CountingTest, WhileTheScanRunsAVoteIsNotJudged)
{
    Attendance(10, 10);
    Answers(Votes(10, 0, 0));
    Prepare(0, 0, VotePar(1, 0, 0, "50", 0, 0));
    gbKeyScanning = true;
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(gtFlowPar.VotePar.sResultLine.isEmpty());
    EXPECT_TRUE(text.endsWith(QLatin1Char('\r')));
}

// The stored tallies give 6 of the 10 present in favour, which is 60% and passes.
TEST_F(CountingTest, StoredTalliesAreCountedAgain)
{
    Attendance(10, 10);
    Keypads(10, 1); // nobody answered live
    gtFVYA.ya_result = Par({"", "10", "10", "10", "0", "0/6/4", "old text", ""});
    Prepare(0, 0, VotePar(1, 0, 0, "50", 0, 0));
    int16_t state = 0;
    QString text = QStringLiteral("kept");
    QString tallies;
    StatVoteResult(false, state, text, tallies);
    EXPECT_EQ(Counts(), QStringList({"0", "6", "4"}));
    EXPECT_EQ(tallies, "0/6/4");
    EXPECT_EQ(state, 2); // judged, not raised, and no result text
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(gtFlowPar.VotePar.sResultLine, QStringLiteral("表决结果:通过"));

    // Tallies that do not fit the option table leave every count empty.
    gtFVYA.ya_result = Par({"", "10", "10", "10", "0", "6/4", "", ""});
    Prepare(0, 0, VotePar(1, 0, 0, "50", 0, 0));
    // The state is passed by reference, so it goes back to 0 to match the first call.
    state = 0;
    StatVoteResult(false, state, text, tallies);
    EXPECT_EQ(Counts(), QStringList({"", "", ""}));
    // Three empty counts joined with "/" give "//".
    EXPECT_EQ(tallies, "//");
}

TEST_F(CountingTest, NothingIsCountedWithoutParsedParameters)
{
    Attendance(10, 10);
    Answers(Votes(10, 0, 0));
    // The option table is already built, so the empty counts come from clearing the parsed flag
    // alone.
    Prepare(0, 0, VotePar(1, 0, 0, "50", 0, 0));
    gbFlowParOK = false;
    int16_t state = 0;
    QString text = "t", tallies = "k";
    StatVoteResult(true, state, text, tallies);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(text, "t");
    EXPECT_EQ(tallies, "k");
    EXPECT_EQ(Counts(), QStringList({"", "", ""}));
}

// Column 0 holds a write-in name and columns 1–2 hold marks for 甲 and 乙: 甲 is marked by keypads 1
// and 3, 乙 by 2 and 3, 张三 is written by 1 and 2 and 李四 by 3, which gives the counts 2, 2, 2 and 1.
TEST_F(CountingTest, ListElectionCountsWriteInNames)
{
    Attendance(3, 3);
    Keypads(3, 2);
    const char* answers[][3] = {{"张三", "1", "0"}, {"张三", "0", "1"}, {"李四", "1", "1"}};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 0; j < 3; ++j)
            gsValidKey.at(i, j) = QString::fromUtf8(answers[i - 1][j]);
        gtKey[i].bPressed = true;
    }
    // After the scan the live console rebuilds the table with the write-in names.
    gtFVYA.ya_result = Par({"", "3", "3", "3", "0", "", "", "张三,李四"});
    Prepare(34, 0, Par({"", "0", "2", "1", "0", "1", "1"}), Par({"1", "甲//乙", "1//1", "0", "0"}));
    // 甲, 乙 and the two write-in names fill rows 0 to 3.
    ASSERT_EQ(giVoteItemCount, 3);
    EXPECT_EQ(gScanType, skListElection);
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(tallies, "2/2/2/1");
}

} // namespace
