// The option table, the show parameters of a template and the keypad models.
#include "CountingFixture.h"

#include "data/mdlFlowEdit.h"

using namespace vt;
using vt::test::Par;

namespace {

// Codes and Colors read rows 0 to giVoteItemCount inclusive, so a count of -1 gives empty lists.
class VoteItemTest : public test::CountingFixture {
protected:
    static std::vector<int> Codes()
    {
        std::vector<int> out;
        for (int i = 0; i <= giVoteItemCount; ++i)
            out.push_back(gtVoteItem[i].iCode);
        return out;
    }
    static QStringList Colors()
    {
        QStringList out;
        for (int i = 0; i <= giVoteItemCount; ++i)
            out << gtVoteItem[i].sColor;
        return out;
    }
};

// Each model sets the offered item types, the key line width and the batch limit; model 1 alone
// widens the line to 8, and model 5 alone lowers the batch to 80.
TEST(KeypadModelTest, ModelsSetTypesLineWidthAndBatchLimit)
{
    struct Case {
        int32_t model;
        std::vector<int32_t> types;
        int16_t width;
        int16_t batch;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 30}, 7, 200},
        {1, {0, 1, 2}, 8, 200},
        {2, {0, 1, 2}, 7, 200},
        {3, {0, 1, 2}, 7, 200},
        {4, {0, 1, 2, 30}, 7, 200},
        {5, {0, 1, 2, 30}, 7, 80},
        {6, {0, 1}, 7, 200},
        // An unknown model keeps the offered types of the last one.
        {9, {0, 1}, 7, 200},
    };
    // gSysPar is saved first; model 0 is applied again before restoring it, so the other globals
    // it sets are back at their model-0 values too.
    const SysParType saved = gSysPar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SetKeyboardType(c.model);
        EXPECT_EQ(gSysPar.keyboardtype, c.model);
        EXPECT_EQ(gAvailStyle, c.types);
        EXPECT_EQ(giKeyLineWidth, c.width);
        EXPECT_EQ(giMaxBatchItems, c.batch);
    }
    SetKeyboardType(0);
    gSysPar = saved;
}

TEST_F(VoteItemTest, ElectionRows)
{
    struct Case {
        const char* name;
        QString flash;
        QString writeIns;
        bool built;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"a disabled candidate is left out", Par({"1", "A//B//C", "1//0//1", "0", "0"}), "", true, {1, 3}},
        {"write-in names follow, coded by their row",
         Par({"1", "A//B", "1//1", "0", "0"}),
         "X,Y,X",
         true,
         {1, 2, 2, 3}},
        {"candidates and flags of different lengths", Par({"1", "A//B//C", "1//1", "0", "0"}), "", false, {}},
        {"too few fields", Par({"1", "A//B"}), "", false, {}},
        {"nobody enabled", Par({"1", "A//B", "0//0", "0", "0"}), "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gVoteResult.sOtherName = c.writeIns;
        EXPECT_EQ(IniVoteItem(34, QString(), "1//2//3", 5, c.flash), c.built);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(gtVoteItemSort.size(), c.codes.size());
        if (c.built) {
            // With 5 rows per page the count rounds up: 4 rows give (4 + 4) / 5 = 1 page.
            EXPECT_EQ(giPageCount, (static_cast<int>(c.codes.size()) + 4) / 5);
        }
    }
    gVoteResult.sOtherName = QStringLiteral("X,Y");
    ASSERT_TRUE(IniVoteItem(34, QString(), QString(), 5, Par({"1", "A//B", "1//1", "0", "0"})));
    EXPECT_EQ(gtVoteItem[2].sName, "X");
    EXPECT_EQ(gtVoteItem[3].sName, "Y");
    EXPECT_EQ(GetVoteItemIndex(3), 3);
    // X and B share code 2, and the lookup returns the first row holding it.
    EXPECT_EQ(GetVoteItemIndex(2), 1); // the first row with that code
    EXPECT_EQ(GetVoteItemIndex(9), -1);
}

TEST_F(VoteItemTest, ElectionColoursFollowThePlaceOnThePage)
{
    QStringList names, flags, colors;
    for (int i = 1; i <= 12; ++i) {
        names << QString::number(i);
        flags << "1";
    }
    for (int i = 1; i <= 5; ++i)
        colors << QString::number(i * 100);
    // Twelve enabled candidates over five colours cycle through them by place, and ceil(12 / 5)
    // gives 3 pages.
    ASSERT_TRUE(IniVoteItem(
        2, QString(), JoinEsc(colors, QLatin1Char('/')), 5,
        Par({"1", JoinEsc(names, QLatin1Char('/')), JoinEsc(flags, QLatin1Char('/')), "0", "0"})));
    EXPECT_EQ(Colors(), QStringList({"100", "200", "300", "400", "500", "100", "200", "300", "400", "500",
                                     "100", "200"}));
    EXPECT_EQ(giPageCount, 3);

    // The colour follows the candidate's place in the stored list.
    ASSERT_TRUE(IniVoteItem(2, QString(), JoinEsc(colors, QLatin1Char('/')), 5,
                            Par({"1", "a//b//c//d//e", "1//0//1//1//1", "0", "0"})));
    // With b disabled, c to e keep the colours of their places in the stored list (300 to 500),
    // not of their rows.
    EXPECT_EQ(Colors(), QStringList({"100", "300", "400", "500"}));
}

TEST_F(VoteItemTest, OptionAndSubItemRows)
{
    // Three names, two colours: the third row has none.
    ASSERT_TRUE(IniVoteItem(0, "未按//赞成//反对", "1//2", 3, QString()));
    EXPECT_EQ(Codes(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Colors(), QStringList({"1", "2", ""}));
    EXPECT_TRUE(gtVoteItemSort.empty());
    // Without option names the build fails and giVoteItemCount is left at -1.
    EXPECT_FALSE(IniVoteItem(0, QString(), "1//2", 3, QString()));
    EXPECT_EQ(giVoteItemCount, -1);

    // Four sub-items, the second disabled.
    ASSERT_TRUE(IniVoteItem(30, "第一//第二//第三//第四", QString(), 2,
                            Par({"7", "2", "a//b//c//d", "1//0//1//1", "0", "0"})));
    EXPECT_EQ(Codes(), std::vector<int>({1, 3, 4}));
    EXPECT_EQ(gtVoteItem[1].sName, "c");
    EXPECT_EQ(gtVoteItem[1].sSubName, "第三");
    EXPECT_EQ(gtVoteItem[1].sMode, "2");
    EXPECT_EQ(giScanPar, 7);
    // Three rows at 2 per page round up to 2 pages; the call below, given too few flow fields, is
    // refused.
    EXPECT_EQ(giPageCount, 2);
    EXPECT_FALSE(IniVoteItem(30, QString(), QString(), 2, Par({"0", "1", "a//b", "1"})));
}

// The option table numbers its rows and codes in 16 bits: a list of options,
// candidates or sub-items longer than that builds no table (rather than rows
// coded round past 32767), and a batch item naming more sub-items than that
// cannot be read. As many as the table holds are taken whole.
TEST_F(VoteItemTest, ListsLongerThanTheTableNumbersBuildNoRows)
{
    // list builds n '//'-joined entries, either the numbers 1 to n or the given text n times;
    // 32768 is one more than the 16-bit maximum 32767.
    const auto list = [](int n, const char* each) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << (each ? QString::fromUtf8(each) : QString::number(i));
        return l.join(QStringLiteral("//"));
    };
    const QString tooMany = list(32768, nullptr), allOn = list(32768, "1");
    EXPECT_FALSE(IniVoteItem(0, tooMany, QString(), 3, QString()));
    EXPECT_EQ(giVoteItemCount, -1);
    EXPECT_FALSE(IniVoteItem(2, QString(), QString(), 5, Par({"1", tooMany, allOn, "0", "0"})));
    EXPECT_EQ(giVoteItemCount, -1);
    EXPECT_FALSE(IniVoteItem(30, QString(), QString(), 2, Par({"0", "1", tooMany, allOn, "0", "0"})));
    EXPECT_EQ(giVoteItemCount, -1);

    test::Boxes().clear();
    // A flow text naming 32768 sub-items cannot be read and raises one box, titled with the
    // reading function's name.
    EXPECT_FALSE(GetDBFlowPar(30, tooMany + "||1||0||0||50||0||1||0||0"));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlDbPrivate_GetDBFlowPar");

    // At exactly 32767 options the table is built whole: the last row is index 32766 with code
    // 32767.
    ASSERT_TRUE(IniVoteItem(0, list(32767, nullptr), QString(), 3, QString()));
    EXPECT_EQ(giVoteItemCount, 32766);
    EXPECT_EQ(gtVoteItem.back().iCode, 32767);
    EXPECT_EQ(GetVoteItemIndex(32767), 32766);
}

TEST_F(VoteItemTest, ShowParametersOfATemplate)
{
    // The trailing "||" makes ten fields for a vote; the seventh field sets giResultStyle to 3.
    EXPECT_TRUE(LetShowPar(0, "1||1||1||1||1||1||3||0||0||"));
    EXPECT_TRUE(gbTimeTip);
    EXPECT_TRUE(gbShowPercent);
    EXPECT_EQ(giResultStyle, 3);

    // Nine fields for a vote leave the previous show state.
    EXPECT_FALSE(LetShowPar(0, "0||0||0||0||0||0||2||0||0"));
    EXPECT_TRUE(gbShowPercent);
    EXPECT_EQ(giResultStyle, 3);
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // For type 30 an eleventh field, 4 here, sets giPageItems, and the seventh again sets the
    // result style, now 90.
    EXPECT_TRUE(LetShowPar(30, "1||0||1||0||1||1||90||0||8388608||||4"));
    EXPECT_EQ(giPageItems, 4);
    EXPECT_FALSE(gbShowPercent);
    EXPECT_EQ(giResultStyle, 90);

    // An election template without its rows per page is reported.
    EXPECT_FALSE(LetShowPar(2, "1||0||1||0||1||1||3||0||8388608||"));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "frmVote_LetShowPar");

    // Type 99 ignores its text, accepts it, and resets the result style, percentage display and
    // time tip.
    EXPECT_TRUE(LetShowPar(99, "whatever"));
    EXPECT_EQ(giResultStyle, 0);
    EXPECT_FALSE(gbShowPercent);
    EXPECT_FALSE(gbTimeTip);
}

TEST_F(VoteItemTest, PreparingTheCurrentItem)
{
    // Prepare with type 0 and key set 1 must set the scan kind, the key mode, the key set's option
    // names, and the result-line and action texts for an item in state 2.
    gtMeetInfo.hy_manproper = 20;
    gtMeetInfo.iPresentCount = 18;
    gSysPar.resultpageline = 10;
    gtFVYA.ya_state = 2;
    gtFVYA.ya_result = Par({"", "20", "18", "15", "3", "0/10/5", "", ""});
    Prepare(0, 1, Par({"1", "1", "0", "0", "50", "0", "1", "0", ""}));
    EXPECT_EQ(gScanType, skVote);
    EXPECT_EQ(giScanPar, 1); // the key mode
    EXPECT_EQ(gVoteResult.iVoteBase, 1);
    EXPECT_EQ(gVoteResult.iNoPress, 3);
    EXPECT_EQ(gtFlowPar.VotePar.iKeySet, 1);
    EXPECT_EQ(gtFlowPar.VotePar.sItemNames, "未按//赞成//反对//弃权");
    EXPECT_EQ(gtFlowPar.VotePar.sResultLine, "表决结果:通过");
    EXPECT_EQ(giVoteItemCount, 3);
    EXPECT_EQ(gsActionName, "表决");
    EXPECT_EQ(gsActionState, "表决结束");
    EXPECT_EQ(giResultStyle, 1); // from the shipped template

    // The same globals are reused, so only the state is changed before preparing an evaluation
    // item.
    gtFVYA.ya_state = 0;
    Prepare(1, 0, Par({"0", "1", "1"}));
    EXPECT_EQ(gScanType, skEvaluation);
    EXPECT_EQ(giScanPar, 0);
    EXPECT_EQ(gtFlowPar.EvalPar.sResultLine, "评议结果:未表决");
    EXPECT_EQ(gsActionState, "准备评议");

    // For an election the scan parameter is the number to elect, and the first row takes the first
    // of the comma-separated election colours.
    Prepare(2, 0, Par({"", "0", "2", "1", "0", "0", "1"}), Par({"1", "A//B", "1//1", "0", "0"}));
    EXPECT_EQ(gScanType, skElection);
    EXPECT_EQ(giScanPar, 1); // the number to elect
    EXPECT_EQ(giPageRows, 6);
    EXPECT_EQ(gtVoteItem[0].sColor, gShowPar.ElectionColors.section(QLatin1Char(','), 0, 0));

    // A type without an option table keeps the scan kind.
    gtFVYA.ya_style = 6;
    IniCurFlowItem();
    EXPECT_EQ(giVoteItemCount, -1);
    EXPECT_EQ(gScanType, skElection);
    EXPECT_EQ(gsActionName, "答题");
}

} // namespace
