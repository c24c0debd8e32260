/*
 * Tests the remote command texts for sign-in and vote screens: JoinRemoteCmd builds a text from a
 * kind, a code, optional extra texts and the global meeting, vote, result-page and template state,
 * and ParseRemoteCmd reads it back into an act, a code and fields. The fixture sets every global
 * those builders read, so each expected field is a fixed value. Other tests check field counts
 * against RemoteCmdFieldCount, empty texts for commands that cannot be built, and how receivers
 * treat texts whose field count is wrong. The last test covers reading numbers out of fields with
 * RemoteCmdNumber.
 */
#include "SettingsGuard.h"
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlResultPage.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// A meeting with a running vote item, its last result page and a template,
// the texts holding the command delimiter where a title could.
class RemoteCmdTest : public ::testing::Test {
protected:
    // Every value here shows up somewhere in an expected field list. For example, 42 present
    // against 50 expected gives the absent field "8" in sign commands, and in the next test 60
    // present gives "0" rather than a negative number.
    void SetUp() override
    {
        test::Boxes().clear();
        gtMeetInfo = MeetInfoType();
        gtMeetInfo.hy_name = "大会<第一次>";
        gtMeetInfo.hy_manproper = 50;
        gtMeetInfo.iPresentCount = 42;
        gsActionState = "请表决...";
        gtFVYA = YaType();
        // The name holds the "<<" delimiter itself, yet the round trip still gives back "议案<<1" as
        // one field, so texts containing the delimiter survive building and parsing.
        gtFVYA.ya_name = "议案<<1";
        gtFVYA.ya_memo = "说明<\\";
        gtFVYA.ya_style = 0;
        gVoteResult = VoteResultType();
        gVoteResult.lTimeLeft = 90;
        gVoteResult.iPresent = 40;
        gVoteResult.iPressed = 31;
        gVoteResult.iNoPress = 9;
        giResultStyle = 1;
        gbShowPercent = true;
        gsPageNames = "赞成||反对";
        gsPageColors = "1,2";
        gsPageCounts = "30,1";
        gsPagePercents = "75%,2.5%";
        gsPageText = "赞成人数:30\r\n反对人数:1";
        gsPageGrid = "1,1>>a//b||c//d";
        gtFlowPar = FlowParType();
        gtFlowPar.VotePar.sResultLine = "表决结果:通过";
        gtFlowPar.EvalPar.sResultLine = "评议结果:满意";
        ClearVoteItems();
        giCurPage = 1;
        gShowPar = ShowParType();
        // The vote template field comes out as "赞成||反对||未按" and the sign-in one as "已签到||未按": the
        // first name of each list moves to the end.
        gShowPar.VoteKeySets = {{"未按||赞成||反对", "1,2,3"}};
        gShowPar.SignNames = "未按||已签到";
        gtFVMB = MBType();
        gtFVMB.mb_layoutpar = "L0||L1";
        gtFVMB.mb_showpar = "S||P";
        gSysPar.shownokey = true;
    }
    // Resets the shared globals the builders read, so that later tests in the same binary do not
    // see this meeting.
    void TearDown() override
    {
        gtMeetInfo = MeetInfoType();
        gtFVYA = YaType();
        gVoteResult = VoteResultType();
        gtFVMB = MBType();
        ClearVoteItems();
        giResultStyle = 0;
        gbShowPercent = false;
        gsActionState.clear();
    }
    test::SettingsGuard settings_;
};

// Adds one row to the batch table and keeps giVoteItemCount at the vector size minus one. With two
// rows added, result page 2 shows the second name and page 3 shows no name.
void AddBatchRow(const QString& name)
{
    VoteItemType row;
    row.sName = name;
    gtVoteItem.push_back(row);
    giVoteItemCount = static_cast<int16_t>(gtVoteItem.size() - 1);
}

} // namespace

TEST_F(RemoteCmdTest, EveryCodeBuiltThenParsedGivesItsFields)
{
    struct Case {
        const char* what;
        int16_t kind;
        int16_t code;
        QStringList extra;
        QStringList fields;
    };
    // Rate and verdict texts; in sign commands they fill the last two fields.
    const QStringList signExtra{"84%", "符合"};
    // The vote template takes four extra texts, but only the first two appear in its fields. The
    // layout and show parts come from gtFVMB, and the final "1" equals giResultStyle.
    const Case cases[] = {
        {"sign prepare",
         rkSign,
         0,
         signExtra,
         {"0", "大会<第一次>", "请表决...", "42", "8", "50", "84%", "符合"}},
        {"sign start/stop", rkSign, 1, signExtra, {"1", "0", "请表决...", "42", "8", "84%", "符合"}},
        {"sign progress",
         rkSign,
         3,
         {"张三 签到", "p<1.jpg", "84%", "符合"},
         {"3", "张三 签到", "p<1.jpg", "42", "8", "84%", "符合"}},
        {"sign template", rkSign, 10, {"99"}, {"10", "99", "0", "L0||L1", "S||P", "已签到||未按", "1"}},
        {"vote prepare",
         rkVote,
         0,
         {"表决计时:"},
         {"0", "议案<<1", "说明<\\", "请表决...", "50", "90", "40", "31", "9", "表决计时:"}},
        {"vote start/stop", rkVote, 1, {}, {"1", "0", "请表决...", "90", "40", "31", "9"}},
        {"vote live counts", rkVote, 2, {}, {"2", "40", "31", "9"}},
        {"vote result, bars",
         rkVote,
         3,
         {},
         {"3", "1", "1", "赞成||反对", "1,2", "30,1", "75%,2.5%", "赞成人数:30\r\n反对人数:1",
          "表决结果:通过", "", "50", "40"}},
        {"vote leave result", rkVote, 4, {}, {"4", "议案<<1"}},
        {"vote result style", rkVote, 9, {}, {"9", "1"}},
        {"vote template",
         rkVote,
         10,
         {"0", "0", "", "x"},
         {"10", "0", "0", "L0||L1", "S||P", "赞成||反对||未按", "1"}},
    };
    // For each case the text must be non-empty, must parse as Run with the same code, and must
    // have exactly the field count RemoteCmdFieldCount gives for result style 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = JoinRemoteCmd(c.kind, c.code, c.extra);
        ASSERT_FALSE(text.isEmpty());
        const RemoteCmd cmd = ParseRemoteCmd(c.kind, text);
        EXPECT_EQ(cmd.act, RemoteCmdAct::Run);
        EXPECT_EQ(cmd.code, c.code);
        EXPECT_EQ(cmd.fields, c.fields);
        EXPECT_EQ(cmd.fields.size(), RemoteCmdFieldCount(c.kind, c.code, giResultStyle));
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(RemoteCmdTest, MissingExtraTextsLeaveTheirFieldsEmpty)
{
    gtMeetInfo.iPresentCount = 60; // more present than expected: nobody is absent
    struct Case {
        int16_t code;
        QStringList extra;
        QStringList fields;
    };
    // Supplying fewer extra texts than a code needs blanks all of its extra fields, not only the
    // missing ones. For example, code 3 given three of its four texts leaves the name, picture,
    // rate and verdict fields all empty.
    const Case cases[] = {
        {0, {}, {"0", "大会<第一次>", "请表决...", "60", "0", "50", "", ""}},
        {0, {"84%"}, {"0", "大会<第一次>", "请表决...", "60", "0", "50", "", ""}},
        {1, {}, {"1", "0", "请表决...", "60", "0", "", ""}},
        {3, {"张三 签到", "a.jpg", "84%"}, {"3", "", "", "60", "0", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RemoteCmd cmd = ParseRemoteCmd(rkSign, JoinRemoteCmd(rkSign, c.code, c.extra));
        EXPECT_EQ(cmd.act, RemoteCmdAct::Run);
        EXPECT_EQ(cmd.fields, c.fields);
    }
    // A vote prepare built without its timer label gets an empty field 9 instead of a shorter
    // command.
    EXPECT_EQ(ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 0)).field(9), "");
}

TEST_F(RemoteCmdTest, ResultCommandFollowsTheResultStyle)
{
    // A batch vote's table: five fields carrying the grid.
    gtFVYA.ya_style = 30;
    // Result style 90 switches the result command to the five-field table form: code, style, grid,
    // expected count, present count.
    giResultStyle = 90;
    RemoteCmd cmd = ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 3));
    EXPECT_EQ(cmd.act, RemoteCmdAct::Run);
    EXPECT_EQ(cmd.resultStyle, 90);
    EXPECT_EQ(cmd.fields, (QStringList{"3", "90", "1,1>>a//b||c//d", "50", "40"}));

    // The same batch with bars: its page shows the name of the page's sub-item.
    AddBatchRow("第一项");
    AddBatchRow("第二项");
    // With bars on a batch item, field 9 takes the name of the current page's row, and the result
    // line in field 8 stays empty.
    giCurPage = 2;
    giResultStyle = 1;
    cmd = ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 3));
    ASSERT_EQ(cmd.fields.size(), 12);
    EXPECT_EQ(cmd.field(8), "");
    EXPECT_EQ(cmd.field(9), "第二项");

    // A page past the table has no title; an evaluation sends its own result line.
    giCurPage = 3;
    EXPECT_EQ(ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 3)).field(9), "");
    // Item style 1 sends the evaluation result line. Field 2 follows gbShowPercent: it was "1" in
    // the first test and is "0" here.
    gtFVYA.ya_style = 1;
    gbShowPercent = false;
    cmd = ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 3));
    EXPECT_EQ(cmd.field(2), "0");
    EXPECT_EQ(cmd.field(8), "评议结果:满意");
    EXPECT_EQ(cmd.field(9), "");

    // Style 4 also gives the five-field table form.
    giResultStyle = 4;
    EXPECT_EQ(ParseRemoteCmd(rkVote, JoinRemoteCmd(rkVote, 3)).fields.size(), 5);
}

TEST_F(RemoteCmdTest, CommandsThatCannotBeBuiltAreEmpty)
{
    struct Case {
        const char* what;
        int16_t kind;
        int16_t code;
        QStringList extra;
    };
    // Unknown kinds, codes that sign-in lacks, codes outside the list, and templates missing texts
    // or given a type that does not fit 16 bits all build an empty text.
    const Case cases[] = {
        {"unknown kind", 3, 0, {}},
        {"kind 0", 0, 1, {}},
        {"sign-in has no live counts", rkSign, 2, {}},
        {"sign-in has no leave-result", rkSign, 4, {}},
        {"unlisted code", rkVote, 5, {}},
        {"negative code", rkVote, -1, {}},
        {"vote template needs four texts", rkVote, 10, {"0", "0", ""}},
        {"sign-in template needs its type", rkSign, 10, {}},
        {"template type no number in range", rkSign, 10, {"70000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JoinRemoteCmd(c.kind, c.code, c.extra), QString());
    }
}

TEST_F(RemoteCmdTest, ReceiversIgnoreWrongFieldCounts)
{
    struct Case {
        const char* what;
        int16_t kind;
        QString text;
        RemoteCmdAct act;
        bool hasTitle;
    };
    const auto Run = RemoteCmdAct::Run;
    const auto Ignore = RemoteCmdAct::Ignore;
    const auto Show = RemoteCmdAct::ShowOnly;
    // Run needs the exact field count, except for leave-result: it runs with one to three fields,
    // and hasTitle is set only for exactly two. Unknown or negative vote codes, and code 9 with an
    // extra field, give ShowOnly, while an unknown kind is ignored. "2.5" rounds to code 2, and
    // "x" reads as code 0, so "x<<a" is a short prepare and is ignored.
    const Case cases[] = {
        {"empty", rkVote, "", Ignore, false},
        {"empty sign-in", rkSign, "", Ignore, false},
        {"vote prepare short", rkVote, "0<<a<<b<<c<<1<<2<<3<<4<<5", Ignore, false},
        {"vote prepare long", rkVote, "0<<a<<b<<c<<1<<2<<3<<4<<5<<6<<7", Ignore, false},
        {"vote start 6", rkVote, "1<<0<<a<<1<<2<<3", Ignore, false},
        {"live counts 4", rkVote, "2<<1<<2<<3", Run, false},
        {"live counts 5", rkVote, "2<<1<<2<<3<<4", Ignore, false},
        {"result without style", rkVote, "3", Ignore, false},
        {"table result 5", rkVote, "3<<90<<g<<1<<2", Run, false},
        {"table result with chart count", rkVote, "3<<4<<1<<a<<b<<c<<d<<e<<f<<g<<1<<2", Ignore, false},
        {"chart result with table count", rkVote, "3<<1<<g<<1<<2", Ignore, false},
        {"result style out of range", rkVote, "3<<40000<<g<<1<<2", Ignore, false},
        {"leave result, title", rkVote, "4<<议案", Run, true},
        {"leave result, code alone", rkVote, "4", Run, false},
        {"leave result, three fields", rkVote, "4<<议案<<x", Run, false},
        {"result style 2", rkVote, "9<<2", Run, false},
        {"result style 3 fields", rkVote, "9<<2<<x", Show, false},
        {"template 7", rkVote, "10<<0<<0<<l<<s<<n<<1", Run, false},
        {"template 6", rkVote, "10<<0<<0<<l<<s<<n", Ignore, false},
        {"unknown code", rkVote, "7<<x", Show, false},
        {"negative code", rkVote, "-1", Show, false},
        {"code rounded half to even", rkVote, "2.5<<1<<2<<3", Run, false},
        {"no number reads as code 0", rkVote, "x<<a", Ignore, false},
        {"sign prepare 8", rkSign, "0<<m<<s<<1<<2<<3<<r<<v", Run, false},
        {"sign prepare 7", rkSign, "0<<m<<s<<1<<2<<3<<r", Ignore, false},
        {"sign progress 7", rkSign, "3<<t<<p<<1<<2<<r<<v", Run, false},
        {"sign progress 8", rkSign, "3<<t<<p<<1<<2<<r<<v<<x", Ignore, false},
        {"sign has no live counts", rkSign, "2<<1<<2<<3", Ignore, false},
        {"sign has no leave-result", rkSign, "4<<议案", Ignore, false},
        {"sign has no result style", rkSign, "9<<1", Ignore, false},
        {"sign template 7", rkSign, "10<<99<<0<<l<<s<<n<<1", Run, false},
        {"unknown kind", 5, "2<<1<<2<<3", Ignore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RemoteCmd cmd = ParseRemoteCmd(c.kind, c.text);
        EXPECT_EQ(cmd.act, c.act);
        EXPECT_EQ(cmd.hasTitle, c.hasTitle);
    }
    EXPECT_EQ(ParseRemoteCmd(rkVote, "2.5<<1<<2<<3").code, 2);
    EXPECT_EQ(ParseRemoteCmd(rkVote, "4<<议案").field(1), "议案");
}

TEST_F(RemoteCmdTest, NumbersOfFieldsAreReadByTheirLeadingPart)
{
    // Each field is read by its leading number: "12秒" gives 12 and "-3" gives -3. 40000 does not
    // fit int16_t, and field 6 lies past the last field, so both calls fail.
    const RemoteCmd cmd = ParseRemoteCmd(rkVote, "1<<0<<a<<12秒<<40000<<-3");
    int16_t v = 0;
    EXPECT_TRUE(RemoteCmdNumber(cmd, 3, v));
    EXPECT_EQ(v, 12);
    EXPECT_FALSE(RemoteCmdNumber(cmd, 4, v)); // beyond 16 bits
    EXPECT_TRUE(RemoteCmdNumber(cmd, 5, v));
    EXPECT_EQ(v, -3);
    EXPECT_FALSE(RemoteCmdNumber(cmd, 6, v)); // no such field
}
