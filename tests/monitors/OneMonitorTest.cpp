/*
 * Checks the monitor list, the reported screen sizes and ResizeFrm placement on a platform that
 * reports exactly one screen. The fixture skips on any other count and takes the primary geometry
 * as the expected bounds. It clears the recorded message boxes and gSysPar.control around every
 * test, because both are shared by the whole process.
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/cMonitors.h"
#include "core/widgets/mdlForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace vt {
namespace {

class OneMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::screens().size() != 1)
            GTEST_SKIP() << "needs the plain one-monitor platform";
        primary = QGuiApplication::primaryScreen()->geometry();
        test::Boxes().clear();
    }
    void TearDown() override
    {
        gSysPar.control = 0;
        test::Boxes().clear();
    }
    QRect primary;
};

TEST_F(OneMonitor, ListAndSizes)
{
    const cMonitors list;
    ASSERT_EQ(list.MonitorCount(), 1);
    EXPECT_TRUE(list.Monitor(1).IsPrimary());
    EXPECT_EQ(list.Monitor(1).Bounds(), primary);
    EXPECT_FALSE(IsMultiMonitor());
    int32_t w = 0;
    int32_t h = 0;
    GetScreenSize(w, h);
    // Sizes come back as pixels times 15, so a 1024 x 768 screen reports 15360 x 11520.
    EXPECT_EQ(w, primary.width() * 15);
    EXPECT_EQ(h, primary.height() * 15);
    int32_t sw = 0;
    int32_t sh = 0;
    // With no second monitor, the second-screen size falls back to the primary's.
    GetSecondScreenSize(sw, sh);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    // Smaller only when both narrower and lower.
    EXPECT_FALSE(IsScreenSmaller(primary.width(), primary.height() + 1));
    EXPECT_FALSE(IsScreenSmaller(primary.width() + 1, primary.height()));
    EXPECT_TRUE(IsScreenSmaller(primary.width() + 1, primary.height() + 1));
}

TEST_F(OneMonitor, DualModeWithoutSecondMonitorMovesBeyondTheRightEdge)
{
    // Control 1 is the dual-screen mode. The preset screen2 values are there to prove that
    // ResizeFrm overwrites them.
    gSysPar.control = 1;
    gSysPar.screen2x = 123;
    gSysPar.screen2y = 45;
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.setObjectName(QStringLiteral("frmVote"));
    w.resize(300, 200);
    ResizeFrm(&w, 5);
    // With no second monitor, the form goes just past the primary: x is right() + 1, which is 1024
    // on a 1024-wide screen. screen2x becomes 1024 * 15 = 15360.
    EXPECT_EQ(w.frameGeometry(), QRect(primary.right() + 1, primary.top(), 300, 200));
    EXPECT_EQ(gSysPar.screen2x, primary.width() * 15);
    EXPECT_EQ(gSysPar.screen2y, 0);
}

TEST_F(OneMonitor, ModesAndFailures)
{
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.resize(primary.width() + 100, 50);
    ResizeFrm(&w, 1); // shrunk to the width, centred
    EXPECT_EQ(w.frameGeometry(), QRect(0, (primary.height() - 50) / 2, primary.width(), 50));
    w.setGeometry(7, 8, 60, 40);
    ResizeFrm(&w, 3);
    EXPECT_EQ(w.frameGeometry(), QRect(7, 8, 60, 40));
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // A maximised window and a null widget each make ResizeFrm report a box, which is why exactly
    // two boxes are expected.
    w.showMaximized();
    ResizeFrm(&w, 0);
    ResizeFrm(nullptr, 0);
    ASSERT_EQ(test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlForm_ResizeFrm"));
}

} // namespace
} // namespace vt
