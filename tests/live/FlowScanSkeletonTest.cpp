/*
 * Creates the console singleton and checks its title, its preview area and that every named
 * control sits inside the strip, then deletes it and checks that no instance remains.
 */
#include "common/TestSupport.h"
#include "live/frmFlowScan.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vt::test
{
namespace
{

TEST(FlowScanWindow, StripHoldsTheNamedControls)
{
    frmFlowScan* f = frmFlowScan::instance();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("综合控制"));
    ASSERT_NE(f->findChild<QWidget*>(QStringLiteral("picVoteShow")), nullptr);
    QWidget* strip = f->findChild<QWidget*>(QStringLiteral("picControl"));
    ASSERT_NE(strip, nullptr);
    for (const char* name : {"cmdScan_0", "cmdScan_1", "cmdScan_2", "cmdMenu_0", "cmdMenu_1", "cmdMenu_2",
                             "cmdMenu_3", "cmdMenu_4", "chkResult", "labRevKey", "txtVotes", "labPageTitle",
                             "fraBack_0", "fraBack_1", "picSign", "labSignMan", "labSignRate", "picMask",
                             "picWindow", "picWinTool", "ImgWindow_0", "ImgWindow_1", "labHelp"})
        EXPECT_NE(strip->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // Deleting the instance is enough to clear it: exists() turns false without a separate unload
    // call.
    delete f;
    EXPECT_FALSE(frmFlowScan::exists());
}

} // namespace
} // namespace vt::test
