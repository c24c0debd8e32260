// Every keypad counts exactly once in a stopped item: in the live counts, the
// stored result, the named answers (T_AJ), the result text and the result
// page rows; a written-in candidate counts for the candidate whatever the
// order of the write-in and the commit.
#include "LiveFixture.h"

namespace vt::test {
namespace {

class CountOnceTest : public LiveFixture {
protected:
    // n keypads, every delegate signed in, only signed-in delegates voting.
    void SignedInHall(int n)
    {
        Hall(n);
        gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:00:00'");
        LoadVoteMan();
        gtMeetInfo.hy_signvote = 1;
    }
    frmFlowScan* Started()
    {
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        EXPECT_TRUE(gbKeyScanning);
        return f;
    }
    // The eight fields of the stored result.
    QStringList StoredResult(int32_t id) const
    {
        QStringList fields;
        SplitEsc(fields, YaRow(id).value(1), QLatin1Char('|'));
        return fields;
    }
    static QStringList PageCounts()
    {
        QStringList out;
        for (int r = 0; r <= giVoteItemCount; ++r)
            out << gtVoteItem[size_t(r)].sName + QLatin1Char('=') + gtVoteItem[size_t(r)].sCount;
        return out;
    }
};

// Twelve delegates: five press 1 and then 0 under the last-press rule, one
// presses a key the key set does not have, one presses nothing.
TEST_F(CountOnceTest, WithdrawnAndOutOfSetKeysCountAsNotPressedOnly)
{
    SignedInHall(12);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1, 0);
    frmFlowScan* f = Started();
    ASSERT_EQ(giVoteItemCount, 3);
    for (int k = 1; k <= 8; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("1")));
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("0")));
    Press(9, QStringLiteral("2"));
    Press(10, QStringLiteral("2"));
    Press(11, QStringLiteral("3"));
    // Keys no option of the set names, as a base may hand them on.
    f->ShowPress(QStringLiteral("12"), QStringLiteral("1,7"));
    f->ShowPress(QStringLiteral("12"), QStringLiteral("1,A"));
    Second(f);
    EXPECT_EQ(gVoteResult.iPressed, 6);
    EXPECT_EQ(gVoteResult.iNoPress, 6);
    f->cmdScan_Click(0);

    const QStringList stored = StoredResult(id);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.mid(1, 5), (QStringList{"12", "12", "6", "6", "6/3/2/1"}));
    EXPECT_EQ(stored[6],
              QStringLiteral("应到人数:12\r实到人数:12\r\r赞成人数:3(25%)\r反对人数:2(17%)\r弃权人数:1(8%)\r"
                             "未按人数:6(50%)\r表决结果:未通过"));
    EXPECT_EQ(PageCounts(), (QStringList{"未按=6", "赞成=3", "反对=2", "弃权=1"}));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|", "2:|", "3:|", "4:|", "5:|", "6:|1", "7:|1", "8:|1", "9:|2",
                                       "10:|2", "11:|3", "12:|"}));
}

// Under the first-press rule a later 0 changes nothing.
TEST_F(CountOnceTest, FirstPressKeepsItsAnswerAfterAZero)
{
    SignedInHall(4);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1, 1);
    frmFlowScan* f = Started();
    for (int k = 1; k <= 3; ++k)
        Press(k, QStringLiteral("1"));
    for (int k = 1; k <= 2; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,0"));
    f->cmdScan_Click(0);
    const QStringList stored = StoredResult(id);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.mid(3, 3), (QStringList{"3", "1", "1/3/0/0"}));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1", "4:|"}));
}

class WriteInCandidateTest : public CountOnceTest {
protected:
    // A named list election of 乙 and 丙 (甲 is listed but not standing), with write-ins.
    frmFlowScan* Election(int keypads)
    {
        SignedInHall(keypads);
        id = Item(QStringLiteral("选举"), 34, Par({"", "0", "3", "2", "1", "1", "0"}), 0, 0, 1, 0,
                  Par({"2", "甲//乙//丙", "0//1//1", "0", "0"}));
        return Started();
    }
    int32_t id = 0;
};

// The ballot's own list knows nothing of the write-in: it commits 丙 as 0.
TEST_F(WriteInCandidateTest, CountsOnceForTheCandidateBeforeOrAfterTheCommit)
{
    frmFlowScan* f = Election(4);
    ASSERT_EQ(giElectCandidates, 2);
    // 1: the write-in first, then the commit.
    f->ShowElector(1, 1, QStringLiteral("01丙"));
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,2=1,3=0"));
    // 2: the commit first, then the write-in.
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,2=1,3=0"));
    f->ShowElector(2, 1, QStringLiteral("01丙"));
    // 3: chose 丙 and wrote the name in as well: still one vote.
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,2=0,3=1"));
    f->ShowElector(3, 1, QStringLiteral("01丙"));
    // 4: a write-in of a name that is no candidate, committed.
    f->ShowElector(4, 1, QStringLiteral("01赵六"));
    f->ShowPress(QStringLiteral("4"), QStringLiteral("1,2=0,3=0"));
    f->cmdScan_Click(0);

    EXPECT_EQ(PageCounts(), (QStringList{"乙=2", "丙=3", "赵六=1"}));
    const QStringList stored = StoredResult(id);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.mid(3, 2), (QStringList{"4", "0"}));
    EXPECT_EQ(stored[5], QStringLiteral("2/3/1"));
    EXPECT_EQ(SplitWriteIns(stored[7]), QStringList{QStringLiteral("赵六")});
    EXPECT_EQ(AjRows(id), (QStringList{"1:丙|1|0|", "2:丙|1|0|", "3:丙|0|1|", "4:赵六|0|0|"}));
}

} // namespace
} // namespace vt::test
