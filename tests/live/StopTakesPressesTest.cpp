// A stop counts every answer the base took before it, whichever way the scan
// is stopped, even when the answer's event has not yet been handed on; an
// answer of the stopped scan that still comes afterwards is logged as late,
// one line a stop with the count.
#include "LiveFixture.h"
#include "links/SdkTestSupport.h"
#include "live/FlowScanDisplay.h"

#include <QTimer>

namespace vt::test
{
namespace
{

enum class StopBy { Button, KeyE, Countdown, EscBox };

struct StopCase {
    const char* name;
    bool signIn;
    StopBy by;
};

class StopTakesPressesTest : public LiveFixture, public ::testing::WithParamInterface<StopCase>
{
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        // The console's hot keys, as the live layer installs them.
        gFlowScanDisplay.KeyDown = [](int key, int shift) {
            return frmFlowScan::exists() && FlowScanDisplay::KeyDown(*frmFlowScan::instance(), key, shift);
        };
    }
    // Stops the running scan the case's way.
    void Stop(frmFlowScan* f)
    {
        switch (GetParam().by) {
        case StopBy::Button:
            f->cmdScan_Click(0);
            break;
        case StopBy::KeyE:
            f->KeyDown(Qt::Key_E, 0);
            break;
        case StopBy::Countdown:
            // The second that ran the time out has gone; the next tick stops.
            ASSERT_EQ(gVoteResult.lTimeLeft, 0);
            f->tick();
            break;
        case StopBy::EscBox:
            Boxes().clear();
            Boxes().answers = {vbYes};
            f->KeyDown(Qt::Key_Escape, 0);
            ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("正在按键，是否停止退出")});
            break;
        }
        EXPECT_FALSE(gbKeyScanning);
    }
};

TEST_P(StopTakesPressesTest, AnswersTheBaseTookBeforeTheStopCountEvenWhenNotYetHandedOn)
{
    const StopCase& c = GetParam();
    Hall(6);
    int32_t id = 0;
    if (!c.signIn)
        id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, c.by == StopBy::Countdown ? 1 : 0, 1);
    frmFlowScan* f = Console(c.signIn);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    const QString key = QStringLiteral("1");
    for (int k = 1; k <= 2; ++k)
        ASSERT_TRUE(Press(k, key));
    if (c.by == StopBy::Countdown)
        Second(f);
    // The base has taken these three; their events wait to be handed on.
    for (int k = 3; k <= 5; ++k)
        ASSERT_TRUE(sim.pressKey(k, key));
    Stop(f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (c.signIn) {
        EXPECT_EQ(SignedInRows(), 5);
    } else {
        const QStringList fields = [&] {
            QStringList out;
            SplitEsc(out, YaRow(id).value(1), QLatin1Char('|'));
            return out;
        }();
        ASSERT_EQ(fields.size(), 8);
        EXPECT_EQ(fields[3], QStringLiteral("5")) << "pressed";
        EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|1", "3:|1", "4:|1", "5:|1", "6:|"}));
    }
    // Nothing came late: handed on now, the events find nothing left to tell.
    Deliver();
    EXPECT_EQ(frmSDK::instance()->latePressesPending(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryStop, StopTakesPressesTest,
                         ::testing::Values(StopCase{"VoteButton", false, StopBy::Button},
                                           StopCase{"VoteKeyE", false, StopBy::KeyE},
                                           StopCase{"VoteCountdown", false, StopBy::Countdown},
                                           StopCase{"VoteEscBox", false, StopBy::EscBox},
                                           StopCase{"SignInButton", true, StopBy::Button},
                                           StopCase{"SignInEscBox", true, StopBy::EscBox}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

class LatePressTest : public LiveFixture
{
protected:
    // An answer event of the vote object as the base sends it.
    void Late(int keyId)
    {
        SdkEvent ev;
        ev.kind = SdkEventKind::KeyStatus;
        ev.target = SdkTarget::Vote;
        ev.keyId = keyId;
        ev.baseTag = QStringLiteral("1");
        ev.text = QStringLiteral("2");
        sim.injectEvent(ev);
    }
    static QStringList LateLines()
    {
        return LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(QStringLiteral("按键扫描停止后"));
    }
};

// What still comes after a stop changes nothing stored and is told in the log:
// one line for each stop, with the count and the keypads.
TEST_F(LatePressTest, AnswersAfterTheStopAreLoggedOnceAStopWithTheirCount)
{
    Hall(6);
    const int32_t id = Item(QStringLiteral("记名表决"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Console(false);
    // The late answers' timer runs, but its second is stepped here: a real one
    // that a loaded machine lets pass would tell them before the test looks.
    QTimer* lateTimer = frmSDK::instance()->findChild<QTimer*>(QStringLiteral("tmrLatePress"));
    ASSERT_TRUE(lateTimer);
    QObject::disconnect(lateTimer, &QTimer::timeout, frmSDK::instance(), nullptr);
    f->cmdScan_Click(1);
    ASSERT_TRUE(Press(1, QStringLiteral("1")));
    f->cmdScan_Click(0);
    const QStringList stored = YaRow(id);
    for (int k : {4, 4, 5})
        Late(k);
    Deliver();
    EXPECT_EQ(YaRow(id), stored);
    EXPECT_EQ(AjRows(id), (QStringList{"1:|1", "2:|", "3:|", "4:|", "5:|", "6:|"}));
    EXPECT_EQ(frmSDK::instance()->latePressesPending(), 3);

    // The next start tells the last stop's late answers before anything of its own.
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    EXPECT_EQ(LateLines().size(), 1);
    ASSERT_TRUE(Press(2, QStringLiteral("1")));
    f->cmdScan_Click(0);
    Late(6);
    Deliver();
    // A second after the first late answer the timer tells them.
    EXPECT_EQ(LateLines().size(), 1);
    ASSERT_TRUE(lateTimer->isActive());
    EXPECT_EQ(lateTimer->interval(), 1000);
    frmSDK::instance()->tmrLatePress_Timer();
    ASSERT_EQ(LateLines().size(), 2);
    const QStringList lines = LateLines();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("按键扫描停止后又收到 3 个按键，没有计入：键盘 4、5"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("按键扫描停止后又收到 1 个按键，没有计入：键盘 6"))) << lines[1].toStdString();
    EXPECT_EQ(AjRows(id), (QStringList{"1:|", "2:|1", "3:|", "4:|", "5:|", "6:|"}));
}

} // namespace
} // namespace vt::test
