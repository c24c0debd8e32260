// The main window closed (its close button or 退出, a desktop logout or any
// tool that closes the program's windows) while the live console holds what
// the operator has not let go: the console is asked first, as its 返回 asks,
// and while it stays the program stays with it, nothing of the end run and
// nothing lost; let go, the program ends with it stored.
#include "ConsoleFixture.h"

#include "live/LiveInstall.h"
#include "shell/frmMain.h"

namespace vt::test
{
namespace
{

enum class Hold {
    KeptResult, // a stop's result the meeting file refused, kept after Esc on its question
    RunningVote // a named vote still running
};

struct CloseCase {
    const char* name;
    bool dual;
    Hold hold;
};

class MainWindowCloseTest : public ConsoleFixture, public ::testing::WithParamInterface<CloseCase>
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        gExitSteps.unloadAllForms = [] { UnloadAllForms(); };
        gMainHooks.closeLiveConsole = CloseLiveConsole;
    }
    void TearDown() override
    {
        gMainHooks.closeLiveConsole = {};
        if (frmMain::exists())
            delete frmMain::instance();
        ConsoleFixture::TearDown();
    }

    CountedEnds ends;
};

TEST_P(MainWindowCloseTest, TheProgramStaysWhileTheConsoleDoes)
{
    const CloseCase& c = GetParam();
    gSysPar.control = c.dual ? 1 : 0;
    Hall(3);
    LoadVoteMan();
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 0, 0, 1);
    gCurFlowIdx = 1;
    if (c.dual) {
        ASSERT_TRUE(Open(2));
    }
    frmFlowScan* f = c.dual ? frmFlowScan::instance() : Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(Press(k, k == 3 ? QStringLiteral("2") : QStringLiteral("1")));
    Second(f);
    std::unique_ptr<SqliteDb> lock;
    if (c.hold == Hold::KeptResult) {
        lock = HoldWriteLock();
        Boxes().answers = {vbClosed};
        f->cmdScan_Click(0);
        Deliver();
        ASSERT_TRUE(f->resultUnstored());
    }
    frmMain* m = frmMain::instance();
    const QString itemState = QStringLiteral("Select ya_state<>0 From T_YA Where ya_id=%1").arg(id);
    const QString answers = QStringLiteral("Select Count(*) From T_AJ Where ya_id=%1 And aj_key<>''").arg(id);

    // 确认退出系统 是, then the console's own question kept: Esc on the
    // kept result's question, 否 to stopping the scan (the operator console
    // only says that a running scan is stopped first).
    Boxes().clear();
    Boxes().answers = {vbYes, c.hold == Hold::KeptResult ? vbClosed : vbNo};
    EXPECT_FALSE(m->close());
    EXPECT_EQ(BoxTexts().value(0), QStringLiteral("确认退出系统"));
    EXPECT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(ends.count, 0);
    ASSERT_TRUE(frmFlowScan::exists());
    EXPECT_EQ(frmControl::exists(), c.dual);
    if (c.hold == Hold::KeptResult)
        EXPECT_TRUE(f->resultUnstored());
    else
        EXPECT_TRUE(gbKeyScanning);
    EXPECT_FALSE(LogText().contains(QStringLiteral("已丢失"))) << LogText().toStdString();
    lock.reset();
    EXPECT_EQ(InFile(itemState), QStringLiteral("0"));

    // Let go (重试 with the file free, 是 to stopping, or the stop first):
    // the program ends with the result stored.
    Boxes().clear();
    if (c.hold == Hold::KeptResult) {
        Boxes().answers = {vbYes, vbRetry};
    } else if (c.dual) {
        f->cmdScan_Click(0);
        Deliver();
        Boxes().answers = {vbYes};
    } else {
        Boxes().answers = {vbYes, vbYes};
    }
    m->close();
    EXPECT_EQ(ends.count, 1) << BoxTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(InFile(itemState), QStringLiteral("1"));
    EXPECT_EQ(InFile(answers), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(
    EachConsole, MainWindowCloseTest,
    ::testing::Values(CloseCase{"KeptResultSingleScreen", false, Hold::KeptResult},
                      CloseCase{"KeptResultDualScreen", true, Hold::KeptResult},
                      CloseCase{"RunningVoteSingleScreen", false, Hold::RunningVote},
                      CloseCase{"RunningVoteDualScreen", true, Hold::RunningVote}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace vt::test
