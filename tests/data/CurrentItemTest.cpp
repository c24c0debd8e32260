// The current agenda item: packed parameters by item type, stored results,
// the countdown, and the item rows in the meeting file.
#include "DataFixture.h"
#include "common/TestSupport.h"
#include "core/GeneralHelpers.h"
#include "core/mdlString.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"

#include <gtest/gtest.h>

using namespace vt;

namespace
{

class FlowParTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app_ = std::make_unique<test::TempApp>();
        test::Boxes().clear();
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gVoteResult = VoteResultType();
        gtMeetInfo.hy_manproper = 40;
        gtMeetInfo.iPresentCount = 37;
    }
    void TearDown() override
    {
        gtFVYA = YaType();
        gtFlowPar = FlowParType();
        gVoteResult = VoteResultType();
        gtMeetInfo = {};
        gbFirstPress = false;
        app_.reset();
    }
    std::unique_ptr<test::TempApp> app_;
};

// Every field of the dialogs' layouts reads back into its place and writes
// back to the same text, "|" and "/" inside texts included.
TEST_F(FlowParTest, ParametersRoundTripForEachDialogType)
{
    struct Case {
        int16_t style;
        QStringList fields;
    };
    const Case cases[] = {
        {0, {"1", "2", "1", "0", "66.5", "25", "1", "1", "赞成|反对"}},
        {0, {"0", "0", "0", "1", "50", "100", "0", "0", ""}},
        {1, {"1", "1", "1"}},
        {34, {"", "1", "12", "5", "1", "1", "1"}},
        {30,
         {JoinEsc(QStringList{"预算/决算", "人事|任免", "章程"}, '/'), "1", "1", "0", "66.67", "30", "2", "1",
          "1"}},
    };
    for (const Case& c : cases) {
        const QString text = JoinEsc(c.fields, '|');
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(GetDBFlowPar(c.style, text));
        EXPECT_EQ(JoinFlowPar(c.style), text);
    }
    // The last parse of each family is what the records hold.
    const VoteParType& v = gtFlowPar.VotePar;
    EXPECT_EQ(v.iRateType, 1);
    EXPECT_EQ(v.lPassCount, 100);
    EXPECT_EQ(v.sKeyTitle, "");
    const BatchParType& b = gtFlowPar.BatchPar;
    EXPECT_EQ(b.iItemCount, 3);
    EXPECT_FLOAT_EQ(b.sngPassRate, 66.67f);
    EXPECT_EQ(b.iVoteBase, 2);
    QStringList names;
    SplitEsc(names, b.sItemNames, '/');
    EXPECT_EQ(names, QStringList({"预算/决算", "人事|任免", "章程"}));
    const ElectParType& e = gtFlowPar.ElectPar;
    EXPECT_EQ(e.iSortMode, 1);
    EXPECT_EQ(e.iCandidates, 12);
    EXPECT_EQ(e.iToElect, 5);
    EXPECT_EQ(e.iOtherName, 1);
    EXPECT_EQ(e.iAddItemNo, 0);
    EXPECT_EQ(gtFlowPar.EvalPar.iCountRule, 1);
}

TEST_F(FlowParTest, FieldCountsEachTypeAccepts)
{
    // Vote with 7 fields: no keypad title.
    ASSERT_TRUE(GetDBFlowPar(0, "1||1||1||1||60||3||1||1||标题"));
    ASSERT_TRUE(GetDBFlowPar(0, "0||0||0||0||50||2||1"));
    EXPECT_EQ(gtFlowPar.VotePar.iShowTitle, 0);
    EXPECT_EQ(gtFlowPar.VotePar.sKeyTitle, "");
    // Evaluation with one field.
    gtFlowPar.EvalPar.iShowPass = 1;
    ASSERT_TRUE(GetDBFlowPar(1, "1"));
    EXPECT_EQ(gtFlowPar.EvalPar.iVoteBase, 1);
    EXPECT_EQ(gtFlowPar.EvalPar.iShowPass, 0);
    // Election field 0 is not read; type 2 reads like 34.
    ASSERT_TRUE(GetDBFlowPar(2, "随便||0||8||3||0||0||1"));
    EXPECT_EQ(gtFlowPar.ElectPar.iCandidates, 8);
    // Batch with an empty names field counts no names.
    ASSERT_TRUE(GetDBFlowPar(30, "||1||0||0||50||0||1||0||0"));
    EXPECT_EQ(gtFlowPar.BatchPar.iItemCount, 0);
    // Variants without a dialog.
    ASSERT_TRUE(GetDBFlowPar(31, "2||a||b||c||甲//乙"));
    EXPECT_EQ(gtFlowPar.EvalPar.iKeySet, 2);
    EXPECT_EQ(gtFlowPar.EvalPar.iItemCount, 2);
    ASSERT_TRUE(GetDBFlowPar(3, "0||0||0||x||1||2||0||3||0||1"));
    EXPECT_EQ(gtFlowPar.GradePar.iTrim, 2);
    EXPECT_EQ(gtFlowPar.GradePar.iDecimals, 3);
    ASSERT_TRUE(GetDBFlowPar(41, "0||0||0||0||0||0||0||0||1||1||2||1||0||0"));
    EXPECT_EQ(gtFlowPar.GradePar.iCountAll, 1);

    // Counts that do not fit, and types without a layout, are refused and
    // leave the record as it was.
    const VoteParType before = gtFlowPar.VotePar;
    struct Refused {
        int16_t style;
        QString text;
    };
    const Refused refused[] = {
        {0, "1||1||1||1||60||3||1||1"}, // 8 fields
        {0, ""},
        {1, "1||1"},
        {34, "||0||8||3||0||0"},
        {30, "a//b||1||0||0||50||0||1||0||0||9"},
        {31, "1||2||3||4"},
        {6, "1||1||1"},
        {99, "1"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_FALSE(GetDBFlowPar(r.style, r.text));
    }
    EXPECT_EQ(gtFlowPar.VotePar.lPassCount, before.lPassCount);
    EXPECT_EQ(gtFlowPar.VotePar.iVoteBase, before.iVoteBase);
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

// Damaged texts never crash: an unreadable count of fields is a quiet False, a
// number beyond its field a reported False; the record stays as it was.
TEST_F(FlowParTest, DamagedParametersParseToFalse)
{
    ASSERT_TRUE(GetDBFlowPar(0, "1||1||1||1||60||3||1||1||标题"));
    const QString damaged[] = {
        QString(15, '|'),     "1|\\|\\|1||1", "\\||\\||\\", "1||1||1||1||60||3||1||1||标题||",
        QString(100000, '|'),
    };
    for (const QString& t : damaged)
        EXPECT_FALSE(GetDBFlowPar(0, t));
    EXPECT_TRUE(test::Boxes().boxes.empty());

    EXPECT_FALSE(GetDBFlowPar(0, "1||1||1||1||60||3||99999||0||x"));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlDbPrivate_GetDBFlowPar");
    EXPECT_EQ(gtFlowPar.VotePar.iVoteBase, 1);
    EXPECT_EQ(gtFlowPar.VotePar.sKeyTitle, "标题");
    EXPECT_FALSE(GetDBFlowPar(30, "a||1||0||0||50||1e12||1||0||0"));

    // A pass rate beyond the float range would be stored as "inf" and read
    // back as 0: it is refused like any number beyond its field.
    for (const QString& rate : {QString("1e39"), QString("-1e39"), QString("1e400")}) {
        SCOPED_TRACE(rate.toStdString());
        test::Boxes().clear();
        EXPECT_FALSE(GetDBFlowPar(0, "1||1||1||0||" + rate + "||3||1||0||x"));
        EXPECT_FALSE(GetDBFlowPar(30, "a||1||0||0||" + rate + "||0||1||0||0"));
        EXPECT_EQ(test::Boxes().boxes.size(), 2u);
    }
    EXPECT_EQ(gtFlowPar.VotePar.iVoteBase, 1);
    ASSERT_TRUE(GetDBFlowPar(0, "1||1||1||0||3.4e38||3||1||0||x"));
    EXPECT_FLOAT_EQ(gtFlowPar.VotePar.sngPassRate, 3.4e38f);
    EXPECT_NE(JoinFlowPar(0).indexOf("||3.4e+38||"), -1) << JoinFlowPar(0).toStdString();
}

TEST_F(FlowParTest, ParsePreparesResultStateWhateverTheType)
{
    gtFVYA.ya_availkey = 1;
    gtFVYA.ya_nokey = 2;
    gtFVYA.ya_time = 90;
    gtFVYA.ya_state = 0;
    gtFVYA.ya_result = "01:10||50||45||40||5||1/2/3||表\r||"; // stored, but not voted: full time
    EXPECT_FALSE(GetDBFlowPar(6, "1||2"));
    EXPECT_TRUE(gbFirstPress);
    EXPECT_EQ(gVoteResult.iNoKey, 2);
    EXPECT_EQ(gVoteResult.lTimeLeft, 90);
    EXPECT_EQ(gVoteResult.sVoteTime, "01:30");
    EXPECT_EQ(gVoteResult.iPressed, 40);

    // A voted item continues from the stored time left.
    gtFVYA.ya_state = 2;
    gtFVYA.ya_availkey = 0;
    GetDBFlowPar(0, "");
    EXPECT_FALSE(gbFirstPress);
    EXPECT_EQ(gVoteResult.lTimeLeft, 70);
    // Without a time limit nothing counts down.
    gtFVYA.ya_time = 0;
    GetDBFlowPar(0, "");
    EXPECT_EQ(gVoteResult.lTimeLeft, -1);
    EXPECT_EQ(gVoteResult.sVoteTime, "");
}

// The stored result of each item kind reads back into the same counting state.
TEST_F(FlowParTest, ResultRoundTripsForEachKind)
{
    struct Case {
        const char* name;
        int32_t timeLeft;
        QString tallies, result, others;
    };
    const Case cases[] = {
        {"vote", 75, "3/20/5/2", "赞成  20\r表决结果:通过", ""},
        {"evaluation", -1, "1/10/2/0", "满意 10|基本\r", ""},
        {"list election", 5, "3/1/0/2/1", "张三 3\r", "王五,赵|六"},
        {"batch vote", 0, "2<30<13<通过/1<40<4<未通过", "\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gVoteResult = VoteResultType();
        gVoteResult.lTimeLeft = c.timeLeft;
        gVoteResult.iExpect = 50;
        gVoteResult.iPresent = 45;
        gVoteResult.iPressed = 44;
        gVoteResult.iNoPress = 1;
        const QString stored = JoinVoteResult(c.result, c.tallies, c.others);
        const VoteResultType saved = gVoteResult;
        EXPECT_EQ(saved.sVoteTime, SecToMinSec(c.timeLeft));

        gVoteResult = VoteResultType();
        SplitVoteResult(stored);
        EXPECT_EQ(gVoteResult.sVoteTime, saved.sVoteTime);
        EXPECT_EQ(gVoteResult.iExpect, 50);
        EXPECT_EQ(gVoteResult.iPresent, 45);
        EXPECT_EQ(gVoteResult.iPressed, 44);
        EXPECT_EQ(gVoteResult.iNoPress, 1);
        EXPECT_EQ(gVoteResult.sKeyCount, c.tallies);
        EXPECT_EQ(gVoteResult.sResult, c.result);
        EXPECT_EQ(gVoteResult.sOtherName, c.others);
        gVoteResult.lTimeLeft = c.timeLeft;
        EXPECT_EQ(JoinVoteResult(c.result, c.tallies, c.others), stored);
    }
}

TEST_F(FlowParTest, ResultOfAnotherShapeReadsAsNeverCounted)
{
    const QString texts[] = {"", "01:00||50||45||40||5||1/2||x", "01:00||50||45||40||5||1/2||x||y||z",
                             "垃圾"};
    for (const QString& t : texts) {
        gVoteResult.sKeyCount = "old";
        gVoteResult.iPressed = 9;
        gVoteResult.iVoteBase = 1;
        gVoteResult.iNoKey = 3;
        gVoteResult.lTimeLeft = 12;
        SplitVoteResult(t);
        EXPECT_EQ(gVoteResult.iExpect, 40);
        EXPECT_EQ(gVoteResult.iPresent, 37);
        EXPECT_EQ(gVoteResult.iPressed, 0);
        EXPECT_EQ(gVoteResult.iNoPress, 37);
        EXPECT_EQ(gVoteResult.sKeyCount, "");
        EXPECT_EQ(gVoteResult.sVoteTime, "");
        // Never stored, never touched.
        EXPECT_EQ(gVoteResult.iVoteBase, 1);
        EXPECT_EQ(gVoteResult.iNoKey, 3);
        EXPECT_EQ(gVoteResult.lTimeLeft, 12);
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // A count beyond 16 bits is reported; what was read before it stays.
    SplitVoteResult("00:09||12||70000||1||2||t||r||n");
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlVote_JoinVoteResult");
    EXPECT_EQ(gVoteResult.sVoteTime, "00:09");
    EXPECT_EQ(gVoteResult.iExpect, 12);
    EXPECT_EQ(gVoteResult.sKeyCount, "");
}

class ItemRowsTest : public test::MeetingFixture
{
protected:
    int32_t addItem(const QString& name, int16_t style, int16_t state, const QString& par)
    {
        EXPECT_EQ(gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_state, ya_par, ya_time, "
                                    "ya_availkey, ya_type2) Values(?,?,?,?,?,?,?,?)",
                                    {++no_, name, style, state, par, 120, 1, 2}),
                  1);
        return static_cast<int32_t>(gAdoConn->lastInsertId());
    }
    int no_ = 0;
};

TEST_F(ItemRowsTest, ItemLoadsIntoCurrentRecord)
{
    const int32_t id = addItem("预算'报告", 0, 0, "0||0||0||0||50||2||1");
    ASSERT_TRUE(GetgtFVYA(id));
    EXPECT_EQ(gtFVYA.ya_id, id);
    EXPECT_EQ(gtFVYA.ya_name, "预算'报告");
    EXPECT_EQ(gtFVYA.ya_type2, 2);
    EXPECT_EQ(gtFVYA.ya_time, 120);
    EXPECT_EQ(gtFVYA.ya_availkey, 1);
    EXPECT_EQ(gtFVYA.ya_layoutstyle, "0");
    QStringList par;
    ASSERT_TRUE(GetCurFlowPar(par));
    EXPECT_EQ(par, QStringList({"0", "2", "", ""}));

    // A missing row leaves the current item and writes a trace only.
    EXPECT_FALSE(GetgtFVYA(id + 100));
    EXPECT_EQ(gtFVYA.ya_id, id);
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_TRUE(test::LogText().contains("glCntRecord=0"));
}

TEST_F(ItemRowsTest, StateIsSavedOnlyToAnExistingRow)
{
    EXPECT_FALSE(JudgeYA());
    EXPECT_FALSE(JudgeMeetVoted());
    const int32_t id = addItem("a", 0, 0, "");
    addItem("b", 1, 0, "");
    EXPECT_TRUE(JudgeYA());
    EXPECT_FALSE(JudgeMeetVoted());
    EXPECT_FALSE(JudgeTY());

    ASSERT_TRUE(SaveVoteState(id, 2, "01:00||1||1||1||0||0/1||r\r||", "2026-12-12  10:00:00"));
    EXPECT_TRUE(JudgeMeetVoted());
    ASSERT_TRUE(GetgtFVYA(id));
    EXPECT_EQ(gtFVYA.ya_state, 2);
    EXPECT_EQ(gtFVYA.ya_date, "2026-12-12  10:00:00");
    EXPECT_EQ(gtFVYA.ya_result, "01:00||1||1||1||0||0/1||r\r||");

    // An id that no longer exists saves nothing and says so.
    EXPECT_FALSE(SaveVoteState(id + 100, 2, "x", "y"));
    // Clearing a result.
    ASSERT_TRUE(SaveVoteState(id, 0, "", ""));
    EXPECT_FALSE(JudgeMeetVoted());
    EXPECT_TRUE(test::Boxes().boxes.empty());

    CloseADOConn("test");
    EXPECT_FALSE(SaveVoteState(id, 1, "", ""));
    EXPECT_FALSE(JudgeYA());
}

} // namespace
