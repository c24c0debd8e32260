// A picture of the result page in single-screen mode, taken only when
// VT_SHOTS_DIR names a folder (run under an X server of 1024 x 768); skipped
// otherwise.
#include "LiveFixture.h"

#include "controls/VoteSurface.h"
#include "live/DisplayInstall.h"
#include "live/frmVote.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt::test {

namespace {

class SingleScreenShots : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallDisplayScreens();
    }
    void TearDown() override
    {
        frmVote::Unload();
        frmVoteResult::Unload();
        frmSign::Unload();
        LiveFixture::TearDown();
    }
};

TEST_F(SingleScreenShots, ResultPageAboveTheStrip)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    Hall(20);
    gtMeetInfo.hy_resultshow = 1;
    Item(QStringLiteral("关于年度工作报告的决议"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(false);
    f->show();
    f->cmdScan_Click(1);
    Deliver();
    for (int k = 1; k <= 17; ++k)
        sim.pressKey(k, k % 5 == 0 ? QStringLiteral("2") : QStringLiteral("1"));
    Deliver();
    Second(f);
    f->cmdScan_Click(0);
    Deliver();
    ASSERT_TRUE(frmVote::instance()->vote()->ResultView());
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/30-result-single-screen.png"));
}

} // namespace

} // namespace vt::test
