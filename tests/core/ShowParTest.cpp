/*
 * Tests LoadShowPar, which reads the ini at gSysPath.PortrayIni into the global gShowPar and the
 * counters giVoteKeySets, giDiscussKeySets and giAllKeySets. Each test writes that file through
 * the fixture, calls LoadShowPar, then checks the globals. The fixture resets them before and
 * after every test, so values from one test cannot carry into the next. The cases cover a full
 * file, missing, malformed and differently-cased entries, no file at all, and the file the TempApp
 * member sets up.
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vt;

namespace
{

class ShowParTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Static so that the case loop below can call it between cases; it puts gShowPar back to a
    // default-constructed value and zeroes the three counters that LoadShowPar fills.
    static void Reset()
    {
        gShowPar = ShowParType();
        giVoteKeySets = giDiscussKeySets = giAllKeySets = 0;
    }
    void WritePortray(const QByteArray& text)
    {
        QFile f(gSysPath.PortrayIni);
        // Truncate drops earlier content, so a shorter text from a later case leaves no tail of
        // the one before; an ASSERT failing here returns only from this helper and the test goes
        // on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    test::TempApp app;
};

} // namespace

TEST_F(ShowParTest, ReadsVoteEvaluationAndCustomSets)
{
    WritePortray("[vote]\ncount=2\nname1=未按||赞成||反对\ncolor1=1,2,3\nname2=未按||赞成||反对||弃权\n"
                 "color2=1,2,3,4\n[discuss]\nshowresult=1\ncount=3\nname1=未按||满意\nname2=x\nname3=y\n"
                 "color3=9\n[customdiscuss]\ncount=2\ncolor1=7,8\ncolor2=5\n"
                 "[sign]\nname=已到||未到\n[sing]\ncolor=10,20\n[election]\ncolor=1,2,3\n"
                 "[answerselect]\ncolor=4,5\n[keytip]\nshow=1\ncount=2\nkey1=甲\nkey2=乙\n"
                 "[ScanSytleTxt]\nDiscuss=测评\n");
    EXPECT_TRUE(LoadShowPar());
    const ShowParType& p = gShowPar;
    // EvalKeySets holds the discuss sets first and the custom sets after them: 3 discuss plus 2
    // custom makes 5, so indices 3 and 4 are the custom ones.
    EXPECT_EQ(giVoteKeySets, 2);
    ASSERT_EQ(p.VoteKeySets.size(), 2);
    EXPECT_EQ(p.VoteKeySets[1].Name, "未按||赞成||反对||弃权");
    EXPECT_EQ(p.VoteKeySets[1].Color, "1,2,3,4");
    EXPECT_EQ(giDiscussKeySets, 3);
    // giAllKeySets counts vote and discuss sets only (2 + 3 = 5), not custom ones; it equals
    // EvalKeySets.size() here only by chance, as the second case of the next test shows (0 against
    // 2).
    EXPECT_EQ(giAllKeySets, 5);
    ASSERT_EQ(p.EvalKeySets.size(), 5);
    EXPECT_EQ(p.EvalKeySets[2].Name, "y");
    EXPECT_EQ(p.EvalKeySets[2].Color, "9");
    EXPECT_EQ(p.EvalKeySets[1].Color, ""); // a missing key stays empty
    EXPECT_EQ(p.EvalKeySets[3].Name, "");  // custom sets carry colours only
    EXPECT_EQ(p.EvalKeySets[3].Color, "7,8");
    EXPECT_EQ(p.EvalKeySets[4].Color, "5");
    EXPECT_EQ(p.EvalShowResult, 1);
    EXPECT_EQ(p.SignNames, "已到||未到");
    EXPECT_EQ(p.SignColors, "10,20");
    EXPECT_EQ(p.ElectionColors, "1,2,3");
    EXPECT_EQ(p.AnswerColors, "4,5");
    EXPECT_TRUE(p.KeyTipShow);
    // Index 0 holds an empty entry, so that key n sits at index n.
    EXPECT_EQ(p.KeyTips, (QStringList{"", "甲", "乙"}));
    EXPECT_EQ(p.EvalKindName, "测评");
}

TEST_F(ShowParTest, MissingOrOddValues)
{
    struct Case {
        const char* ini;
        int votes, discuss, evalSets;
        const char* kindName;
    };
    // No case has a [keytip] section, so each leaves KeyTipShow false and KeyTips as a single
    // empty entry; a count of 2.5 gives 2 and 1.5 gives 2 under the round-half-to-even rule.
    const Case cases[] = {
        {"", 0, 0, 0, "评议"},                                                // no file content
        {"[customdiscuss]\ncount=2\ncolor1=1\n", 0, 0, 2, "评议"},            // custom sets from index 0
        {"[vote]\ncount=abc\n[discuss]\ncount=0\n", 0, 0, 0, "评议"},         // bad and zero counts
        {"[vote]\ncount=-4\n[ScanSytleTxt]\nDiscuss=\n", 0, 0, 0, "评议"},    // negative count: no sets
        {"[vote]\ncount=2.5\n[discuss]\ncount=1.5\n", 2, 2, 2, "评议"},       // halves go to the even number
        {"[VOTE]\nCOUNT=1\n[scansytletxt]\ndiscuss=考评\n", 1, 0, 0, "考评"}, // names ignore case
    };
    for (const Case& c : cases) {
        Reset();
        WritePortray(c.ini);
        LoadShowPar();
        EXPECT_EQ(giVoteKeySets, c.votes) << c.ini;
        EXPECT_EQ(gShowPar.VoteKeySets.size(), c.votes) << c.ini;
        EXPECT_EQ(giDiscussKeySets, c.discuss) << c.ini;
        EXPECT_EQ(giAllKeySets, c.votes + c.discuss) << c.ini;
        EXPECT_EQ(gShowPar.EvalKeySets.size(), c.evalSets) << c.ini;
        EXPECT_EQ(gShowPar.EvalKindName, QString::fromUtf8(c.kindName)) << c.ini;
        EXPECT_FALSE(gShowPar.KeyTipShow);
        EXPECT_EQ(gShowPar.KeyTips, QStringList{""});
    }
    Reset();
    // With the file gone, LoadShowPar still leaves the defaults and shows no message box.
    QFile::remove(gSysPath.PortrayIni);
    test::Boxes().clear();
    LoadShowPar();
    EXPECT_EQ(giAllKeySets, 0);
    EXPECT_EQ(gShowPar.EvalKindName, "评议");
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(ShowParTest, ShippedFileHasTwoAndThreeKeyVotesAndEvaluationSets)
{
    // No WritePortray here: it reads whatever the TempApp member leaves at gSysPath.PortrayIni.
    LoadShowPar();
    ASSERT_GE(giVoteKeySets, 2);
    ASSERT_GE(giDiscussKeySets, 1);
    QStringList names, colors;
    // SplitEsc returns the upper index, so options is the count of choices after the leading
    // entry: names "未按||赞成||反对" split into 3 elements and return 2; colours are split as a plain
    // comma list.
    const auto check = [&](const KeySetType& set, int options) {
        ASSERT_EQ(SplitEsc(names, set.Name, '|'), options);
        ASSERT_EQ(SplitEsc(colors, set.Color, ',', true), options) << set.Color.toStdString();
        EXPECT_EQ(names[0], "未按");
    };
    check(gShowPar.VoteKeySets[0], 2);
    EXPECT_EQ(names.mid(1), (QStringList{"赞成", "反对"}));
    check(gShowPar.VoteKeySets[1], 3);
    EXPECT_EQ(names.mid(1), (QStringList{"赞成", "反对", "弃权"}));
    check(gShowPar.EvalKeySets[0], 3);
    EXPECT_EQ(names.mid(1), (QStringList{"满意", "基本满意", "不满意"}));
    // A return of 1 means two sign names and two sign colours.
    EXPECT_EQ(SplitEsc(names, gShowPar.SignNames, '|'), 1);
    EXPECT_EQ(SplitEsc(colors, gShowPar.SignColors, ','), 1);
    EXPECT_GT(SplitEsc(colors, gShowPar.ElectionColors, ','), 4);
    EXPECT_GT(SplitEsc(colors, gShowPar.AnswerColors, ','), 2);
    EXPECT_EQ(gShowPar.EvalKindName, "评议");
}
