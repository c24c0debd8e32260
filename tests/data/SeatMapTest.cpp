/*
 * Tests the seat map's stored text and the lookups built on it. GetSeatMap parses
 * "rows,cols,count/cell/cell…" into the global grid gtSeatMap and the counts giMapRows, giMapCols
 * and giSeatCount; LetSeatMap writes the grid back and recounts the seats, and text that cannot be
 * parsed leaves an empty grid and a box titled mdlMeetMap_GetSeatMap. Key tags tie seats to
 * keypads by keypad number or, with gSysPar.seatshowkeytag set, by serial number. Tests also cover
 * the free and taken seat sets and how delegates are placed by seat or by card, which depends on
 * the key table and gtMeetInfo.hy_icvote. The fixture resets these globals around each test.
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"

#include <gtest/gtest.h>
#include <memory>

namespace vt::test
{
namespace
{

class SeatMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Boxes are cleared first and last so each test counts only its own reports.
        Boxes().clear();
        app_ = std::make_unique<TempApp>(); // reports go to its error log
        savedShowTag_ = gSysPar.seatshowkeytag;
        // Zero makes key tags come from keypad numbers; the test that sets it to 1 has the saved
        // value put back in TearDown.
        gSysPar.seatshowkeytag = 0;
        gtMeetInfo = MeetInfoType{};
        // An empty string empties the map without a report, as the broken-text cases confirm.
        GetSeatMap(QString());
    }
    void TearDown() override
    {
        gSysPar.seatshowkeytag = savedShowTag_;
        GetSeatMap(QString());
        // Empties the key table that the card tests fill.
        IniKeyTable({});
        app_.reset();
        Boxes().clear();
    }
    // A delegate list of our own, as if loaded.
    static void SetMen(const std::vector<VoteManType>& men)
    {
        // Slot 0 is an empty placeholder; delegates sit at 1..giVoteManCount, as the tests index
        // them.
        gtVoteMan.assign(1, VoteManType{});
        gtVoteMan.insert(gtVoteMan.end(), men.begin(), men.end());
        giVoteManCount = static_cast<int16_t>(men.size());
        // Recomputes each delegate's KeyTag and each seat's show state from the current map.
        RefreshManKeyTag();
    }
    static VoteManType Man(int32_t id, int16_t seat, int16_t ic, const char* name = "")
    {
        VoteManType m;
        m.ry_id = id;
        m.ry_no = QString::number(id);
        m.ry_seat = seat;
        m.ry_ic = ic;
        m.ry_name = QString::fromUtf8(name);
        return m;
    }
    int16_t savedShowTag_ = 0;
    std::unique_ptr<TempApp> app_;
};

// A rows × cols hall: every fifth cell an aisle, seats numbered in order, keypads
// numbered from 100 and every third seat with a text SN.
QString MakeHall(int16_t rows, int16_t cols)
{
    // A cell is an aisle when (r*cols+c)%5 is 0: in a 3×4 hall (1,1) gives 5, an aisle, and (1,2)
    // gives 6, seat 1.
    IniArySeatMap(rows, cols);
    int16_t seat = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            SeatType& s = gtSeatMap(r, c);
            s.iRowNo = static_cast<int16_t>(r);
            s.iColNo = static_cast<int16_t>(c);
            if ((r * cols + c) % 5 == 0) {
                s.lSeatState = ssAisle;
                continue;
            }
            ++seat;
            s.iSeatNo = seat;
            // Zone, base, keypad and spare all get different values (spare negative), so a round
            // trip that mixed up fields would not match.
            s.iZoneNo = static_cast<int16_t>(r % 3);
            s.iBaseNo = static_cast<int16_t>(1 + c % 2);
            s.iKeyNo = static_cast<int16_t>(100 + seat);
            s.iSpare = static_cast<int16_t>(-seat);
            // Only every third seat gets an SN, so both empty and text SNs are round-tripped.
            if (seat % 3 == 0)
                s.sKeySN = QStringLiteral("SN%1A").arg(seat);
            // Test value and show state are set but are not among the stored fields; the round
            // trip expects the test value to come back empty.
            s.sTestValue = QStringLiteral("test");
            s.lShowState = 2;
        }
    }
    return LetSeatMap();
}

// Copies the 1-based grid row by row, for comparing two parses cell by cell.
std::vector<SeatType> Cells()
{
    std::vector<SeatType> v;
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c)
            v.push_back(gtSeatMap(r, c));
    return v;
}

// Compares only the fields the text keeps, leaving out sTestValue and lShowState.
void ExpectSameStored(const std::vector<SeatType>& a, const std::vector<SeatType>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].lSeatState, b[i].lSeatState);
        EXPECT_EQ(a[i].iSeatNo, b[i].iSeatNo);
        EXPECT_EQ(a[i].iZoneNo, b[i].iZoneNo);
        EXPECT_EQ(a[i].iBaseNo, b[i].iBaseNo);
        EXPECT_EQ(a[i].iKeyNo, b[i].iKeyNo);
        EXPECT_EQ(a[i].iRowNo, b[i].iRowNo);
        EXPECT_EQ(a[i].iColNo, b[i].iColNo);
        EXPECT_EQ(a[i].iSpare, b[i].iSpare);
        EXPECT_EQ(a[i].sKeySN, b[i].sKeySN);
    }
}

TEST_F(SeatMap, StoredTextRoundTripsEveryStoredField)
{
    const struct {
        int16_t rows, cols;
    } halls[] = {{1, 1}, {3, 4}, {7, 2}, {60, 60}};
    for (const auto& h : halls) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(h.rows).arg(h.cols).toStdString());
        const QString text = MakeHall(h.rows, h.cols);
        const auto before = Cells();
        // MakeHall ends in LetSeatMap, which leaves the seat count in giSeatCount.
        const int16_t seats = giSeatCount;
        GetSeatMap(text);
        EXPECT_EQ(giMapRows, h.rows);
        EXPECT_EQ(giMapCols, h.cols);
        EXPECT_EQ(giSeatCount, seats);
        ExpectSameStored(Cells(), before);
        EXPECT_TRUE(gtSeatMap(1, 1).sTestValue.isEmpty()) << "test values are never stored";
        // Writing the parsed map back gives the same text, character for character.
        EXPECT_EQ(LetSeatMap(), text);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SeatMap, StoredTextHasTheDocumentedShape)
{
    const QString text = QStringLiteral("1,2,1/1,1,1,0,1,1,1,0,/1,2,0,1,0,0,0,0,");
    GetSeatMap(text);
    EXPECT_EQ(gtSeatMap(1, 1).iSeatNo, 1);
    EXPECT_EQ(gtSeatMap(1, 2).lSeatState, ssAisle);
    EXPECT_EQ(LetSeatMap(), text);

    // The header's count is taken as it stands; writing counts the seats.
    GetSeatMap("2,3,5/0,0,0,0,1,0,0,0,/0,0,0,1,0,0,0,0,/0,0,0,0,2,0,0,0,/0,0,0,0,3,0,0,0,/0,0,0,0,4,0,0,0,"
               "/0,0,0,0,5,0,0,0,");
    // Five seats and one aisle, so the header's 5 is also the real count here.
    EXPECT_EQ(giSeatCount, 5);
    EXPECT_TRUE(LetSeatMap().startsWith("2,3,5/"));
    gtSeatMap(2, 3).lSeatState = ssAisle;
    // Turning the last cell into an aisle makes LetSeatMap count 4 and update giSeatCount to
    // match.
    EXPECT_TRUE(LetSeatMap().startsWith("2,3,4/"));
    EXPECT_EQ(giSeatCount, 4);

    // A header alone gives a grid of numbered-0 seats.
    GetSeatMap("2,3,5");
    EXPECT_EQ(giMapRows, 2);
    EXPECT_EQ(giMapCols, 3);
    EXPECT_EQ(gtSeatMap(2, 3).lSeatState, ssSeat);
    // The header says 5 but all six default cells are seats, so writing counts 6.
    EXPECT_TRUE(LetSeatMap().startsWith("2,3,6/"));

    IniArySeatMap(0, 4);
    // A grid with no rows is written as empty text.
    EXPECT_EQ(LetSeatMap(), QString());
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SeatMap, BrokenTextGivesAnEmptyMapAndAReport)
{
    const struct {
        const char* text;
        bool reported;
    } cases[] = {
        {"", false},
        {"2,3", true},
        {"2,3,5,1", true},
        {"1,2,2/1,1,1,0,1,1,1,0,/1,2,0,0,2", true},        // a cell of five fields
        {"1,1,1/1,1,1,0,1,1,1,0,/1,2,0,0,2,1,2,0,", true}, // more cells than the grid
        {"1,1,1/1,1,1,0,99999,1,1,0,", true},              // a seat number beyond 16 bits
        {"40000,2,1", true},                               // a row count beyond 16 bits
        {"30000,30000,1", true},                           // a grid no hall has
        {"garbage", true},
        {"//////", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from a filled 3×3 hall, so a failed parse has to clear it visibly.
        MakeHall(3, 3);
        Boxes().clear();
        GetSeatMap(QString::fromUtf8(c.text));
        EXPECT_EQ(gtSeatMap.rows(), 0);
        EXPECT_EQ(giSeatCount, 0);
        EXPECT_EQ(LetSeatMap(), QString());
        ASSERT_EQ(Boxes().boxes.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(Boxes().boxes[0].title, "mdlMeetMap_GetSeatMap");
        }
    }
}

// Seats and their keypads are numbered, counted and scanned in 16 bits: a map
// of more real seats than that is refused with how many it holds and how many
// the program takes (aisles do not count).
TEST_F(SeatMap, AMapOfMoreSeatsThanTheProgramNumbersIsRefused)
{
    // Two rows of 16384 cells: the first `seats` are seats, the rest aisles.
    const auto hall = [](int seats) {
        // The header's count stays 32767; only the cells decide how many seats there are, and
        // std::min keeps every seat and keypad number within 16 bits so the seat count alone
        // exceeds the limit.
        QString t = QStringLiteral("2,16384,32767");
        for (int i = 1; i <= 32768; ++i)
            t += i <= seats ? QStringLiteral("/1,1,0,0,%1,0,%1,0,").arg(std::min(i, 32767))
                            : QStringLiteral("/1,1,0,1,0,0,0,0,");
        return t;
    };
    MakeHall(3, 3);
    Boxes().clear();
    GetSeatMap(hall(32768));
    EXPECT_EQ(gtSeatMap.rows(), 0);
    EXPECT_EQ(giSeatCount, 0);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text,
              QStringLiteral("座位图有32768个座位，本系统最多可用32767个。座位图已清空，会议文件中的数据未改动。"));

    Boxes().clear();
    GetSeatMap(hall(32767));
    EXPECT_EQ(gtSeatMap.cols(), 16384);
    QStringList tags;
    EXPECT_EQ(GetSeatScanID(tags), 32767);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SeatMap, KeyTagsComeFromKeypadNumbersOrSerialNumbers)
{
    // Row 1: seat 1 (keypad 12, SN "A-01"), aisle, seat 2 (keypad 0, no SN), seat 1 again (keypad 13).
    GetSeatMap("2,4,5/1,1,0,0,1,0,12,0,A-01/1,2,0,1,0,0,0,0,/1,3,0,0,2,0,0,0,/1,4,0,0,1,0,13,0,B-02"
               "/2,1,0,0,3,0,7,0,0007/2,2,0,1,9,0,9,0,9/2,3,0,0,0,0,0,0,/2,4,0,0,4,0,4,0,4");
    // Seat number 1 appears twice, at (1,1) and (1,4), and (2,2) is an aisle that still carries
    // seat and keypad 9.
    ASSERT_EQ(giMapCols, 4);
    EXPECT_EQ(GetSeatKeyTag(1, 1), "12");
    EXPECT_EQ(GetSeatKeyTag(1, 3), "0");
    // Row 3 lies outside the two-row map, so no tag.
    EXPECT_EQ(GetSeatKeyTag(3, 1), QString());
    EXPECT_EQ(GetKeyTagBySeatNo(1), "12") << "the first seat of a repeated number wins";
    EXPECT_EQ(GetSeatNoByKeyTag("13"), 1);
    EXPECT_EQ(GetSeatNoByKeyTag("9"), 9) << "aisles are searched too";
    // Tag "0" finds no seat, although (1,3) has keypad 0.
    EXPECT_EQ(GetSeatNoByKeyTag("0"), 0);
    int16_t r = -1, c = -1;
    EXPECT_FALSE(GetSeatRowColByKeyTag("9", r, c)) << "only real seats";
    // A failed lookup sets the row to 0.
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(GetSeatRowColByNo(1, r, c));
    // Row times 100 plus column: 101 is row 1, column 1.
    EXPECT_EQ(r * 100 + c, 101);
    // The aisle's 9 is not counted; the highest real seat number is 4 at (2,4).
    EXPECT_EQ(GetMaxSeatNumber(), 4);

    QStringList ids;
    EXPECT_EQ(GetSeatScanID(ids), 6);
    // Index 0 is empty, then one tag per real seat in row order; aisles are skipped and the seat
    // numbered 0 at (2,3) still gives "0".
    EXPECT_EQ(ids, QStringList({"", "12", "0", "13", "7", "0", "4"}));

    gSysPar.seatshowkeytag = 1;
    EXPECT_EQ(GetSeatKeyTag(1, 1), "A-01");
    // (1,3) has no SN, so under SN tags it has no tag.
    EXPECT_EQ(GetSeatKeyTag(1, 3), QString());
    EXPECT_EQ(GetSeatNoByKeyTag("B-02"), 1) << "a serial number that is no number is found as text";
    EXPECT_EQ(GetSeatNoByKeyTag("0007"), 3);
    EXPECT_TRUE(GetSeatRowColByKeyTag("0007", r, c));
    EXPECT_EQ(r * 100 + c, 201);
    EXPECT_EQ(GetKeyNoByKeyTag("B-02"), 13);
    // Tags are compared case by case: "b-02" finds no keypad.
    EXPECT_EQ(GetKeyNoByKeyTag("b-02"), 0);

    const struct {
        int16_t row, col, seat;
    } byRowCol[] = {{1, 1, 1}, {1, 2, 0}, {0, 5, 0}, {3, 1, 0}, {1, 5, 0}, {2, 4, 4}, {-1, -1, 0}};
    for (const auto& x : byRowCol)
        EXPECT_EQ(GetSeatNoByRowCol(x.row, x.col), x.seat) << x.row << "," << x.col;
}

TEST_F(SeatMap, FreeAndTakenSeatSetsMoveNumbersInOrder)
{
    GetSeatMap("1,5,4/1,1,0,0,3,0,1,0,/1,2,0,1,0,0,0,0,/1,3,0,0,1,0,2,0,/1,4,0,0,3,0,3,0,/1,5,0,0,0,0,4,0,");
    InitSeatNumHave();
    // Keys keep map order with a repeated number taken once, from its first cell (1,1); the aisle
    // is left out and the value is the cell's stored text.
    EXPECT_EQ(gdSeatFree.keys(), (std::vector<int16_t>{3, 1, 0}));
    EXPECT_EQ(gdSeatFree.value(3), "1,1,0,0,3,0,1,0,");
    EXPECT_EQ(gdSeatTaken.count(), 0);

    SetSeatNumHave(1, false, "D07");
    // Taking a seat moves its cell text to the taken set with the SN appended after the last
    // comma.
    EXPECT_EQ(gdSeatTaken.value(1), "1,3,0,0,1,0,2,0,D07");
    EXPECT_FALSE(gdSeatFree.contains(1));
    SetSeatNumHave(1, false, "D08"); // not free: nothing
    SetSeatNumHave(3, true, "");     // not taken: nothing
    // Seat 42 is not in the map, so nothing changes.
    SetSeatNumHave(42, false, "D09");
    EXPECT_EQ(gdSeatTaken.value(1), "1,3,0,0,1,0,2,0,D07");
    EXPECT_EQ(gdSeatFree.keys(), (std::vector<int16_t>{3, 0}));

    SetSeatNumHave(1, true, "");
    // Releasing drops the SN again and appends the seat after the free seats that remain.
    EXPECT_EQ(gdSeatFree.keys(), (std::vector<int16_t>{3, 0, 1})) << "a released seat goes to the end";
    EXPECT_EQ(gdSeatFree.value(1), "1,3,0,0,1,0,2,0,");
    EXPECT_EQ(gdSeatTaken.count(), 0);
}

TEST_F(SeatMap, DisplayStatesMarkSeatsWithoutADelegatesKeypad)
{
    GetSeatMap("1,4,3/1,1,0,0,1,0,11,0,/1,2,0,1,0,0,0,0,/1,3,0,0,2,0,12,0,/1,4,0,0,3,0,13,0,");
    // Delegates in seats 1 and 3 and one unseated; seat 2 at (1,3) has no delegate and is drawn as
    // having no keypad.
    SetMen({Man(1, 1, 5), Man(2, 3, 6), Man(3, 0, 7)});
    EXPECT_EQ(gtVoteMan[1].KeyTag, "11");
    EXPECT_EQ(gtVoteMan[3].KeyTag, QString());
    EXPECT_EQ(gtSeatMap(1, 1).lShowState, ssSeat);
    EXPECT_EQ(gtSeatMap(1, 2).lShowState, ssAisle);
    EXPECT_EQ(gtSeatMap(1, 3).lShowState, ssNoKeypad);
    EXPECT_EQ(gtSeatMap(1, 4).lShowState, ssSeat);
    gtMeetInfo.hy_icvote = 1;
    RefreshManKeyTag();
    EXPECT_EQ(gtSeatMap(1, 3).lShowState, ssSeat) << "card sign-in draws every seat as a seat";

    EXPECT_EQ(GetManIndexBySeat(3), 2);
    EXPECT_EQ(GetManIndexByIC(7), 3);
    EXPECT_EQ(GetManIndexByIC(0), 0);
    // Moving delegate 3 to seat 2 gives it that seat's keypad tag 12.
    SetManSeat(3, 2);
    EXPECT_EQ(gtVoteMan[3].KeyTag, "12");
}

TEST_F(SeatMap, CardAtATakenSeatMovesTheHolderOnlyWhenItsKeypadScans)
{
    GetSeatMap("1,3,3/1,1,0,0,1,0,11,0,/1,2,0,0,2,0,12,0,/1,3,0,0,3,0,13,0,");
    gtMeetInfo.hy_icvote = 1;
    // Each run puts 甲 signed in at seat 1 and 乙, card 6, unseated, then builds the key table from
    // the scan list (index 0 empty) with every keypad signed in.
    const auto setUp = [&](const QStringList& scan) {
        SetMen({Man(1, 1, 5, "甲"), Man(2, 0, 6, "乙")});
        gtVoteMan[1].ry_signTime = "2026-01-01  08:00:00";
        IniKeyTable(scan);
        for (int i = 1; i <= giKeyCount; ++i)
            gtKey[i].bytState = ksSigned;
    };

    // Keypad 11 of seat 1 is not scanned: 乙 is placed at seat 1 and 甲 stays there as well.
    setUp({"", "12"}); // seat 1's keypad does not take part
    EXPECT_EQ(SetManSeatByIC(6, 1), CardSeat::Placed);
    EXPECT_EQ(gtVoteMan[1].ry_seat, 1) << "the holder stays";
    EXPECT_EQ(gtVoteMan[2].ry_seat, 1);
    EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty());

    // With 11 scanned the holder 甲 loses the seat and its sign-in, and keypad 11 (gtKey[1]) goes
    // back to ksNone.
    setUp({"", "11", "12"});
    EXPECT_EQ(SetManSeatByIC(6, 1), CardSeat::Placed);
    EXPECT_EQ(gtVoteMan[1].ry_seat, 0);
    EXPECT_TRUE(gtVoteMan[1].ry_signTime.isEmpty());
    EXPECT_EQ(gtKey[1].bytState, ksNone);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 1);
    EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty()) << "the new holder keeps its own sign-in";
    EXPECT_EQ(gtVoteMan[2].KeyTag, "11");

    // Taking the card out frees the seat.
    EXPECT_EQ(SetManSeatByIC(0, 1), CardSeat::Unchanged);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 0);
    EXPECT_TRUE(gtVoteMan[2].ry_signTime.isEmpty());

    setUp({"", "11"});
    // 甲 moves from seat 1 to seat 2, and keypad 11 of the seat left behind is reset.
    EXPECT_EQ(SetManSeatByIC(5, 2), CardSeat::Placed) << "a delegate moving to another seat";
    EXPECT_EQ(gtVoteMan[1].ry_seat, 2);
    EXPECT_EQ(gtKey[1].bytState, ksNone);
    EXPECT_EQ(SetManSeatByIC(5, 2), CardSeat::Unchanged) << "already there";
}

} // namespace
} // namespace vt::test
