// Named answers in T_AJ and the scan lists that make the keypad table, on a
// meeting file with a seat map and delegates.
#include "DataFixture.h"
#include "core/SysPar.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlVoteKey.h"

#include <gtest/gtest.h>

using namespace vt;

namespace
{

// A hall of rows x cols seats numbered 1.. row by row; the keypad of seat s is
// keyOf(s), so key tags differ from seat numbers.
QString HallText(int rows, int cols, int (*keyOf)(int))
{
    QStringList parts{QStringLiteral("%1,%2,%3").arg(rows).arg(cols).arg(rows * cols)};
    int seat = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            ++seat;
            parts << QStringLiteral("%1,%2,1,0,%3,1,%4,0,").arg(r).arg(c).arg(seat).arg(keyOf(seat));
        }
    }
    return parts.join('/');
}

int KeyPlus100(int seat)
{
    return seat + 100;
}

class NamedAnswersTest : public test::MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        gSysPar.seatshowkeytag = 0;
        gtMeetInfo = MeetInfoType();
    }
    void TearDown() override
    {
        IniKeyTable({});
        gsRecvKey = TextArray();
        gsValidKey = TextArray();
        gScanType = 0;
        gtMeetInfo = MeetInfoType();
        IniArySeatMap(0, 0);
        gtVoteMan.assign(1, VoteManType{});
        giVoteManCount = 0;
        MeetingFixture::TearDown();
    }
    // Delegates on the given seats (0: no seat), IC numbers 1.., signed in
    // where signedIn holds.
    void AddDelegates(const std::vector<int>& seats, const std::vector<bool>& signedIn = {})
    {
        for (size_t i = 0; i < seats.size(); ++i) {
            const bool sign = i < signedIn.size() && signedIn[i];
            ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic, ry_signTime) "
                                        "Values(?,?,?,?,?)",
                                        {QString::number(i + 1), QStringLiteral("代表%1").arg(i + 1),
                                         seats[i], int(i + 1), sign ? "2026-12-12  09:00:00" : ""}),
                      1);
        }
    }
    static std::vector<int> Seats(int from, int to)
    {
        std::vector<int> s;
        for (int i = from; i <= to; ++i)
            s.push_back(i);
        return s;
    }
    // Every T_AJ row in a fixed order, as text.
    static QStringList AjRows()
    {
        QStringList out;
        SqlStatement st =
            gAdoConn->prepare("Select ya_id, ry_id, aj_key, aj_time From T_AJ Order By ya_id, ry_id, rowid");
        while (st.next())
            out << QStringLiteral("%1/%2/%3/%4").arg(st.text(0), st.text(1), st.text(2), st.text(3));
        return out;
    }
    // A vote on every keypad of the table; `answers` maps keypad index to option.
    static void Vote(const std::map<int, int>& answers)
    {
        ReDimRecvKey(1);
        CleanRecvKey();
        ResetKeyTable(false);
        gScanType = skVote;
        for (const auto& [i, option] : answers)
            ApplyKeyPress(gtKey[i].sKeyTag, QStringLiteral("1,%1").arg(option));
        SyncManRecvKey(true);
    }
};

TEST_F(NamedAnswersTest, EveryKeypadThatMayVoteGetsARow)
{
    AddDelegates(Seats(1, 29)); // seat 30 has no delegate
    GetSeatMap(HallText(5, 6, KeyPlus100));
    IniScanKey(0, 0);
    ASSERT_EQ(giKeyCount, 30);
    std::map<int, int> answers;
    for (int i = 1; i <= 12; ++i)
        answers[i * 2 + 6] = i % 3 + 1; // keypads 8, 10, ... 30
    Vote(answers);

    ASSERT_TRUE(SaveVoteKey(7, 0));
    const QStringList rows = AjRows();
    ASSERT_EQ(rows.size(), 30);
    EXPECT_EQ(rows.filter(QRegularExpression("^7/\\d+/\\|/$")).size(), 18);
    // The keypad of the empty seat is stored under no delegate.
    EXPECT_EQ(rows.first(), QStringLiteral("7/0/|%1/").arg(answers[30]));

    // Reading back puts every answer of a delegate on its keypad; the row
    // without a delegate is skipped.
    const std::vector<KeyType> saved = gtKey;
    ResetKeyTable(false);
    LoadVotekeys(7);
    for (int i = 1; i <= 29; ++i)
        EXPECT_EQ(gtKey[i].sKeyValue, saved[i].sKeyValue) << i;
    EXPECT_EQ(gtKey[30].sKeyValue, "");
    IniRecvKey(); // the current item (id 0) has no rows
    EXPECT_EQ(gtKey[8].sKeyValue, "");

    // Mode -1 only deletes this item's rows.
    ASSERT_TRUE(SaveVoteKey(7, -1));
    EXPECT_TRUE(AjRows().isEmpty());
}

TEST_F(NamedAnswersTest, OnlySignedInKeypadsWhenOnlySignedInDelegatesVote)
{
    AddDelegates(Seats(1, 4), {true, false, true, false});
    GetSeatMap(HallText(1, 4, KeyPlus100));
    IniScanKey(2, 1); // every delegate with a keypad, sign-in states set
    gtMeetInfo.hy_signvote = 1;
    gScanType = skVote;
    Vote({{1, 1}, {2, 2}, {3, 1}});
    EXPECT_EQ(gtKey[2].sKeyValue, "|"); // the unsigned keypad's press was not taken
    ASSERT_TRUE(SaveVoteKey(3, 0));
    const QStringList rows = AjRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("3/1/|1")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("3/3/|1")));
}

// A failure after the old rows are deleted and some new ones written leaves
// T_AJ exactly as it was, other items' rows included, and is told only then.
TEST_F(NamedAnswersTest, FailureInTheMiddleOfASaveKeepsEarlierAnswers)
{
    AddDelegates(Seats(1, 20));
    GetSeatMap(HallText(4, 5, KeyPlus100));
    IniScanKey(0, 0);
    Vote({{1, 1}, {2, 2}, {15, 3}});
    ASSERT_TRUE(SaveVoteKey(5, 0));
    ASSERT_TRUE(SaveVoteKey(6, 0));
    const QStringList before = AjRows();
    ASSERT_EQ(before.size(), 40);

    Vote({{1, 2}, {2, 2}, {3, 3}});
    gtKey[15].sKeyValue = "boom";
    ASSERT_GE(gAdoConn->execute("Create Trigger fail_aj Before Insert On T_AJ When NEW.aj_key='boom' "
                                "Begin Select Raise(Abort, 'injected failure'); End"),
              0);
    test::Boxes().clear();
    // The box comes once the refused transaction has rolled back: what is
    // read while it stands is the file's, and what an event run in its loop
    // writes (a link's, say) is kept, never undone with the refused save.
    QStringList readInBox;
    SetMsgBoxHandler([&](const MsgBoxRequest& r) {
        test::Boxes().boxes.push_back(r);
        readInBox = AjRows();
        gAdoConn->execute("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Values(9, 1, '|1', '')");
        return int(vbOK);
    });
    EXPECT_FALSE(SaveVoteKey(5, 0));
    test::InstallBoxRecorder();
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, "mdlDbPrivate_SaveVoteKey");
    EXPECT_EQ(readInBox, before);
    EXPECT_EQ(AjRows(), before + QStringList{QStringLiteral("9/1/|1/")});
    ASSERT_EQ(gAdoConn->execute("Delete From T_AJ Where ya_id=9"), 1);
    EXPECT_EQ(AjRows(), before);

    // The connection is usable afterwards: a later save succeeds.
    gtKey[15].sKeyValue = "|3";
    EXPECT_TRUE(SaveVoteKey(5, 0));
    EXPECT_EQ(AjRows().size(), 40);
    EXPECT_NE(AjRows(), before);
}

TEST_F(NamedAnswersTest, AnswersFollowTheDelegateAfterTheSeatMapChanged)
{
    AddDelegates({1, 2, 3});
    GetSeatMap(HallText(1, 3, KeyPlus100));
    IniScanKey(0, 0);
    Vote({{1, 1}, {2, 2}, {3, 3}});
    ASSERT_TRUE(SaveVoteKey(9, 0));

    // Keypads 101 and 103 trade seats.
    GetSeatMap(HallText(1, 3, [](int seat) { return seat == 1 ? 103 : seat == 3 ? 101 : 100 + seat; }));
    IniScanKey(0, 0);
    ASSERT_EQ(gtKey[1].sKeyTag, "103");
    LoadVotekeys(9);
    EXPECT_EQ(gtKey[1].sKeyValue, "|1"); // seat 1's delegate, now on keypad 103
    EXPECT_EQ(gtKey[3].sKeyValue, "|3");
    EXPECT_EQ(GetManIdBySeat(0), 0);
    EXPECT_EQ(GetKeyIndexByManId(gtVoteMan[2].ry_id), 2);
    EXPECT_EQ(GetKeyIndexByManId(0), 0);
}

// Each keypad's row goes to the delegate on the first cell, row by row and
// whatever its state, whose key tag is exactly the keypad's: by keypad number
// or, where seats show SNs, by SN. Tags that only look like a number, and
// tags naming no keypad, find no delegate.
TEST_F(NamedAnswersTest, RowsFindTheirDelegateByTheExactKeyTag)
{
    struct Cell {
        int state, seat, key;
        const char* sn;
    };
    // Two rows of four: keypad 7 and SN "A7" twice (seats 2 and 6), an aisle
    // holding keypad 9 and SN "B9" before seat 8 does, a cell with keypad 0.
    const Cell cells[2][4] = {{{ssSeat, 1, 5, "A5"}, {ssSeat, 2, 7, "A7"}, {ssAisle, 0, 9, "B9"}, {ssSeat, 4, 0, "0"}},
                              {{ssSeat, 5, 12, "12"}, {ssSeat, 6, 7, "A7"}, {ssSeat, 7, 300, "C1"}, {ssSeat, 8, 9, "B9"}}};
    const QStringList tags{QString(), "5", "7", "9", "12", "012", "+7", " 7", "0", "-1", "", "300",
                           "A5", "A7", "B9", "C1", "c1"};
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "by SN" : "by keypad number");
        gSysPar.seatshowkeytag = int16_t(mode);
        IniArySeatMap(2, 4);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 4; ++c) {
                SeatType& s = gtSeatMap(r, c);
                const Cell& want = cells[r - 1][c - 1];
                s.lSeatState = want.state;
                s.iSeatNo = int16_t(want.seat);
                s.iKeyNo = int16_t(want.key);
                s.sKeySN = QString::fromLatin1(want.sn);
            }
        // Delegate 10 + s sits on seat s; a second delegate on seat 6 comes later in the list.
        gtVoteMan.assign(1, VoteManType{});
        for (int seat : {1, 2, 4, 5, 6, 7, 8, 6}) {
            VoteManType m;
            m.ry_id = int32_t(gtVoteMan.size() == 8 ? 99 : 10 + seat);
            m.ry_seat = int16_t(seat);
            gtVoteMan.push_back(m);
        }
        giVoteManCount = int16_t(gtVoteMan.size() - 1);
        IniKeyTable(tags);
        for (int i = 1; i < tags.size(); ++i)
            gtKey[i].sKeyValue = QStringLiteral("|%1").arg(i);
        gtKey[2].sKeyValue = QStringLiteral("张三|李四"); // written-in names
        gtKey[3].sKeyTime = QStringLiteral("2026-12-12  10:00:00");
        ASSERT_TRUE(SaveVoteKey(4, 0));
        // The stored bytes: UTF-8 texts, and an empty time as an empty text, not NULL.
        SqlStatement bytes = gAdoConn->prepare(
            "Select hex(aj_key), typeof(aj_time), aj_time From T_AJ Where ya_id=4 Order By rowid Limit 3");
        QStringList stored;
        while (bytes.next())
            stored << bytes.text(0) + "/" + bytes.text(1) + "/" + bytes.text(2);
        EXPECT_EQ(stored.join(' ').toStdString(),
                  "7C31/text/ E5BCA0E4B8897CE69D8EE59B9B/text/ 7C33/text/2026-12-12  10:00:00");

        QStringList got, want;
        SqlStatement st = gAdoConn->prepare("Select ry_id From T_AJ Where ya_id=4 Order By rowid");
        while (st.next())
            got << st.text(0);
        for (int i = 1; i < tags.size(); ++i) {
            const QString& tag = tags[i];
            int seat = 0;
            bool found = IsNoKeypadTag(tag);
            for (int r = 1; r <= 2 && !found; ++r)
                for (int c = 1; c <= 4 && !found; ++c)
                    if (GetSeatKeyTag(int16_t(r), int16_t(c)) == tag) {
                        seat = cells[r - 1][c - 1].seat;
                        found = true;
                    }
            want << QString::number(seat > 0 ? GetManIdBySeat(int16_t(seat)) : 0);
        }
        EXPECT_EQ(got.join(' ').toStdString(), want.join(' ').toStdString());
    }
}

class ScanListTest : public NamedAnswersTest
{
};

TEST_F(ScanListTest, ListsOfEachScopeAndMode)
{
    // Delegates on seats 1..3 and one without a seat (first, ordered by seat);
    // the one on seat 3 and the one without a seat are signed in.
    AddDelegates({1, 2, 3, 0}, {false, false, true, true});
    GetSeatMap(HallText(2, 2, KeyPlus100)); // seat 4 empty
    ASSERT_EQ(gtVoteMan[1].ry_seat, 0);
    auto tags = [] {
        QStringList t;
        for (int i = 1; i <= giKeyCount; ++i)
            t << gtKey[i].sKeyTag;
        return t;
    };

    IniScanKey(0, 0);
    EXPECT_EQ(tags(), QStringList({"101", "102", "103", "104"}));
    IniScanKey(1, 0); // key-press sign-in: delegates with a keypad
    EXPECT_EQ(tags(), QStringList({"101", "102", "103"}));
    EXPECT_EQ(gtKey[3].bytState, ksSigned);
    gtVoteMan[3].iVoteRight = false; // seat 2
    IniScanKey(2, 1);
    EXPECT_EQ(tags(), QStringList({"101", "103"}));
    IniScanKey(2, 0); // signed in with the vote right; an empty key tag is listed
    EXPECT_EQ(tags(), QStringList({"", "103"}));
    IniScanKey(7, 0);
    EXPECT_EQ(giKeyCount, 0);

    // Only signed-in delegates vote: a signed delegate without the vote right
    // is not in the table but still counts as present.
    gtMeetInfo.hy_signvote = 1;
    gtVoteMan[4].iVoteRight = false; // seat 3
    EXPECT_EQ(GetScanManCount(1), 2);
    EXPECT_EQ(tags(), QStringList({""}));
    EXPECT_EQ(gtMeetInfo.iPresentCount, 2);

    // Any other kind changes nothing.
    EXPECT_EQ(GetScanManCount(3), 2);
    EXPECT_EQ(tags(), QStringList({""}));
    SetSingleScanMode(98);
    EXPECT_EQ(gScanType, 98);
}

TEST_F(ScanListTest, CardModeListsSeatsByTheLastDelegatesVoteRight)
{
    gtMeetInfo.hy_icvote = 1;
    gtMeetInfo.hy_manproper = 9;
    // Delegates 1 and 2 share seat 1; the later one decides.
    AddDelegates({1, 1, 2}, {true, false, false});
    GetSeatMap(HallText(1, 3, KeyPlus100));
    gtVoteMan[2].iVoteRight = false; // ordered by IC: the second delegate
    EXPECT_EQ(GetScanManCount(1), 9);
    ASSERT_EQ(giKeyCount, 1);
    EXPECT_EQ(gtKey[1].sKeyTag, "102");
    gtVoteMan[2].iVoteRight = true;
    GetScanManCount(1);
    EXPECT_EQ(giKeyCount, 2);

    // An empty hall: no keypads, but card sign-in still counts the signed in.
    GetSeatMap("");
    EXPECT_EQ(GetScanManCount(0), GetSignedCount());
    EXPECT_EQ(giKeyCount, 0);
}

TEST_F(ScanListTest, JudgeManComparesKeypadsWithExpectedAttendance)
{
    AddDelegates(Seats(1, 51));
    GetSeatMap(HallText(6, 10, KeyPlus100));
    gtMeetInfo.hy_manproper = 51;
    EXPECT_TRUE(JudgeMan(false));
    gtMeetInfo.hy_manproper = 50;
    test::Boxes().clear();
    EXPECT_FALSE(JudgeMan(false));
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].text, "参与投票的代表人数不能大于应到人数,请检查!");
    EXPECT_EQ(test::Boxes().boxes[0].title, "提示");
    EXPECT_EQ(gtMeetInfo.iPresentCount, 50);
}

} // namespace
