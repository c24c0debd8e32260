// A short lock of another program after a long one: once a write was refused
// for a lock, the console's next writes still wait for a short lock and are
// stored, as they are with nothing refused before; a card read soon after a
// refused one (half a second later, in a later turn of the event loop) waits
// briefly, yet long enough for a short lock.
#include "ConsoleFixture.h"

#include "core/widgets/utlNumText.h"

#include <QComboBox>

namespace vt::test {
namespace {

class ShortLockTest : public ConsoleFixture, public ::testing::WithParamInterface<int> {
public:
    // Each write: what it needs first, the write itself, and whether it was stored.
    struct Case {
        const char* name;
        void (ShortLockTest::*setUp)();
        void (ShortLockTest::*write)();
        bool (ShortLockTest::*stored)();
    };
    static const Case kCases[];

protected:
    void TearDown() override
    {
        InstallBoxRecorder();
        ConsoleFixture::TearDown();
    }

    frmFlowScan* f() const { return frmFlowScan::instance(); }

    void VoteRunning3()
    {
        ASSERT_TRUE(VoteRunning(3, 3, {QStringLiteral("议案一")}));
        for (int k = 1; k <= 3; ++k)
            f()->ShowPress(QString::number(k), QStringLiteral("1,1"));
        Second(f());
    }
    void StopTheScan() { f()->cmdScan_Click(0); }
    bool VoteStored() { return YaRow(1).value(0) == QStringLiteral("2") && !f()->resultUnstored(); }

    void KeySignInRunning()
    {
        Hall(3);
        LoadVoteMan();
        ASSERT_TRUE(Open(1));
        f()->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        Press(1, QStringLiteral("1"));
        Press(2, QStringLiteral("1"));
    }
    bool SignInStored() { return SignedInRows() == 2; }

    void CardSignIn() { ASSERT_TRUE(CardSignInRunning(4)); }
    void ReadCard2() { f()->ShowPress(QStringLiteral("2"), QStringLiteral("1,2")); }
    bool CardStored() { return SignedInRows() == 1 && f()->refusedCardReads() == 0; }

    // A card read refused (for a lock outlasting the wait) just before.
    void CardRefused()
    {
        CardSignIn();
        ASSERT_GE(gAdoConn->execute("PRAGMA busy_timeout=1000"), 0);
        LockFromAnotherThread lock(meeting_);
        ASSERT_TRUE(lock.held());
        f()->ShowPress(QStringLiteral("1"), QStringLiteral("1,1"));
        ASSERT_EQ(f()->refusedCardReads(), 1);
        Deliver();
        Clock::advance(500);
    }
    bool SecondCardStored() { return SignedInRows() == 1 && f()->refusedCardReads() == 1; }

    void SignInShown()
    {
        Hall(2);
        LoadVoteMan();
        ASSERT_TRUE(Open(1));
    }
    void ManualSign()
    {
        onModal = [](QWidget* d) {
            auto* dlg = static_cast<frmManualSign*>(d);
            dlg->untSeatNo()->setValue(1);
            dlg->cboItem()->setCurrentIndex(1);
            dlg->cmdOK_Click();
        };
        Boxes().answers = {vbYes};
        frmControl::instance()->menuManualSign_Click();
        onModal = {};
    }
    bool ManualSignStored() { return SignedInRows() == 1; }
};

const ShortLockTest::Case ShortLockTest::kCases[] = {
    {"VoteStop", &ShortLockTest::VoteRunning3, &ShortLockTest::StopTheScan, &ShortLockTest::VoteStored},
    {"SignInStop", &ShortLockTest::KeySignInRunning, &ShortLockTest::StopTheScan,
     &ShortLockTest::SignInStored},
    {"CardRead", &ShortLockTest::CardSignIn, &ShortLockTest::ReadCard2, &ShortLockTest::CardStored},
    {"CardReadAfterARefusedRead", &ShortLockTest::CardRefused, &ShortLockTest::ReadCard2,
     &ShortLockTest::SecondCardStored},
    {"ManualSign", &ShortLockTest::SignInShown, &ShortLockTest::ManualSign, &ShortLockTest::ManualSignStored},
};

} // namespace

TEST_P(ShortLockTest, IsWaitedForAfterAnEarlierRefusal)
{
    const Case& c = kCases[GetParam()];
    (this->*c.setUp)();
    if (HasFatalFailure())
        return;
    ASSERT_GE(gAdoConn->execute("PRAGMA busy_timeout=1000"), 0);
    {
        // Refused after the wait for a lock that outlasts it.
        LockFromAnotherThread lock(meeting_);
        ASSERT_TRUE(lock.held());
        EXPECT_LT(gAdoConn->execute("Update T_HY Set hy_name=hy_name"), 0);
    }
    LockFromAnotherThread lock(meeting_);
    ASSERT_TRUE(lock.held());
    lock.releaseAfter(100);
    Boxes().clear();
    (this->*c.write)();
    Deliver();
    EXPECT_TRUE((this->*c.stored)()) << BoxTexts().join(QLatin1Char('/')).toStdString();
    for (const QString& text : BoxTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("未能存入")) || text.contains(QStringLiteral("未完成")))
            << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Writes, ShortLockTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(ShortLockTest::kCases[info.param].name);
                         });

} // namespace vt::test
