/*
 * Tests the delegate layer: each test puts delegate rows straight into T_RY and a seat map into
 * T_ZX, then LoadSeatMap or LoadMeetInfo fills the global array gtVoteMan, used from index 1, and
 * giVoteManCount. Look-ups, counts and sign-in writes are then checked against both that array and
 * the stored rows, which are read back through the shared recordset gAdoRst that each check opens
 * and closes. The fixture resets the meeting record, the key-tag display flag and the clock before
 * each test. Most tests end by checking that no message box was raised.
 */
#include "DataFixture.h"
#include "core/Clock.h"
#include "core/SysPar.h"
#include "core/mdlSys.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"

#include <algorithm>
#include <map>

namespace vt::test
{
namespace
{

class Delegates : public MeetingFixture
{
protected:
    // The clock is frozen so the time a sign-in stamps is a fixed string that the single sign-in
    // test can compare.
    void SetUp() override
    {
        MeetingFixture::SetUp();
        gtMeetInfo = MeetInfoType{};
        gSysPar.seatshowkeytag = 0;
        Clock::useFake(QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15)));
    }
    // Restores the real clock, an empty seat map and an empty key table before the base teardown,
    // so these globals do not carry into the next test.
    void TearDown() override
    {
        Clock::useReal();
        GetSeatMap(QString());
        IniKeyTable({});
        MeetingFixture::TearDown();
    }
    // The values bind to the five placeholders in order, and exactly one row must be inserted.
    static void AddMan(const char* no, int16_t seat, int16_t ic, const char* name = "", const char* sign = "")
    {
        ASSERT_EQ(AdoConnExecute(
                      "Insert Into T_RY(ry_no, ry_seat, ry_ic, ry_name, ry_signTime) "
                      "Values(?, ?, ?, ?, ?)",
                      {QString::fromUtf8(no), seat, ic, QString::fromUtf8(name), QString::fromUtf8(sign)}),
                  1);
    }
    // T_ZX is emptied first, so the map just written is the only row there.
    static void PutMap(const QString& text)
    {
        AdoConnExecute("Delete From T_ZX");
        ASSERT_EQ(AdoConnExecute("Insert Into T_ZX(zx_par) Values(?)", {text}), 1);
    }
    // Stored sign-in times by ry_no.
    static std::map<QString, QString> StoredTimes()
    {
        std::map<QString, QString> m;
        EXPECT_TRUE(OpenAdoRst("Select ry_no, ry_signTime From T_RY"));
        // Keyed by ry_no, so two rows with the same number would keep only one time; the tests use
        // distinct numbers.
        for (int i = 0; i < gAdoRst.count(); ++i)
            m[gAdoRst.text(i, "ry_no")] = gAdoRst.text(i, "ry_signTime");
        CloseAdoRst();
        return m;
    }
};

// One row of four cells: seats 1 to 3 carry keypads shown as S11 to S13, or as 11 to 13 in numeric
// form, and the second cell has no keypad; giSeatCount comes out 3.
const QString kThreeSeats = QStringLiteral("1,4,3/1,1,0,0,1,0,11,0,S11/1,2,0,1,0,0,0,0,/1,3,0,0,2,0,12,0,S12"
                                           "/1,4,0,0,3,0,13,0,S13");

TEST_F(Delegates, OpeningAMeetingLoadsParametersMapAndDelegates)
{
    // hy_icvote is stored as 2, so the load below shows that only a stored 1 turns on card mode.
    ASSERT_GE(AdoConnExecute("Update T_HY Set hy_name='年会', hy_manproper=3, hy_icvote=2, hy_signvote=1, "
                             "hy_passman=70000, hy_keyshowresult=1"),
              1);
    PutMap(kThreeSeats);
    AddMan("03", 3, 30, "丙");
    AddMan("01", 1, 10, "甲");
    AddMan("09", 0, 20);

    // The fixture does not reset the keyboard model, so it is changed only around the loading and
    // put back afterwards.
    const auto savedModel = gSysPar.keyboardtype;
    gSysPar.keyboardtype = 4;
    IniFieldMaxLen();
    ASSERT_TRUE(LoadMeetInfo());
    LoadSeatMap();
    EXPECT_EQ(gtMeetInfo.hy_keyshowresult, 1);
    // Clearing the field first shows that SetKeyShowResult writes the value back into gtMeetInfo
    // as well.
    gtMeetInfo.hy_keyshowresult = 0;
    SetKeyShowResult(1); // the parameters dialog's path reaches the meeting record too
    EXPECT_EQ(gtMeetInfo.hy_keyshowresult, 1);
    gSysPar.keyboardtype = savedModel;

    EXPECT_EQ(gtMeetInfo.hy_name, "年会");
    EXPECT_EQ(gtMeetInfo.hy_manproper, 3);
    EXPECT_EQ(gtMeetInfo.hy_icvote, 0) << "only a stored 1 means card sign-in";
    EXPECT_EQ(gtMeetInfo.hy_signvote, 1);
    EXPECT_EQ(gtMeetInfo.hy_passman, 70000);
    EXPECT_EQ(gtMeetInfo.hy_keyshowresult, 1);
    EXPECT_FLOAT_EQ(gtMeetInfo.hy_passrate, 50.0f);
    EXPECT_EQ(gsSeatMapPar, kThreeSeats);
    EXPECT_EQ(giSeatCount, 3);

    // In key-press mode the order is by seat: "09" on seat 0, then seat 1, then seat 3. With
    // seatshowkeytag 0 the seat-3 delegate gets tag "13", and the seatless one gets none.
    ASSERT_EQ(giVoteManCount, 3);
    EXPECT_EQ(gtVoteMan[1].ry_no, "09") << "ordered by seat in key-press mode";
    EXPECT_EQ(gtVoteMan[2].ry_no, "01");
    EXPECT_EQ(gtVoteMan[3].KeyTag, "13");
    EXPECT_EQ(gtVoteMan[1].KeyTag, QString());
    EXPECT_TRUE(gtVoteMan[2].iVoteRight && gtVoteMan[2].iSignRight);
    EXPECT_EQ(gtSeatMap(1, 3).lShowState, ssNoKeypad);

    // In card mode the reload orders by ry_ic, so card 10 ("01") comes before cards 20 and 30.
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    EXPECT_EQ(gtVoteMan[1].ry_no, "01") << "ordered by card in card mode";

    // Input sizes: the delegate number by its own field.
    EXPECT_EQ(FieldMaxLen("ry_no"), "20");
    EXPECT_EQ(FieldMaxLen("hy_name"), "100");
    EXPECT_EQ(FieldMaxLen("ty_name"), "100");
    EXPECT_EQ(FieldMaxLen("ry_id"), "-1");
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(Delegates, LookUpsByKeyTagWorkWithSerialNumbers)
{
    PutMap(kThreeSeats);
    AddMan("1", 1, 10);
    AddMan("2", 2, 11, "乙");
    AddMan("5", 0, 12, "", "2026-01-01  08:00:00");
    gSysPar.seatshowkeytag = 1;
    LoadSeatMap();
    ASSERT_EQ(giVoteManCount, 3);

    // A first argument of 0 reads the second as a seat, and 1 reads it as a card. Seat 1's unnamed
    // delegate shows its keypad tag, and card 10 shows its card number.
    EXPECT_EQ(GetManShowName(0, 1), "S11号") << "an unnamed delegate shows its keypad";
    EXPECT_EQ(GetManShowName(1, 10), "10号");
    EXPECT_EQ(GetManShowName(0, 2), "乙");
    EXPECT_EQ(GetManShowName(0, 3), QString());
    EXPECT_EQ(GetManKeyTagBySeat(2), "S12");
    EXPECT_EQ(GetManKeyTagBySeat(0), QString());
    EXPECT_TRUE(GetManRightByKeyTag("S12", 0));
    EXPECT_TRUE(GetManRightByKeyTag("S12", 1));
    EXPECT_FALSE(GetManRightByKeyTag("S12", 2));
    EXPECT_FALSE(GetManRightByKeyTag("S99", 1));
    EXPECT_FALSE(IsKeySigned("")) << "the signed-in delegate without a seat has an empty key tag";
    // Only "5" has a stored time, so it counts as signed even without a seat.
    EXPECT_EQ(GetSignedCount(), 1);
    // No delegate holds card 1 (the cards are 10 to 12) or seat 0 with card 0, and 0 means not
    // found because the array starts at 1.
    EXPECT_EQ(FindVoteMan(2, 1), 0);
    EXPECT_EQ(FindVoteMan(0, 0), 0);
    EXPECT_EQ(FindVoteManById(gtVoteMan[2].ry_id), 2);
    EXPECT_EQ(FindVoteManById(999), 0);

    // RefreshManKeyTag rewrites the tags into numeric form; "0" is not the seatless delegate's
    // tag.
    gSysPar.seatshowkeytag = 0;
    RefreshManKeyTag();
    EXPECT_FALSE(GetManRightByKeyTag("0", 1));
    EXPECT_TRUE(GetManRightByKeyTag("12", 1));
}

TEST_F(Delegates, SignInTimesStayOnTheirOwnDelegates)
{
    // Seats 0 shared by several delegates and two delegates with the same card.
    PutMap(kThreeSeats);
    // A and B share card 7, three delegates share seat 0, and E has card 0.
    AddMan("A", 0, 7);
    AddMan("B", 0, 7);
    AddMan("C", 0, 3);
    AddMan("D", 1, 9);
    AddMan("E", 0, 0);
    LoadSeatMap();
    ASSERT_EQ(giVoteManCount, 5);

    std::map<QString, QString> want;
    // B, C and E get distinct times from their index, and the rest stay empty, so want holds every
    // delegate's expected time.
    for (int16_t i = 1; i <= giVoteManCount; ++i) {
        VoteManType& m = gtVoteMan[i];
        if (m.ry_no == "B" || m.ry_no == "C" || m.ry_no == "E")
            m.ry_signTime = QStringLiteral("2026-03-05  09:0%1:00").arg(i);
        want[m.ry_no] = m.ry_signTime;
    }
    ASSERT_TRUE(SaveSignResult());
    EXPECT_EQ(StoredTimes(), want);

    // Read back in the other order, changed and saved again.
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    for (int16_t i = 1; i <= giVoteManCount; ++i)
        EXPECT_EQ(gtVoteMan[i].ry_signTime, want[gtVoteMan[i].ry_no]) << gtVoteMan[i].ry_no.toStdString();
    // Whichever of A and B the card-7 search finds loses its time, both in memory and in the
    // expectation.
    gtVoteMan[FindVoteMan(1, 7)].ry_signTime.clear();
    want[gtVoteMan[FindVoteMan(1, 7)].ry_no].clear();
    // The list's order is not the table's: each time still goes to its own row.
    std::reverse(gtVoteMan.begin() + 1, gtVoteMan.end());
    ASSERT_TRUE(SaveSignResult());
    EXPECT_EQ(StoredTimes(), want);

    // A card shared by two rows changes neither row.
    SaveSingInTime(2, true, 7);
    EXPECT_EQ(StoredTimes(), want);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(Delegates, SingleSignInStampsAndClearsFileAndMemory)
{
    PutMap(kThreeSeats);
    AddMan("1", 1, 10);
    AddMan("2", 2, 11);
    LoadSeatMap();
    const QString now = QStringLiteral("2026-03-05  09:30:15");

    // Seat 2 signs in, and both its stored row and its array entry get the frozen clock's time.
    SaveSingInTime(2, true, 0);
    EXPECT_EQ(StoredTimes()["2"], now);
    EXPECT_EQ(gtVoteMan[FindVoteMan(0, 2)].ry_signTime, now);
    // Seat 0 and the empty seat 3 change nothing, so delegate "1" stays unsigned.
    SaveSingInTime(0, true, 0);
    SaveSingInTime(3, true, 0); // nobody there
    EXPECT_EQ(StoredTimes()["1"], QString());

    // Card mode: taking the card out clears both the time and the seat.
    gtMeetInfo.hy_icvote = 1;
    LoadVoteMan();
    // Taking out card 11 clears that delegate's stored seat and time.
    SaveSingInTime(2, false, 11);
    ASSERT_TRUE(OpenAdoRst("Select ry_seat, ry_signTime From T_RY Where ry_no='2'"));
    EXPECT_EQ(gAdoRst.number(0, "ry_seat"), 0.0);
    EXPECT_EQ(gAdoRst.text(0, "ry_signTime"), QString());
    CloseAdoRst();

    // CleanDBSign zeroes the seats in memory and in the table alike.
    ASSERT_TRUE(CleanDBSign());
    EXPECT_EQ(gtVoteMan[1].ry_seat, 0);
    ASSERT_TRUE(OpenAdoRst("Select Max(ry_seat) As m From T_RY"));
    EXPECT_EQ(gAdoRst.number(0, "m"), 0.0);
    CloseAdoRst();

    // A name with a quote in it is still saved; an unknown id gives false.
    EXPECT_TRUE(UpdateManPhoto(gtVoteMan[1].ry_id, "O'Brien.jpg"));
    EXPECT_FALSE(UpdateManPhoto(9999, "x.jpg"));
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A meeting of as many delegates as the program takes, each on a seat of a
// hall of as many seats: every look-up, count and write over the delegates
// and the keypad table of as many keypads runs to the last entry and stops
// there, without wrapping round to an entry before the first.
TEST_F(Delegates, TheLargestMeetingIsWalkedToItsLastDelegate)
{
    // 32767 is the largest int16_t, the type of the seat arguments and loop indices here, so index
    // kMost is the last entry any loop can reach.
    constexpr int kMost = 32767;
    // The connection is closed while FillDelegates writes the rows into the meeting's database,
    // then opened again.
    CloseADOConn(QStringLiteral("test"));
    QString why;
    ASSERT_TRUE(FillDelegates(meeting_, kMost, &why)) << why.toStdString();
    ASSERT_TRUE(OpenADOConn());
    // One row of seats: seat n carries keypad n.
    QString map = QStringLiteral("1,%1,%1").arg(kMost);
    map.reserve(kMost * 24);
    for (int c = 1; c <= kMost; ++c)
        map += QStringLiteral("/1,%1,0,0,%1,0,%1,0,").arg(c);
    PutMap(map);

    ASSERT_TRUE(LoadSeatMap());
    ASSERT_EQ(giVoteManCount, kMost);
    EXPECT_EQ(gtVoteMan[kMost].ry_no, QStringLiteral("32767"));
    EXPECT_EQ(gtVoteMan[kMost].KeyTag, QStringLiteral("32767"));
    EXPECT_EQ(GetSignedCount(), 0);
    EXPECT_EQ(FindVoteMan(0, kMost), kMost);
    EXPECT_EQ(FindVoteMan(1, kMost), kMost);
    EXPECT_EQ(FindVoteManById(-1), 0);
    EXPECT_FALSE(IsKeySigned(QStringLiteral("无此键盘")));
    EXPECT_FALSE(GetManRightByKeyTag(QStringLiteral("无此键盘"), 0));

    // Signing in the last seat must reach the last entry of the array.
    ASSERT_TRUE(SaveSingInTime(kMost, true, 0));
    EXPECT_EQ(GetSignedCount(), 1);
    EXPECT_TRUE(IsKeySigned(QStringLiteral("32767")));
    ASSERT_TRUE(SaveSignResult());
    ASSERT_TRUE(CleanDBSign());
    EXPECT_EQ(GetSignedCount(), 0);

    // Card mode: a card read at a seat nobody holds walks every delegate.
    gtMeetInfo.hy_icvote = 1;
    EXPECT_EQ(SetManSeatByIC(0, kMost), CardSeat::Unchanged);

    // The empty first tag makes tag k land at index k; giKeyCount of kMost shows that the first
    // entry is not counted.
    QStringList tags{QString()};
    for (int k = 1; k <= kMost; ++k)
        tags << QString::number(k);
    IniKeyTable(tags);
    ASSERT_EQ(giKeyCount, kMost);
    EXPECT_EQ(FindKeyIndex(QStringLiteral("32767")), kMost);
    EXPECT_EQ(FindKeyIndex(QStringLiteral("无此键盘")), 0);
    gtKey[kMost].sKeyTag = QStringLiteral("改过"); // changed in place: found by the search
    EXPECT_EQ(FindKeyIndex(QStringLiteral("改过")), kMost);
    EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes[0].text.toStdString();
}

TEST_F(Delegates, GeneratedDelegatesReplaceAllOrNothing)
{
    // Three rows of four cells, one aisle in row 1.
    QString map = QStringLiteral("3,4,11");
    // The aisle at row 1, column 2 takes no seat, so the counter numbers the eleven real seats 101
    // to 111.
    for (int r = 1, seat = 0; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            map += (r == 1 && c == 2)
                       ? QStringLiteral("/1,2,0,1,0,0,0,0,")
                       : QStringLiteral("/%1,%2,0,0,%3,0,%3,0,").arg(r).arg(c).arg(++seat + 100);
    PutMap(map);
    AddMan("old", 5, 5, "旧代表");
    LoadSeatMap();

    // The generated rows replace "old": 11 of them, numbered and carded 1 to 11, on seats 101 to
    // 111.
    ASSERT_TRUE(AutoCreatDBMan(1));
    ASSERT_TRUE(OpenAdoRst("Select * From T_RY Order By ry_id"));
    ASSERT_EQ(gAdoRst.count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(gAdoRst.text(i, "ry_no"), QString::number(i + 1));
        EXPECT_EQ(gAdoRst.number(i, "ry_ic"), i + 1);
        EXPECT_EQ(gAdoRst.number(i, "ry_seat"), 101 + i);
        EXPECT_EQ(gAdoRst.number(i, "ry_mike"), 1);
        EXPECT_EQ(gAdoRst.text(i, "ry_function"), "1,1");
        EXPECT_EQ(gAdoRst.text(i, "ry_name"), QString());
    }
    CloseAdoRst();

    // A write that fails half-way leaves the delegates as they were.
    ASSERT_EQ(AdoConnExecute("Create Trigger stop_five Before Insert On T_RY When New.ry_no='5' "
                             "Begin Select Raise(Abort, 'full'); End"),
              0);
    EXPECT_FALSE(AutoCreatDBMan(0));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "mdlDbPrivate_AutoCreatDBMan");
    ASSERT_TRUE(OpenAdoRst("Select Count(*) As n, Max(ry_mike) As m From T_RY"));
    EXPECT_EQ(gAdoRst.number(0, "n"), 11.0);
    EXPECT_EQ(gAdoRst.number(0, "m"), 1.0);
    CloseAdoRst();

    // With an empty seat map there is nothing to generate, and the call fails.
    GetSeatMap(QString());
    EXPECT_FALSE(AutoCreatDBMan(0)) << "no seats, nothing generated";
}

} // namespace
} // namespace vt::test
