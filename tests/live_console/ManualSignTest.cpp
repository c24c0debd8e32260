// The manual sign-in dialog: refusals, the question, the keypad it marks in
// each sign-in mode, the refresh by display mode and the push at closing.
#include "ConsoleFixture.h"

#include "controls/SignSurface.h"
#include "core/widgets/utlNumText.h"

#include <QComboBox>

namespace vt::test
{
namespace
{

class ManualSignTest : public ConsoleFixture
{
protected:
    struct Step {
        int seat;
        int action; // 0 "销报", 1 "补签"
    };
    // Opens the dialog from the console's menu and carries out the steps.
    void Run(const std::vector<Step>& steps)
    {
        onModal = [steps](QWidget* d) {
            auto* dlg = static_cast<frmManualSign*>(d);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("手动补签"));
            EXPECT_EQ(dlg->cboItem()->currentIndex(), 1);
            for (const Step& s : steps) {
                dlg->untSeatNo()->setValue(s.seat);
                dlg->cboItem()->setCurrentIndex(s.action);
                dlg->cmdOK_Click();
            }
        };
        frmControl::instance()->menuManualSign_Click();
        onModal = {};
    }
};

TEST_F(ManualSignTest, RefusalsAndNoWriteNothingAndPushNothing)
{
    gSysPar.BackupEnabled = true;
    Hall(2);
    gtVoteMan[2].iSignRight = false;
    ASSERT_TRUE(Open(1));
    backup.clear();
    Boxes().answers = {vbOK, vbOK, vbNo};
    Run({{7, 1}, {2, 1}, {1, 1}});
    EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("请输入有效座位编号"), QStringLiteral("该代表无签到权"),
                                       QStringLiteral("确认对座位编号为1,键盘编号为1,进行补签?")}));
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(gtKey[1].bytState, ksNone);
    EXPECT_TRUE(backup.isEmpty());
    EXPECT_EQ(modal, QStringList{QStringLiteral("frmManualSign")});
}

TEST_F(ManualSignTest, SignInModeMarksTheDelegatesOwnKeypadAndPushesOnce)
{
    gSysPar.BackupEnabled = true;
    struct Case {
        const char* name;
        int16_t icVote;
    };
    const Case cases[] = {{"key press", 0}, {"card", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hall(3);
        gtMeetInfo.hy_icvote = c.icVote;
        // Delegate 1 sits on seat 3 and delegate 3 on seat 1: keypad order and delegate order differ.
        ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=4-ry_seat Where ry_no In ('1','3')"), 2);
        LoadVoteMan();
        frmControl* con = Open(1);
        ASSERT_TRUE(con);
        GetScanManCount(0);
        backup.clear();
        Boxes().clear();
        Boxes().answers = {vbYes, vbOK, vbYes, vbOK};
        Run({{3, 1}, {2, 0}});
        const int16_t key3 = FindKeyIndex(QStringLiteral("3"));
        ASSERT_GT(key3, 0);
        EXPECT_EQ(gtKey[key3].bytState, ksSigned);
        EXPECT_EQ(gtKey[FindKeyIndex(QStringLiteral("1"))].bytState, ksNone);
        EXPECT_EQ(gtKey[FindKeyIndex(QStringLiteral("2"))].bytState, ksPressedUnsigned);
        EXPECT_FALSE(gtVoteMan[size_t(FindVoteMan(0, 3))].ry_signTime.isEmpty());
        EXPECT_EQ(SignedInRows(), 1);
        EXPECT_TRUE(BoxTexts().contains(QStringLiteral("座位编号为3,键盘编号为3,补签成功!")));
        EXPECT_TRUE(BoxTexts().contains(QStringLiteral("座位编号为2,键盘编号为2,销报成功!")));
        // The console's sign-in column follows.
        EXPECT_EQ(Cell(con->mshSign(), 1, 1), QStringLiteral("1"));
        EXPECT_EQ(backup, QStringList{QStringLiteral("data 0")});
        delete con;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(gAdoConn->execute("Delete From T_RY"), 3);
        gtVoteMan.assign(1, VoteManType{});
        giVoteManCount = 0;
    }
}

// Card sign-in: a seat's 销报 from the manual dialog leaves memory as the
// file has it, and the delegate's card read again is stored as it is counted,
// on the console, its list, the hall and in the file alike.
TEST_F(ManualSignTest, ACardReadAgainAfterASignOutIsStoredAsItIsCounted)
{
    frmControl* c = CardSignInRunning(5);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 5; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
    Second(f);
    ASSERT_EQ(SignedInRows(), 5);
    Boxes().answers = {vbYes, vbOK};
    Run({{5, 0}});
    ASSERT_TRUE(BoxTexts().contains(QStringLiteral("座位编号为5,键盘编号为5,销报成功!")));
    Second(f);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
    EXPECT_EQ(SignedInRows(), 4);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("4/5"));

    f->ShowPress(QStringLiteral("5"), QStringLiteral("1,5"));
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("5/5"));
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("5"));
    EXPECT_EQ(frmSign::instance()->sign()->BoxPic(2)->tag(), QStringLiteral("实到人数:5"));
    EXPECT_EQ(SignedInRows(), 5);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
    f->cmdScan_Click(0);
    EXPECT_EQ(SignedInRows(), 5);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
}

// A file that refuses the write: the delegate stays as the file has him, the
// operator is told it was not done rather than that it was, and closing the
// dialog pushes nothing.
TEST_F(ManualSignTest, RefusedWriteIsNoSuccessAndChangesNothing)
{
    gSysPar.BackupEnabled = true;
    Hall(2);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00' Where ry_seat=2"), 1);
    LoadVoteMan();
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    GetScanManCount(0);
    ASSERT_GE(AdoConnExecute(
                  "Create Trigger lockry Before Update On T_RY Begin Select Raise(Abort, 'locked'); End"),
              0);
    const int16_t key1 = FindKeyIndex(QStringLiteral("1")), key2 = FindKeyIndex(QStringLiteral("2"));
    ASSERT_GT(key1, 0);
    ASSERT_GT(key2, 0);
    const uint8_t state1 = gtKey[key1].bytState, state2 = gtKey[key2].bytState;
    backup.clear();
    Boxes().clear();
    Boxes().answers = {vbYes, vbOK, vbOK, vbYes, vbOK, vbOK};
    Run({{1, 1}, {2, 0}});
    const QStringList texts = BoxTexts();
    EXPECT_FALSE(texts.contains(QStringLiteral("座位编号为1,键盘编号为1,补签成功!")));
    EXPECT_FALSE(texts.contains(QStringLiteral("座位编号为2,键盘编号为2,销报成功!")));
    EXPECT_TRUE(texts.contains(QStringLiteral("座位编号为1,键盘编号为1,补签未完成，签到数据没有改变。")));
    EXPECT_TRUE(texts.contains(QStringLiteral("座位编号为2,键盘编号为2,销报未完成，签到数据没有改变。")));
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_TRUE(gtVoteMan[size_t(FindVoteMan(0, 1))].ry_signTime.isEmpty());
    EXPECT_FALSE(gtVoteMan[size_t(FindVoteMan(0, 2))].ry_signTime.isEmpty());
    EXPECT_EQ(gtKey[key1].bytState, state1);
    EXPECT_EQ(gtKey[key2].bytState, state2);
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("1"));
    EXPECT_TRUE(backup.isEmpty()) << backup.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ManualSignTest, VoteShownWithAVotedItemOnlyMarksTheSignInData)
{
    Hall(2);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    ASSERT_EQ(gAdoConn->execute("Update T_YA Set ya_state=1"), 1);
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    ASSERT_EQ(gtFVYA.ya_state, 1);
    gbSignChanged = false;
    Boxes().answers = {vbYes, vbOK};
    Run({{2, 1}});
    EXPECT_TRUE(gbSignChanged);
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("1"));
    // "销报" of a delegate not signed in still reports success.
    Boxes().clear();
    Boxes().answers = {vbYes, vbOK};
    Run({{1, 0}});
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("座位编号为1,键盘编号为1,销报成功!"));
}

} // namespace
} // namespace vt::test
