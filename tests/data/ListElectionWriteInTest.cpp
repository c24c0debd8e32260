#include "data/CountingFixture.h"

namespace vt::test
{
namespace
{

class ListElectionWriteIn : public CountingFixture
{
protected:
    static void Prepare2()
    {
        Prepare(34, 0, Par({"", "0", "2", "1", "0", "1", "1"}), Par({"1", "甲//乙", "1//1", "0", "0"}));
    }
    // One keypad choosing candidate 2 with the escaped write-in list col0.
    static void Keypad(const QString& col0)
    {
        Attendance(1, 1);
        Keypads(1, 2);
        gsValidKey.at(1, 0) = col0;
        gsValidKey.at(1, 1) = QStringLiteral("0");
        gsValidKey.at(1, 2) = QStringLiteral("1");
        gtKey[1].bPressed = true;
    }
};

// The live console counts a list election right after its scan: the item is
// prepared again with no stored write-in names, and the names come from the keypads.
TEST_F(ListElectionWriteIn, CandidateVotesStayInPlaceBesideWriteIns)
{
    Keypad(QStringLiteral("王五"));
    Prepare2();
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(tallies, "0/1/1");
    ASSERT_EQ(giVoteItemCount, 2);
    EXPECT_EQ(gtVoteItem[1].sName, QStringLiteral("乙"));
    EXPECT_EQ(gtVoteItem[1].sCount, QStringLiteral("1"));
    EXPECT_EQ(gtVoteItem[2].sName, QStringLiteral("王五"));
    EXPECT_EQ(gtVoteItem[2].sCount, QStringLiteral("1"));
}

// The table was prepared before the write-ins arrived: counting must not put
// the write-in in candidate 2's place.
TEST_F(ListElectionWriteIn, TablePreparedBeforeTheWriteInsGetsTheirRows)
{
    Keypad(QString());
    Prepare2();
    ASSERT_EQ(giVoteItemCount, 1);
    gsValidKey.at(1, 0) = QStringLiteral("王五");
    const auto [state, text, tallies] = Stat(true);
    EXPECT_EQ(tallies, "0/1/1");
    ASSERT_EQ(giVoteItemCount, 2);
    EXPECT_EQ(gtVoteItem[1].sCount, QStringLiteral("1"));
    EXPECT_EQ(gtVoteItem[2].sName, QStringLiteral("王五"));
    EXPECT_EQ(gVoteResult.sOtherName, QStringLiteral("王五"));
}

// A name holding "," is one name in the escaped list and in the stored names.
TEST_F(ListElectionWriteIn, NameWithCommaStaysOneName)
{
    const QStringList names{QStringLiteral("王,五"), QStringLiteral("赵六")};
    Keypad(JoinWriteIns(names));
    Prepare2();
    const auto [state, text, tallies] = Stat(true);
    ASSERT_EQ(giVoteItemCount, 3);
    EXPECT_EQ(gtVoteItem[2].sName, QStringLiteral("王,五"));
    EXPECT_EQ(gtVoteItem[3].sName, QStringLiteral("赵六"));
    EXPECT_EQ(tallies, "0/1/1/1");
    // Stored and read back as the same two names.
    EXPECT_EQ(gVoteResult.sOtherName, JoinWriteIns(names));
    InitOtherName(gVoteResult.sOtherName);
    EXPECT_EQ(gdOtherName.size(), 2);
    EXPECT_EQ(gdOtherName.value(QStringLiteral("王,五"), -1), 0);
}

} // namespace
} // namespace vt::test
