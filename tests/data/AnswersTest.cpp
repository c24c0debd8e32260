// Answer intake by the first-press and last-press rules, the answer arrays and
// the tallies made from them.
#include "common/TestSupport.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlScanKey.h"
#include "data/mdlTally.h"
#include "data/mdlVoteItem.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace vt;

namespace
{

class AnswersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app_ = std::make_unique<test::TempApp>();
        test::Boxes().clear();
        gtMeetInfo = MeetInfoType();
        gbFirstPress = false;
    }
    void TearDown() override
    {
        IniKeyTable({});
        gsRecvKey = TextArray();
        gsValidKey = TextArray();
        giRecvCols = 0;
        gScanType = 0;
        gtMeetInfo = MeetInfoType();
        gtFlowPar = FlowParType();
        gdOtherName.clear();
        app_.reset();
    }
    // Keypads tagged "1".."n", with answer columns 0..k.
    static void Table(int n, int k)
    {
        QStringList tags{QString()};
        for (int i = 1; i <= n; ++i)
            tags << QString::number(i);
        IniKeyTable(tags);
        ReDimRecvKey(k);
    }
    static void Valid(int i, int j, const QString& v)
    {
        gsValidKey.at(i, j) = v;
        gsRecvKey.at(i, j) = v;
    }
    std::unique_ptr<test::TempApp> app_;
};

struct Press {
    const char* tag;
    const char* text;
};

// Answer sequences of a vote with options 1..3 and no-key option 0, four
// keypads; what counts afterwards, keypad by keypad, and the tally.
TEST_F(AnswersTest, AnswerSequencesOfAVote)
{
    struct Case {
        const char* name;
        bool firstPress;
        bool signedOnly;
        std::vector<Press> presses;
        QStringList valid; // effective answer of keypads 1..4
        std::vector<bool> pressed;
        QStringList counts; // options 0..3
    };
    const Case cases[] = {
        {"first press counts",
         true,
         false,
         {{"1", "1,1"}, {"1", "1,2"}, {"2", "1,3"}, {"2", "1,1"}},
         {"1", "3", "", ""},
         {true, true, false, false},
         {"2", "1", "0", "1"}},
        {"last press counts",
         false,
         false,
         {{"1", "1,1"}, {"1", "1,2"}, {"2", "1,3"}, {"2", "1,1"}},
         {"2", "1", "", ""},
         {true, true, false, false},
         {"2", "1", "1", "0"}},
        // A keypad counts once: not pressed, and in no option.
        {"a press without a key withdraws the counted answer",
         false,
         false,
         {{"1", "1,2"}, {"1", "1,0"}},
         {"", "", "", ""},
         {false, false, false, false},
         {"4", "0", "0", "0"}},
        {"a keyless first press does not lock the keypad",
         true,
         false,
         {{"1", "1,0"}, {"1", "1,3"}},
         {"3", "", "", ""},
         {true, false, false, false},
         {"3", "0", "0", "1"}},
        {"key outside the item's keys is no answer",
         false,
         false,
         {{"1", "1,7"}, {"2", "1,A"}, {"3", "1,2"}, {"3", "1,7"}},
         {"", "", "", ""},
         {false, false, false, false},
         {"4", "0", "0", "0"}},
        {"keypad outside the keypad table",
         false,
         false,
         {{"99", "1,1"}, {"", "1,1"}, {"0", "1,1"}},
         {"", "", "", ""},
         {false, false, false, false},
         {"4", "0", "0", "0"}},
        {"unsigned keypad when only signed-in delegates vote",
         false,
         true,
         {{"1", "1,1"}, {"2", "1,2"}, {"3", "1,3"}},
         {"1", "", "3", ""},
         {true, false, true, false},
         {"0", "1", "0", "1"}},
        {"event without fields",
         false,
         false,
         {{"1", ""}, {"2", "1"}},
         {"", "", "", ""},
         {false, false, false, false},
         {"4", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table(4, 1);
        gScanType = skVote;
        giVoteItemCount = 3;
        gbFirstPress = c.firstPress;
        gtMeetInfo.hy_signvote = c.signedOnly ? 1 : 0;
        // Keypads 1 and 3 signed in, 2 pressed during sign-in without signing in.
        gtKey[1].bytState = ksSigned;
        gtKey[2].bytState = ksPressedUnsigned;
        gtKey[3].bytState = ksSigned;
        for (const Press& p : c.presses)
            ApplyKeyPress(p.tag, p.text);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(gsValidKey.at(i, 1), c.valid[i - 1]) << "keypad " << i;
            EXPECT_EQ(gtKey[i].bPressed, c.pressed[i - 1]) << "keypad " << i;
        }
        QStringList counts;
        GetAryVoteKey(3, 0, counts);
        EXPECT_EQ(counts, c.counts);
    }
    giVoteItemCount = -1;
}

// Which key texts each scan kind takes, and why the others are refused.
TEST_F(AnswersTest, KeyTextShapesByScanKind)
{
    struct Case {
        int32_t scanType;
        QString text;
        QString fault; // "" = taken
    };
    const QString none;
    const Case cases[] = {
        {skSignIn, "1", none},
        {skSignIn, "7", none},
        {skSignIn, "1,3001", none},
        {skSignIn, "1,32767", none},
        {skSignIn, "1,32768", KeyFault::kRange},
        // No card is numbered 0: it would stand for a delegate given no card.
        {skSignIn, "1,0", KeyFault::kRange},
        {skSignIn, "1,00000", KeyFault::kRange},
        {skSignIn, "1,00017", none},
        {skSignIn, "1,", KeyFault::kDigits},
        {skSignIn, "1,000000000003001", KeyFault::kRange},
        {skSignIn, "1,30A1", KeyFault::kDigits},
        {skSignIn, "12", KeyFault::kRange},
        {skSignIn, "2,3001", KeyFault::kShape},
        {skSignIn, "1,\u200e3001", KeyFault::kControl},
        {skVote, "1,3", none},
        {skVote, "1,0", none},
        {skVote, "1,", none},
        {skVote, "1,4", KeyFault::kRange},
        {skVote, "1,03", none},
        {skVote, "1,003", KeyFault::kRange},
        {skVote, "1,-1", KeyFault::kDigits},
        {skVote, "1,2147483648", KeyFault::kRange},
        {skVote, "1,99999999999999999999", KeyFault::kRange},
        {skVote, "0,1", KeyFault::kShape},
        {skVote, "1,1,1", KeyFault::kShape},
        {skVote, "1,\t1", KeyFault::kControl},
        {skBatchVote, "1,1=2,2=9", none},
        {skBatchVote, "0,", none},
        {skBatchVote, "1,1=10", KeyFault::kRange},
        // A code that names no sub-item is no fault: its pair is skipped when taken in.
        {skBatchVote, "1,3=1", none},
        {skBatchVote, "1,1=1,1=1,1=1", none},
        {skBatchVote, "1,1", KeyFault::kShape},
        {skBatchVote, "1,1=+1", KeyFault::kDigits},
        {skListElection, "1,1=1,2=0", none},
        {skListElection, "0,1=0,2=1,3=0,4=0,5=0,6=0", none},
        {skListElection, "1,0=1", none},
        {skListElection, "1,9999=1", none},
        {skListElection, "1,2=2", KeyFault::kRange},
        {skListElection, "1,10000=1", KeyFault::kRange},
        {skListElection, "1,99999999=1", KeyFault::kRange},
        {skListElection, "1,65537=1", KeyFault::kRange},
        {skListElection, "1,x=1", KeyFault::kDigits},
        {skListElection, "1,2=1,=1", KeyFault::kDigits},
        {skListElection, "1,2=1,3", KeyFault::kShape},
        {skListElection, "1,2=1,3=\x01", KeyFault::kControl},
    };
    Table(2, 2);
    ClearVoteItems();
    for (int16_t code : {1, 2})
        gtVoteItem.push_back(VoteItemType{code, QStringLiteral("项%1").arg(code)});
    giVoteItemCount = 3; // a vote's options 1..3; the first two rows serve the lists
    giElectCandidates = 2;
    for (const Case& c : cases) {
        gScanType = c.scanType;
        EXPECT_EQ(KeyTextFault(c.text), c.fault) << c.scanType << " " << c.text.toStdString();
    }
    EXPECT_EQ(KeyTextFault(QString(100000, QLatin1Char('1'))), KeyFault::kLength);
    // A list names at most the entries of one download table.
    QStringList most{"1"}, more{"1"};
    for (int c = 1; c <= kMostListPairs + 1; ++c)
        (c <= kMostListPairs ? most : more) << QStringLiteral("%1=0").arg(c);
    more = most + more.mid(1);
    gScanType = skListElection;
    EXPECT_EQ(KeyTextFault(most.join(QLatin1Char(','))), QString());
    EXPECT_EQ(KeyTextFault(more.join(QLatin1Char(','))), KeyFault::kLength);
    ClearVoteItems();
    giElectCandidates = 0;
}

TEST_F(AnswersTest, SignInMarksKeypadsOnce)
{
    Table(3, 1);
    gScanType = skSignIn;
    gtMeetInfo.hy_signvote = 1; // sign-in takes every keypad of the table
    EXPECT_EQ(ApplyKeyPress("1", "1"), KeyPress::SignedIn);
    EXPECT_EQ(ApplyKeyPress("1", "1"), KeyPress::Applied); // already signed in: nothing new
    ApplyKeyPress("2", "3");
    ApplyKeyPress("2", "1");
    EXPECT_EQ(gtKey[1].bytState, ksSigned);
    EXPECT_EQ(gtKey[2].bytState, ksSigned);
    EXPECT_EQ(gsValidKey.at(1, 1), "1");
    ApplyKeyPress("3", "2");
    EXPECT_EQ(gtKey[3].bytState, ksPressedUnsigned);
    EXPECT_TRUE(gtKey[3].bPressed);
    EXPECT_EQ(GetReadyKeyCount(), 2);
    EXPECT_EQ(ApplyKeyPress("4", "1"), KeyPress::Ignored);
}

TEST_F(AnswersTest, ElectionBatchAndListElectionEvents)
{
    auto row = [](int code) { return code >= 1 && code <= 3 ? code - 1 : -1; };

    // Election: the whole choice in field 0, first press locks.
    Table(2, 4);
    gScanType = skElection;
    gbFirstPress = true;
    ApplyKeyPress("1", "0101");
    ApplyKeyPress("1", "1111");
    EXPECT_EQ(gsValidKey.at(1, 1), "0101");

    // Batch vote: pairs code=value; an uncommitted event after a commit only
    // fills the received answers, a commit replaces the counted ones.
    Table(2, 3);
    gScanType = skBatchVote;
    gbFirstPress = true; // never applies to batch votes
    ApplyKeyPress("1", "1,1=1,2=2,3=3", row);
    ApplyKeyPress("1", "0,1=2", row);
    EXPECT_EQ(gsRecvKey.at(1, 1), "2");
    EXPECT_EQ(gsValidKey.at(1, 1), "1");
    EXPECT_TRUE(gtKey[1].bPressed);
    ApplyKeyPress("1", "1,2=1,9=5,x,3=1", row);
    EXPECT_EQ(QStringList({gsValidKey.at(1, 1), gsValidKey.at(1, 2), gsValidKey.at(1, 3)}),
              QStringList({"2", "1", "3"}));
    ApplyKeyPress("2", "0,1=3", row);
    EXPECT_FALSE(gtKey[2].bPressed);
    EXPECT_EQ(gsValidKey.at(2, 1), "");

    // List election: values other than "1" become "0"; a commit asks for a new write-in list.
    Table(1, 3);
    gScanType = skListElection;
    ApplyKeyPress("1", "1,1=1,2=Y,3=1", row);
    EXPECT_EQ(QStringList({gsValidKey.at(1, 1), gsValidKey.at(1, 2), gsValidKey.at(1, 3)}),
              QStringList({"1", "0", "1"}));
    EXPECT_TRUE(gtKey[1].bNewList);
}

// An election of three candidates where two may be elected: a keypad never
// chooses more than two. A list answer names only the codes it changes, so an
// answer that would leave three chosen is not taken and the keypad keeps the
// choice it had; write-in names count as choices.
TEST_F(AnswersTest, AnElectionAnswerNeverChoosesMoreThanTheItemElects)
{
    auto row = [](int code) { return code >= 1 && code <= 3 ? code - 1 : -1; };
    struct Step {
        const char* text;
        KeyPress result;
    };
    struct Case {
        const char* name;
        int32_t scan;
        bool firstPress;
        const char* writeIns; // the keypad's effective write-in list before the steps
        std::vector<Step> steps;
        QStringList received; // columns 1..3 afterwards
        QStringList valid;
        bool pressed;
    };
    const KeyPress A = KeyPress::Applied, T = KeyPress::TooMany;
    const Case cases[] = {
        {"codes piled up past two, never committed", skListElection, false, "",
         {{"0,1=1,2=1", A}, {"0,3=1", T}, {"1,3=1", T}}, {"1", "1", ""}, {"", "", ""}, false},
        {"a committed choice stays when more is piled on", skListElection, false, "",
         {{"1,1=1,2=1", A}, {"0,3=1", T}, {"1,3=1", T}}, {"1", "1", ""}, {"1", "1", ""}, true},
        {"a change that drops one for another is taken", skListElection, false, "",
         {{"1,1=1,2=1", A}, {"1,1=0,3=1", A}}, {"0", "1", "1"}, {"0", "1", "1"}, true},
        {"the first press rule is not the list election's", skListElection, true, "",
         {{"1,1=1", A}, {"1,2=1", A}, {"1,1=0,3=1", A}}, {"0", "1", "1"}, {"0", "1", "1"}, true},
        {"a write-in name is one of the two", skListElection, false, "王五",
         {{"1,1=1,2=1", T}, {"1,2=1", A}}, {"", "1", ""}, {"", "1", ""}, true},
        {"two write-in names leave no candidate", skListElection, false, "王五,赵六",
         {{"0,3=1", T}, {"1,1=0,2=0", A}}, {"0", "0", ""}, {"0", "0", ""}, true},
        // Batch votes elect nobody: each answer holds its sub-items' keys.
        {"batch answers pile up by sub-item", skBatchVote, false, "",
         {{"0,1=1,2=1", A}, {"1,3=1", A}}, {"1", "1", "1"}, {"1", "1", "1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table(1, 3);
        gScanType = c.scan;
        gbFirstPress = c.firstPress;
        gtFlowPar.ElectPar.iToElect = 2;
        gsValidKey.at(1, 0) = QString::fromUtf8(c.writeIns);
        for (const Step& s : c.steps)
            EXPECT_EQ(ApplyKeyPress("1", s.text, row), s.result) << s.text;
        EXPECT_EQ(QStringList({gsRecvKey.at(1, 1), gsRecvKey.at(1, 2), gsRecvKey.at(1, 3)}), c.received);
        EXPECT_EQ(QStringList({gsValidKey.at(1, 1), gsValidKey.at(1, 2), gsValidKey.at(1, 3)}), c.valid);
        EXPECT_EQ(gtKey[1].bPressed, c.pressed);
    }

    // An election of item type 2 gives its whole choice as a text of 0 and 1.
    Table(1, 1);
    gScanType = skElection;
    gbFirstPress = true;
    EXPECT_EQ(ApplyKeyPress("1", "1101"), KeyPress::TooMany);
    EXPECT_FALSE(gtKey[1].bPressed);
    EXPECT_EQ(gsRecvKey.at(1, 1), "");
    EXPECT_EQ(ApplyKeyPress("1", "0101"), KeyPress::Applied);
    EXPECT_EQ(gsValidKey.at(1, 1), "0101");
    // An item that names no number to elect bounds nothing.
    gtFlowPar.ElectPar.iToElect = 0;
    gbFirstPress = false;
    EXPECT_EQ(ApplyKeyPress("1", "1111"), KeyPress::Applied);
    EXPECT_EQ(ChoiceLimit(), 0);
}

TEST_F(AnswersTest, TalliesOfEachKind)
{
    // Vote with no-key option -1: keypads without an answer count nowhere.
    Table(4, 1);
    Valid(1, 1, "1");
    Valid(3, 1, "3");
    Valid(4, 1, "2.5"); // rounds half to even
    QStringList counts;
    GetAryVoteKey(3, -1, counts);
    EXPECT_EQ(counts, QStringList({"0", "1", "1", "1"}));
    GetAryVoteKey(-1, 0, counts); // below 0: nothing happens
    EXPECT_EQ(counts.size(), 4);

    // Keypads that may not vote are left out of every tally but grading.
    gtMeetInfo.hy_signvote = 1;
    gtKey[1].bytState = ksSigned;
    gtKey[3].bytState = ksPressedUnsigned;
    GetAryVoteKey(3, 0, counts);
    EXPECT_EQ(counts, QStringList({"0", "1", "0", "0"}));
    gtMeetInfo.hy_signvote = 0;

    // Election: characters 2 and 4 of the choice.
    Table(2, 1);
    Valid(1, 1, "0101");
    Valid(2, 1, "01");
    GetAryVoteElection(3, counts);
    EXPECT_EQ(counts, QStringList({"0", "2", "0", "1"}));
    // Eleven candidates: texts shorter, as long as and longer than the places.
    Table(4, 1);
    Valid(1, 1, "1111111111111");
    Valid(2, 1, "10110011101");
    Valid(3, 1, "011111111");
    Valid(4, 1, "1x1");
    GetAryVoteElection(11, counts);
    EXPECT_EQ(counts, QStringList({"3", "2", "4", "3", "2", "2", "3", "3", "3", "1", "2", "1"}));

    // Batch vote, 9 options: 0 and 10 count under the no-key option.
    Table(3, 2);
    Valid(1, 1, "0");
    Valid(1, 2, "2");
    Valid(2, 1, "10");
    Valid(2, 2, "9");
    Valid(3, 1, "1");
    TextArray batch;
    GetAryMulEvaluat(1, 9, batch, 3);
    EXPECT_EQ(batch.at(0, 3), "2");
    EXPECT_EQ(batch.at(0, 1), "1");
    EXPECT_EQ(batch.at(1, 2), "1");
    EXPECT_EQ(batch.at(1, 9), "1");
    EXPECT_EQ(batch.at(1, 3), "1"); // keypad 3 gave sub-item 2 nothing

    // Grading: 10 keypads, trim 1, average, count-all 0, six filled scores.
    Table(10, 1);
    const char* scores[] = {"60", "70", "80", "90", "95", "100"};
    for (int i = 0; i < 6; ++i)
        Valid(i + 1, 1, scores[i]);
    QStringList grades;
    GetAryMulGrade(1, 1, 2, 0, grades, 0);
    EXPECT_EQ(grades, QStringList({"83.75"}));
    GetAryMulGrade(0, 0, 1, 0, grades, 0);
    EXPECT_EQ(grades, QStringList({"495.0"}));
}

TEST_F(AnswersTest, ListElectionCountsWriteInsInOrderOfFirstAppearance)
{
    Table(4, 2);
    // Columns: 0 write-ins, 1 and 2 the two candidates.
    Valid(1, 0, "王五");
    Valid(1, 1, "1");
    Valid(2, 0, "赵六,王五");
    Valid(2, 2, "1");
    Valid(3, 0, "王五");
    Valid(4, 0, "赵六"); // not pressed: adds nothing
    Valid(4, 1, "1");
    for (int i = 1; i <= 3; ++i)
        gtKey[i].bPressed = true;
    QStringList counts(4); // two candidates and two write-in names
    GetAryMulAppoint(counts);
    EXPECT_EQ(counts, QStringList({"1", "1", "3", "1"}));
    EXPECT_EQ(gdOtherName.value("王五"), 0);
    EXPECT_EQ(gdOtherName.value("赵六"), 1);

    InitOtherName("甲,乙,甲");
    EXPECT_EQ(gdOtherName.size(), 2);
    EXPECT_EQ(gdOtherName.value("乙"), 1);
}

TEST_F(AnswersTest, ArraysFollowTheKeypadTable)
{
    QStringList tags{QString(), "1", "2", "3"};
    IniKeyTable(tags);
    gtKey[1].sKeyValue = "|2"; // columns 0 and 1
    gtKey[2].sKeyValue = "2";  // the older form without column 0
    gtKey[3].sKeyValue = "1|2|3";
    gtKey[1].sKeyTime = "2026-12-12  10:00:00";
    ReDimRecvKey(1);
    EXPECT_EQ(gsValidKey.at(1, 1), "2");
    EXPECT_EQ(gsRecvKey.at(2, 1), "2");
    EXPECT_EQ(gsValidKey.at(3, 1), "");
    EXPECT_TRUE(gtKey[1].bPressed);
    EXPECT_FALSE(gtKey[2].bPressed);
    EXPECT_EQ(GetKeyState(1), 2);
    EXPECT_EQ(GetKeyState(2), 1);
    EXPECT_EQ(GetKeyState(3), 0);
    EXPECT_EQ(GetKeyState(4), 0);
    EXPECT_EQ(GetShowVotes(0, false), 1);
    EXPECT_EQ(GetShowVotes(1, false), 0);

    Valid(3, 0, "名");
    Valid(3, 1, "3");
    SyncManRecvKey(true);
    EXPECT_EQ(gtKey[3].sKeyValue, "名|3");
    EXPECT_EQ(gtKey[2].sKeyValue, "|2");
    CleanRecvKey();
    EXPECT_EQ(gsValidKey.at(3, 1), "");
    EXPECT_EQ(gsRecvKey.at(1, 1), "");
    ReDimRecvKey(-3);
    EXPECT_EQ(giRecvCols, 0);
    EXPECT_EQ(gsValidKey.ubound(1), 3);
}

// Writing the answers back leaves each keypad's text as its cells joined by
// bars, whatever the text held before: texts that differ only in a bar, a
// cell boundary or their length are replaced, equal ones stay.
TEST_F(AnswersTest, WritingBackJoinsEveryKeypadsCells)
{
    struct Case {
        const char* before;
        QStringList cells; // columns 0..2
        const char* after;
    };
    const Case cases[] = {
        {"名|1|0", {"名", "1", "0"}, "名|1|0"},
        {"", {"", "", ""}, "||"},
        {"||", {"", "", ""}, "||"},
        {"|||", {"", "", ""}, "||"},
        {"|", {"", "", ""}, "||"},
        {"a|b|c", {"a", "b|c", ""}, "a|b|c|"},
        {"a|b|c|", {"a|b", "c", ""}, "a|b|c|"},
        {"|10|", {"", "10", "1"}, "|10|1"},
        {"|10|2", {"", "10", "1"}, "|10|1"},
        {"|1|01", {"", "10", "1"}, "|10|1"},
        {"|10|1x", {"", "10", "1"}, "|10|1"},
        {"0110", {"", "0110", ""}, "|0110|"},
    };
    QStringList tags{QString()};
    for (size_t i = 1; i <= std::size(cases); ++i)
        tags << QString::number(i);
    IniKeyTable(tags);
    ReDimRecvKey(2);
    for (size_t i = 1; i <= std::size(cases); ++i) {
        gtKey[i].sKeyValue = QString::fromUtf8(cases[i - 1].before);
        for (int j = 0; j <= 2; ++j)
            Valid(int(i), j, cases[i - 1].cells[j]);
    }
    SyncManRecvKey(true);
    for (size_t i = 1; i <= std::size(cases); ++i)
        EXPECT_EQ(gtKey[i].sKeyValue, QString::fromUtf8(cases[i - 1].after)) << cases[i - 1].before;
}

// After a write-back, a change made through any writer of the answers or of
// the keypad table reaches the texts of the next write-back, and the other
// keypads' texts stay joined from their cells.
TEST_F(AnswersTest, EveryWayOfChangingAnswersReachesTheWrittenBackTexts)
{
    struct Case {
        const char* name;
        int32_t scanType;
        std::function<void()> change;
        QStringList after; // keypads 1..3
    };
    const OptionRowFn rowOfCode = [](int code) { return code - 1; };
    const Case cases[] = {
        {"a vote's last press", skVote, [] { ApplyKeyPress("2", "1,3"); }, {"|1|", "|3|", "|3|"}},
        {"an election's choice", skElection, [] { ApplyKeyPress("1", "0110"); }, {"|0110|", "|2|", "|3|"}},
        {"a batch vote's committed pairs",
         skBatchVote,
         [&] { ApplyKeyPress("3", "1,1=2,2=1", rowOfCode); },
         {"|1|", "|2|", "|2|1"}},
        {"a sign-in", skSignIn, [] { ApplyKeyPress("2", "1"); }, {"|1|", "|1|", "|3|"}},
        {"a write-in name written into its cell", skListElection, [] { gsValidKey.at(3, 0) = "王五"; }, {"|1|", "|2|", "王五|3|"}},
        {"emptied cells", skVote, [] { CleanRecvKey(); }, {"||", "||", "||"}},
        // Texts of three columns do not fit one: the cells start empty.
        {"arrays sized again", skVote, [] { ReDimRecvKey(1); }, {"|", "|", "|"}},
        {"a reset keypad table", skVote, [] { ResetKeyTable(false); }, {"|1|", "|2|", "|3|"}},
        {"cleared texts", skVote, [] { ClearKeyValues(); }, {"|1|", "|2|", "|3|"}},
        // Keypad 1 holds the older form; keypad 2's text has no fitting
        // columns and is joined again from the cells it left alone.
        {"cells read from the table",
         skVote,
         [] {
             gtKey[1].sKeyValue = "7|8";
             gtKey[2].sKeyValue = "x";
             SyncManRecvKey(false);
         },
         {"|7|8", "|2|", "|3|"}},
    };
    for (const Case& c : cases) {
        Table(3, 2);
        gScanType = c.scanType;
        for (int i = 1; i <= 3; ++i)
            Valid(i, 1, QString::number(i));
        SyncManRecvKey(true);
        ASSERT_EQ(gtKey[3].sKeyValue, "|3|") << c.name;
        c.change();
        SyncManRecvKey(true);
        EXPECT_EQ(QStringList({gtKey[1].sKeyValue, gtKey[2].sKeyValue, gtKey[3].sKeyValue}), c.after) << c.name;
    }
}

TEST_F(AnswersTest, EmptyKeysAndBitTexts)
{
    struct Case {
        const char* text;
        bool empty;
    };
    const Case cases[] = {{"", true},     {"0", true},  {"|0|00|", true}, {" 0 | ", true},
                          {"0 0", false}, {"1", false}, {"|10", false},   {"15", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEmptyKey(c.text), c.empty) << c.text;
    gtMeetInfo.hy_icvote = 1;
    EXPECT_TRUE(IsEmptyKey("1|5"));
    EXPECT_FALSE(IsEmptyKey("14"));

    EXPECT_EQ(FormatBitStr(32, "101"), QString(29, '0') + "101");
    EXPECT_EQ(FormatBitStr(2, "101"), "01");
}

TEST_F(AnswersTest, StoredTallies)
{
    QStringList counts(4);
    GetDBAryVoteKey(0, "3/2/1/0", counts);
    EXPECT_EQ(counts, QStringList({"3", "2", "1", "0"}));
    GetDBAryVoteKey(1, "9/9/9", counts); // another number of counts: nothing filled
    EXPECT_EQ(counts, QStringList({"3", "2", "1", "0"}));
    GetDBAryVoteKey(34, "1/2/3/4/5", counts);
    EXPECT_EQ(counts.size(), 5);
    GetDBAryVoteKey(34, "", counts);
    EXPECT_EQ(counts.size(), 5);

    TextArray batch;
    batch.resize(2, 9);
    GetDBAryVoteKey(30, "2<30<13<通过/1<2<3<4<5<6<7<8<9<10<11/4<5", batch);
    EXPECT_EQ(batch.at(0, 3), "通过");
    EXPECT_EQ(batch.at(1, 0), ""); // eleven values: skipped
    EXPECT_EQ(batch.at(2, 1), "5");
    GetDBAryVoteKey(31, "1/2", batch); // wrong number of sub-items
    EXPECT_EQ(batch.at(0, 0), "2");
}

} // namespace
