// Keypad answers reaching the live console: press rules, sign-in recording,
// batch commits, write-ins and manual keys, and a hall of 300 keypads.
#include "LiveFixture.h"
#include "data/mdlVoteKey.h"

namespace vt::test
{
namespace
{

class AnswerIntakeTest : public LiveFixture
{
protected:
    // The console on item 1 with its scan started.
    frmFlowScan* Started()
    {
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        EXPECT_TRUE(gbKeyScanning);
        return f;
    }
    static QString Valid(int key, int col = 1) { return gsValidKey.at(key, col); }
};

TEST_F(AnswerIntakeTest, FirstOrLastPressAndTheEmptyKey)
{
    struct Case {
        const char* name;
        int16_t availKey;
        QStringList presses; // key texts from keypad 1, in order
        QString valid;
        bool pressed;
    };
    const Case cases[] = {
        {"last press counts", 0, {"1,1", "1,2"}, "2", true},
        {"first press counts", 1, {"1,1", "1,2"}, "1", true},
        // A keypad counts once: the withdrawn answer is no longer counted.
        {"last press counts: a 0 withdraws the answer", 0, {"1,2", "1,0"}, "", false},
        {"first press counts: a 0 after it changes nothing", 1, {"1,2", "1,0"}, "2", true},
        {"first press counts: a 0 first is no answer, the next counts", 1, {"1,0", "1,1"}, "1", true},
        {"a key outside the key set leaves the answer before it", 0, {"1,2", "1,7"}, "2", true},
    };
    Hall(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
        Item(QStringLiteral("表决"), 0, VoteParText(), 0, 0, 0, c.availKey);
        frmFlowScan* f = Started();
        for (const QString& p : c.presses)
            f->ShowPress(QStringLiteral("1"), p);
        EXPECT_EQ(Valid(1), c.valid);
        EXPECT_EQ(gtKey[1].bPressed, c.pressed);
        EXPECT_TRUE(f->redrawPending());
        f->cmdScan_Click(0);
        delete f;
    }
}

// Key texts no keypad of the running item produces are dropped before they
// count or are stored, and logged once per keypad and fault.
TEST_F(AnswerIntakeTest, KeyTextsOfAnotherShapeAreDroppedAndLoggedOnce)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Started();
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("2"));
    const struct {
        QString key;
        const char* fault;
    } junk[] = {
        {QString(10240, QLatin1Char('1')), "过长"},
        {QStringLiteral("-1"), "不是数字"},
        {QStringLiteral("2147483648"), "超出范围"},
        {QStringLiteral("9"), "超出范围"},
        {QStringLiteral("1\x01"), "含控制字符"},
        {QStringLiteral("\x1b[2J"), "含控制字符"},
        {QStringLiteral("1\n2"), "含控制字符"},
        {QStringLiteral("1=1"), "不是数字"},
    };
    for (const auto& j : junk) {
        for (int k = 1; k <= 3; ++k) {
            // Twice each: the second is dropped without a new log line.
            f->ShowPress(QString::number(k), QStringLiteral("1,") + j.key);
            f->ShowPress(QString::number(k), QStringLiteral("1,") + j.key);
        }
    }
    // Not the "1," of a vote answer at all.
    f->ShowPress(QStringLiteral("3"), QStringLiteral("2"));
    EXPECT_EQ(Valid(1), QStringLiteral("1"));
    EXPECT_EQ(Valid(2), QStringLiteral("2"));
    EXPECT_EQ(Valid(3), QString());
    EXPECT_EQ(gsRecvKey.at(3, 1), QString());
    EXPECT_TRUE(gtKey[1].bPressed && gtKey[2].bPressed && !gtKey[3].bPressed);
    f->cmdScan_Click(0);
    EXPECT_EQ(gVoteResult.iPressed, 2);
    SqlStatement st = gAdoConn->prepare("Select aj_key From T_AJ Where ya_id=? Order By ry_id");
    st.bindAll({id});
    QStringList keys;
    while (st.next())
        keys << st.text(0);
    EXPECT_EQ(keys, (QStringList{"|1", "|2", "|"}));

    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int k = 1; k <= 3; ++k) {
        for (const char* fault : {"过长", "不是数字", "超出范围", "含控制字符"}) {
            const QString what = QStringLiteral("键盘%1的按键值%2").arg(k).arg(QString::fromUtf8(fault));
            EXPECT_EQ(lines.filter(what).size(), 1) << what.toStdString();
        }
    }
    EXPECT_EQ(lines.filter(QStringLiteral("键盘3的按键值格式不符")).size(), 1);
    for (const QString& line : lines)
        EXPECT_LT(line.size(), 200) << "a dropped key text is not written out whole";
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Events of another keypad SDK object than the vote's, as a base may send
// them, leave the running vote as it was.
TEST_F(AnswerIntakeTest, AnotherObjectsEventsDoNotChangeARunningVote)
{
    Hall(2);
    Item(QStringLiteral("表决"), 0, VoteParText(), 1);
    frmFlowScan* f = Started();
    Press(1, QStringLiteral("1"));
    auto event = [](SdkEventKind kind, SdkTarget target, int n0, const QString& text) {
        SdkEvent ev;
        ev.kind = kind;
        ev.target = target;
        ev.keyId = 1;
        ev.n[0] = n0;
        ev.text = text;
        ev.baseTag = QStringLiteral("1");
        return ev;
    };
    sim.injectEvent(event(SdkEventKind::KeyStatus, SdkTarget::Signin, 1, QStringLiteral("2")));
    sim.injectEvent(event(SdkEventKind::KeyStatus, SdkTarget::Election, 1, QStringLiteral("1=1")));
    sim.injectEvent(event(SdkEventKind::KeyStatus, SdkTarget::BatchVote, 1, QString()));
    sim.injectEvent(event(SdkEventKind::KeyStatus, SdkTarget::Evaluation, 0, QStringLiteral("0")));
    Deliver();
    EXPECT_EQ(Valid(1), QStringLiteral("1"));
    EXPECT_EQ(gsRecvKey.at(1, 1), QStringLiteral("1"));
    EXPECT_TRUE(gtKey[1].bPressed);
    f->cmdScan_Click(0);
    EXPECT_EQ(gVoteResult.iPressed, 1);
}

// A list answer is the commit flag, then code=value pairs. A pair whose code
// names no standing candidate or sub-item is skipped and the rest counts (a
// keypad may present more names than the item has), logged once per keypad;
// a text that is malformed is refused whole.
TEST_F(AnswerIntakeTest, ListAnswersSkipCodesOfNoOptionAndRefuseMalformedTexts)
{
    Hall(4);
    const int32_t id = Item(QStringLiteral("选举"), 34, Par({"", "0", "3", "2", "1", "1", "0"}), 0, 0, 1, 0,
                            Par({"2", "甲//乙//丙", "0//1//1", "0", "0"}));
    frmFlowScan* f = Started();
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,2=1,3=0"));
    // Malformed: a value no keypad of the item gives, a commit flag other than 0 or 1, a pair
    // without "=", codes or values that are not digits, an overlong code, a control character.
    for (const char* key :
         {"1,2=2", "2,2=1", "1,2", "1,x=1", "1,2=-1", "1,99999999=1", "1,2=1,3=0,4", "1,2=1,3=\x1b"})
        f->ShowPress(QStringLiteral("2"), QString::fromUtf8(key));
    EXPECT_FALSE(gtKey[2].bPressed);
    EXPECT_EQ(gsRecvKey.at(2, 1), QString());
    EXPECT_EQ(gsRecvKey.at(2, 2), QString());
    // A keypad presenting six names for the two standing (and 甲, listed but not standing).
    f->ShowPress(QStringLiteral("3"), QStringLiteral("0,1=0,2=1,3=0,4=0,5=0,6=0"));
    EXPECT_EQ(gsRecvKey.at(3, 1), QStringLiteral("1"));
    EXPECT_FALSE(gtKey[3].bPressed);
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,1=1,2=1,3=1,4=1,0=1"));
    EXPECT_TRUE(gtKey[3].bPressed);
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,1=0,2=0,3=1,4=0,5=0,6=1"));
    EXPECT_EQ(Valid(3, 1), QStringLiteral("0"));
    EXPECT_EQ(Valid(3, 2), QStringLiteral("1"));
    // A commit whose only pair names nobody is a ballot without a choice.
    f->ShowPress(QStringLiteral("4"), QStringLiteral("1,9=1"));
    EXPECT_TRUE(gtKey[4].bPressed);
    f->cmdScan_Click(0);

    EXPECT_EQ(gVoteResult.iPressed, 3);
    QStringList stored;
    SplitEsc(stored, YaRow(id).value(1), QLatin1Char('|'));
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored[5], QStringLiteral("1/1"));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1|0|", "2:|||", "3:|0|1|", "4:|||"}));
    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("已跳过")).size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("键盘3的答案中代码1、4、5、6不是本项在选的候选人")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("键盘4的答案中代码9不是本项在选的候选人")).size(), 1);
    for (const char* fault : {"超出范围", "格式不符", "不是数字", "含控制字符"})
        EXPECT_EQ(lines.filter(QStringLiteral("键盘2的按键值") + QString::fromUtf8(fault)).size(), 1)
            << fault;
    EXPECT_TRUE(lines.filter(QStringLiteral("键盘1的")).isEmpty());
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Three candidates, two to elect, named: a keypad counts for at most two,
// however its answers and write-in names arrive; each keypad that tries more
// is logged once.
TEST_F(AnswerIntakeTest, AKeypadCountsForAtMostTheNumberToElect)
{
    Hall(4);
    const int32_t id = Item(QStringLiteral("选举"), 34, Par({"", "0", "3", "2", "1", "1", "0"}), 0, 0, 1, 0,
                            Par({"2", "甲//乙//丙", "1//1//1", "1", "0"}));
    frmFlowScan* f = Started();
    const QString k1 = QStringLiteral("1"), k2 = QStringLiteral("2"), k3 = QStringLiteral("3"),
                  k4 = QStringLiteral("4");
    // A keypad naming only the codes it changes: 甲 and 乙, then 丙, then a commit of 丙.
    for (const char* key : {"0,1=1,2=1", "0,3=1", "1,3=1"})
        f->ShowPress(k1, QString::fromLatin1(key));
    EXPECT_EQ(QStringList({gsRecvKey.at(1, 1), gsRecvKey.at(1, 2), gsRecvKey.at(1, 3)}),
              QStringList({"1", "1", ""}));
    EXPECT_FALSE(gtKey[1].bPressed);
    // The same after a commit of 甲 and 乙: the committed choice stays.
    for (const char* key : {"1,1=1,2=1", "0,3=1", "1,3=1"})
        f->ShowPress(k2, QString::fromLatin1(key));
    EXPECT_TRUE(gtKey[2].bPressed);
    EXPECT_EQ(Valid(2, 3), QString());
    // A write-in name is a choice: two candidates besides it are too many, one is not.
    f->ShowElector(3, 1, QStringLiteral("01王五"));
    f->ShowPress(k3, QStringLiteral("1,1=1,2=1"));
    EXPECT_FALSE(gtKey[3].bPressed);
    f->ShowPress(k3, QStringLiteral("1,1=1,2=0"));
    EXPECT_TRUE(gtKey[3].bPressed);
    // Names after a committed 甲: the second, and a candidate's name, would make three.
    f->ShowPress(k4, QStringLiteral("1,1=1"));
    f->ShowElector(4, 1, QStringLiteral("01王五"));
    f->ShowElector(4, 2, QStringLiteral("02赵六"));
    f->ShowElector(4, 3, QStringLiteral("03乙"));
    EXPECT_EQ(SplitWriteIns(Valid(4, 0)), QStringList{QStringLiteral("王五")});
    EXPECT_EQ(gsRecvKey.at(4, 2), QString());
    // After a commit the next name starts a new list: the old one does not count against it.
    f->ShowPress(k4, QStringLiteral("1,1=1"));
    f->ShowElector(4, 4, QStringLiteral("04乙"));
    EXPECT_EQ(SplitWriteIns(Valid(4, 0)), QStringList{QStringLiteral("乙")});
    EXPECT_EQ(gsRecvKey.at(4, 2), QStringLiteral("1"));
    f->ShowPress(k4, QStringLiteral("1,1=1,2=1"));
    f->cmdScan_Click(0);

    EXPECT_EQ(gVoteResult.iPressed, 3);
    QStringList stored;
    SplitEsc(stored, YaRow(id).value(1), QLatin1Char('|'));
    ASSERT_EQ(stored.size(), 8);
    // 甲 from keypads 2, 3 and 4; 乙 from 2 and 4; 王五 from 3.
    EXPECT_EQ(stored[5], QStringLiteral("3/2/0/1"));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|||", "2:|1|1|", QStringLiteral("3:王五|1|0|"), QStringLiteral("4:乙|1|1|")}));
    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("多于本项应选的2人")).size(), 4) << lines.join('\n').toStdString();
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(lines.filter(QStringLiteral("键盘%1的答案选中的人数多于本项应选的2人").arg(k)).size(), 1) << k;
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(AnswerIntakeTest, BatchAnswersSkipCodesOfNoSubItem)
{
    Hall(2);
    Item(QStringLiteral("批量"), 30, Par({"一//二", "0", "0", "0", "50", "0", "0", "0", "0"}), 0, 0, 0, 0,
         Par({"0", "1//1", "一//二", "1//1", "0", "0"}));
    frmFlowScan* f = Started();
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,1=2,2=3,3=1,4=1"));
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,1=1,2=3,3=2"));
    EXPECT_TRUE(gtKey[1].bPressed);
    EXPECT_EQ(Valid(1, 1), QStringLiteral("1"));
    EXPECT_EQ(Valid(1, 2), QStringLiteral("3"));
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,1=1,2=10"));
    EXPECT_FALSE(gtKey[2].bPressed);
    f->cmdScan_Click(0);
    EXPECT_EQ(gVoteResult.iPressed, 1);
    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("键盘1的答案中代码3、4不是本项的子项")).size(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("键盘2的按键值超出范围")).size(), 1);
}

// A key given with a leading zero is the key itself: the named answer stored
// and the tallies hold it in the one form the keypads give it.
TEST_F(AnswerIntakeTest, AKeyWithALeadingZeroIsStoredAsTheKey)
{
    Hall(3);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Started();
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,01"));
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,3"));
    f->ShowPress(QStringLiteral("2"), QStringLiteral("1,00"));
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,03"));
    EXPECT_EQ(Valid(1), QStringLiteral("1"));
    EXPECT_EQ(gsRecvKey.at(2, 1), QStringLiteral("0"));
    EXPECT_FALSE(gtKey[2].bPressed);
    f->cmdScan_Click(0);
    QStringList stored;
    SplitEsc(stored, YaRow(id).value(1), QLatin1Char('|'));
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.mid(3, 3), (QStringList{"2", "1", "1/1/0/1"}));
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|", "3:|3"}));
}

TEST_F(AnswerIntakeTest, OnlySignedInKeypadsAnswerWhenTheMeetingSaysSo)
{
    Hall(3);
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:00:00' Where ry_seat=2");
    LoadVoteMan();
    gtMeetInfo.hy_signvote = 1;
    Item(QStringLiteral("表决"), 0, VoteParText());
    frmFlowScan* f = Started();
    ASSERT_EQ(giKeyCount, 1); // only the signed-in delegate's keypad takes part
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("2"));
    EXPECT_EQ(FindKeyIndex(QStringLiteral("1")), 0);
    EXPECT_EQ(Valid(FindKeyIndex(QStringLiteral("2"))), QStringLiteral("2"));
    f->cmdScan_Click(0);
    EXPECT_EQ(gVoteResult.iPressed, 1);
}

TEST_F(AnswerIntakeTest, SignInMarksUnsignedPressesAndIgnoresRepeats)
{
    Hall(3);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    f->ShowPress(QStringLiteral("2"), QStringLiteral("3"));
    EXPECT_EQ(gtKey[2].bytState, ksPressedUnsigned);
    EXPECT_TRUE(gtKey[2].bPressed);
    EXPECT_FALSE(f->redrawPending());
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(gtKey[1].bytState, ksSigned);
    EXPECT_EQ(f->lastSignSeat(), 1);
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QStringLiteral("2026-12-12  09:00:00"));
    Clock::advance(60000);
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(gtVoteMan[1].ry_signTime, QStringLiteral("2026-12-12  09:00:00"));
    f->ShowPress(QStringLiteral("99"), QStringLiteral("1")); // not a keypad of the hall
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("1/3"));
    EXPECT_EQ(f->signerText(), QStringLiteral("代表1 签到"));
    EXPECT_TRUE(calls.contains(QStringLiteral("cmd 1/3")));
}

// With SN key tags the delegate is found by the tag as text.
TEST_F(AnswerIntakeTest, SerialNumberKeypadsSignInAndAnswerByName)
{
    Hall(3, true);
    sim.setMatchMode(4);
    Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("1")));
    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 3);
    EXPECT_EQ(gtMeetInfo.iPresentCount, 3);

    f->ShowFlow(0, false);
    f->cmdScan_Click(1);
    Press(2, QStringLiteral("2"));
    f->cmdScan_Click(0);
    SqlStatement st = gAdoConn->prepare("Select ry_id, aj_key From T_AJ Order By ry_id");
    QStringList rows;
    while (st.next())
        rows << st.text(0) + QLatin1Char(':') + st.text(1);
    EXPECT_EQ(rows, (QStringList{"1:|", "2:|2", "3:|"}));
}

TEST_F(AnswerIntakeTest, BatchVoteTakesOnlyCommittingEvents)
{
    Hall(2);
    Item(QStringLiteral("批量"), 30, Par({"一//二", "0", "0", "0", "50", "0", "0", "0", "0"}), 0, 0, 0, 0,
         Par({"0", "1//1", "一//二", "1//1", "0", "0"}));
    frmFlowScan* f = Started();
    f->ShowPress(QStringLiteral("1"), QStringLiteral("0,1=1,2=2"));
    EXPECT_EQ(gsRecvKey.at(1, 1), QStringLiteral("1"));
    EXPECT_EQ(Valid(1), QString());
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,2=3"));
    EXPECT_EQ(Valid(1, 1), QStringLiteral("1"));
    EXPECT_EQ(Valid(1, 2), QStringLiteral("3"));
    EXPECT_TRUE(gtKey[1].bPressed);
    // After a commit an event without one only fills the received answers.
    f->ShowPress(QStringLiteral("1"), QStringLiteral("0,1=2"));
    EXPECT_EQ(gsRecvKey.at(1, 1), QStringLiteral("2"));
    EXPECT_EQ(Valid(1, 1), QStringLiteral("1"));
}

class WriteInTest : public AnswerIntakeTest
{
protected:
    // A list election of three candidates where 甲 is not standing.
    frmFlowScan* Election(int toElect = 2)
    {
        Hall(2);
        const QString n = QString::number(toElect);
        Item(QStringLiteral("选举"), 34, Par({"", "0", "3", n, "1", "1", "0"}), 0, 0, 0, 0,
             Par({n, "甲//乙//丙", "0//1//1", "0", "0"}));
        return Started();
    }
};

TEST_F(WriteInTest, NamesAreListedOnceAndCandidatesChosenByCode)
{
    // Three to elect: two names and a candidate's.
    frmFlowScan* f = Election(3);
    ASSERT_EQ(giElectCandidates, 2);
    f->ShowElector(1, 1, QStringLiteral("01王,五"));
    f->ShowElector(1, 2, QStringLiteral("02王,五"));
    f->ShowElector(1, 3, QStringLiteral("03赵六"));
    EXPECT_EQ(SplitWriteIns(Valid(1, 0)), (QStringList{"王,五", "赵六"}));
    // 丙 is the stored candidate 3; with 甲 not standing it is row 1 of the table.
    f->ShowElector(1, 4, QStringLiteral("04丙"));
    EXPECT_EQ(gsRecvKey.at(1, 2), QStringLiteral("1"));
    EXPECT_EQ(gsRecvKey.at(1, 1), QString());
    EXPECT_FALSE(gtKey[1].bPressed);
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1"));
    f->cmdScan_Click(0);
    ASSERT_EQ(giVoteItemCount, 3);
    EXPECT_EQ(gtVoteItem[1].sName, QStringLiteral("丙"));
    EXPECT_EQ(gtVoteItem[1].sCount, QStringLiteral("1"));
    EXPECT_EQ(gtVoteItem[2].sName, QStringLiteral("王,五"));
    EXPECT_EQ(gtVoteItem[2].sCount, QStringLiteral("1"));
    EXPECT_EQ(gtVoteItem[3].sCount, QStringLiteral("1"));
    // Stored with the names, and read back the same.
    QStringList stored;
    SplitEsc(stored, YaRow(1).value(1), QLatin1Char('|'));
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(SplitWriteIns(stored[7]), (QStringList{"王,五", "赵六"}));
    EXPECT_EQ(stored[5], QStringLiteral("0/1/1/1"));
}

TEST_F(WriteInTest, ACommitStartsANewListAndZeroClearsIt)
{
    frmFlowScan* f = Election();
    f->ShowElector(1, 1, QStringLiteral("01王五"));
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,3=1"));
    EXPECT_TRUE(gtKey[1].bNewList);
    SyncManRecvKey(true);
    EXPECT_EQ(gtKey[1].sKeyValue.section(QLatin1Char('|'), 0, 0), QStringLiteral("王五"));
    f->ShowElector(1, 2, QStringLiteral("02赵六"));
    EXPECT_EQ(Valid(1, 0), QStringLiteral("赵六"));
    // The next write-back takes the new list into the keypad's text.
    SyncManRecvKey(true);
    EXPECT_EQ(gtKey[1].sKeyValue.section(QLatin1Char('|'), 0, 0), QStringLiteral("赵六"));
    f->ShowElector(1, 0, QString());
    EXPECT_EQ(Valid(1, 0), QString());
    // Keypads of the base's SN mode are found through their keypad number.
    IniKeyTable({QString(), SimBaseStation::SnFor(1), SimBaseStation::SnFor(2)});
    ReDimRecvKey(giRecvCols);
    gSysPar.seatshowkeytag = 1;
    f->ShowElector(2, 1, QStringLiteral("01孙七"));
    EXPECT_EQ(Valid(2, 0), QStringLiteral("孙七"));
}

TEST_F(AnswerIntakeTest, ManualKeysAnswerForTheNextKeypad)
{
    Hall(3);
    Item(QStringLiteral("表决"), 0, VoteParText(), 0, 0, 0, 0, QStringLiteral("0"));
    gSysPar.manualkey = 0;
    frmFlowScan* f = Started();
    f->ManualVote(1);
    EXPECT_FALSE(gtKey[1].bPressed);
    f->cmdScan_Click(0);
    delete f;

    gSysPar.manualkey = 1;
    f = Started();
    ASSERT_GE(f->manualKeyCount(), 2);
    f->ManualVote(2);
    f->ManualVote(1);
    f->ManualVote(f->manualKeyCount() + 1);
    EXPECT_EQ(Valid(1), QStringLiteral("2"));
    EXPECT_EQ(Valid(2), QStringLiteral("1"));
    EXPECT_FALSE(gtKey[3].bPressed);
}

// 300 keypads sign in and answer a named vote through the device host.
TEST_F(AnswerIntakeTest, ThreeHundredKeypadsSignInAndVote)
{
    Hall(300);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Console(true);
    f->cmdScan_Click(1);
    for (int k = 1; k <= 300; ++k) {
        if (k % 10 != 0) {
            ASSERT_TRUE(Press(k, QStringLiteral("1")));
        }
    }
    Second(f);
    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 270);

    f->ShowFlow(0, false);
    f->cmdScan_Click(1);
    for (int k = 1; k <= 300; ++k)
        ASSERT_TRUE(Press(k, QString::number(k % 3 + 1)));
    Second(f);
    EXPECT_EQ(gVoteResult.iPressed, 300);
    f->cmdScan_Click(0);
    QStringList result;
    SplitEsc(result, YaRow(id).value(1), QLatin1Char('|'));
    ASSERT_EQ(result.size(), 8);
    EXPECT_EQ(result[3], QStringLiteral("300"));
    EXPECT_EQ(result[5], QStringLiteral("0/100/100/100"));
    SqlStatement st = gAdoConn->prepare("Select aj_key, Count(*) From T_AJ Where ya_id=? Group By aj_key");
    st.bindAll({id});
    QStringList groups;
    while (st.next())
        groups << st.text(0) + QLatin1Char('=') + st.text(1);
    EXPECT_EQ(groups, (QStringList{"|1=100", "|2=100", "|3=100"}));
}

} // namespace
} // namespace vt::test
