// The display side of the live console: the dispatcher, the toolbar layouts,
// the hot keys (also from a display screen), the base-station light and the
// automatic hiding of the strip.
#include "live/FlowScanDisplay.h"
#include "live/DisplayInstall.h"
#include "live/DisplayScreen.h"
#include "live/LiveLinks.h"
#include "live/frmFlowScan.h"
#include "live/frmVote.h"

#include "common/TestSupport.h"
#include "controls/SignSurface.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/ScreenReceivers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vt;

namespace {

// Each test gets a fresh console singleton with display screens installed and the shared flow
// globals reset. TearDown deletes the console and unloads the vote, result and sign screens so no
// later test sees them, and clears the watch hook and open flag that some tests set.
class ConsoleDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallBoxRecorder();
        // Single-screen mode; BaseLightAndStripHiding switches to 1 to check dual-screen
        // behaviour, and this reset undoes that for the next test.
        gSysPar.control = 0;
        gCurFlowIdx = 0;
        gbFlowScanClosing = false;
        InstallDisplayScreens();
        f = frmFlowScan::instance();
    }
    void TearDown() override
    {
        delete frmFlowScan::instance();
        frmVote::Unload();
        frmVoteResult::Unload();
        frmSign::Unload();
        gScanWatchForFlowScan = {};
        gbFlowScanOpen = false;
    }
    // Searches the console's whole child tree by object name; a name with no match gives null.
    QWidget* W(const char* name) { return f->findChild<QWidget*>(QLatin1String(name)); }
    frmFlowScan* f = nullptr;
};

} // namespace

TEST_F(ConsoleDisplay, NoVoteCommandWithoutACurrentItemSignCommandsReachTheSignScreen)
{
    // Kind 2 is sent with each of these codes while gCurFlowIdx is 0, and none of them may open a
    // vote or result window.
    for (int16_t code : {0, 1, 2, 3, 4, 9, 10})
        gFlowScanDisplay.SendRemoteCmd(2, code);
    gCurFlowIdx = 1; // an item number, but the agenda is empty
    gFlowScanDisplay.SendRemoteCmd(2, 0);
    EXPECT_FALSE(frmVote::exists());
    EXPECT_FALSE(frmVoteResult::exists());

    gtMeetInfo.hy_manproper = 10;
    gtMeetInfo.iPresentCount = 4;
    gFlowScanDisplay.SendRemoteCmd(1, 5); // no such sign-in code
    EXPECT_FALSE(frmSign::exists());
    // Only a known code opens the sign screen, and it opens visible.
    gFlowScanDisplay.SendRemoteCmd(1, 3);
    ASSERT_TRUE(frmSign::exists());
    EXPECT_TRUE(frmSign::instance()->isVisible());
}

TEST_F(ConsoleDisplay, ToolbarStylesCaptionsAndMask)
{
    // Style 1 is the sign-in layout: the sign strip is shown, the result checkbox is hidden and
    // the start button is captioned for sign-in.
    gFlowScanDisplay.IniToolBarStyle(1);
    auto* status = f->cmdMenu(3);
    EXPECT_EQ(f->cmdScan(1)->text(), QStringLiteral("开始签到&B"));
    EXPECT_EQ(status->text(), QStringLiteral("签到状态&S"));
    EXPECT_TRUE(f->chkResult()->isHidden());
    EXPECT_FALSE(W("picSign")->isHidden());
    // Style 2 swaps those two and hides the third scan button.
    gFlowScanDisplay.IniToolBarStyle(2);
    EXPECT_TRUE(W("picSign")->isHidden());
    EXPECT_FALSE(f->chkResult()->isHidden());
    EXPECT_TRUE(f->cmdScan(2)->isHidden());
    gFlowScanDisplay.IniToolBarStyle(3);
    EXPECT_FALSE(W("picMask")->isHidden());
    EXPECT_TRUE(W("picWindow")->isHidden());
    // QRect::right() is x + width - 1, so adding 1 checks that the mask ends exactly where the
    // fifth menu button begins.
    EXPECT_EQ(W("picMask")->geometry().right() + 1, f->cmdMenu(4)->x());
    gFlowScanDisplay.IniToolBarStyle(4);
    EXPECT_TRUE(W("picMask")->isHidden());
    // the status monitor on the display monitor, and back
    gFlowScanDisplay.IniToolBarStyle(1);
    // Screen 5 switches the status caption to its return form; screen 0 restores the style-1
    // caption.
    FlowScanDisplay::WatchScreen(*f, 5);
    EXPECT_EQ(status->text(), QStringLiteral("状态返回&S"));
    FlowScanDisplay::WatchScreen(*f, 0);
    EXPECT_EQ(status->text(), QStringLiteral("签到状态&S"));
}

TEST_F(ConsoleDisplay, SignInRateAndVerdictFitBesideTheStopButton)
{
    const QString savedTitle = gSysPar.titlenopass;
    gSysPar.titlenopass = QStringLiteral("到会人数不符合规定");
    gtMeetInfo.hy_manproper = 80;
    gtMeetInfo.iPresentCount = 0;
    // Set only for this test and cleared at its end together with the title, since both are
    // process-wide.
    gbKeyScanning = true;
    gFlowScanDisplay.IniToolBarStyle(1);
    f->RefreshSignRate();
    auto* rate = f->findChild<QLabel*>(QStringLiteral("labSignRate"));
    auto* man = f->findChild<QLabel*>(QStringLiteral("labSignMan"));
    ASSERT_TRUE(rate && man);
    ASSERT_TRUE(rate->text().contains(gSysPar.titlenopass));
    // laid out again (the sign-in strip after a toolbar change) the text still fits
    for (int pass = 0; pass < 2; ++pass) {
        // Each line of the multi-line text is measured on its own against the label's content
        // width.
        const QFontMetrics fm(rate->font());
        for (const QString& line : rate->text().split(QLatin1Char('\n')))
            EXPECT_LE(fm.horizontalAdvance(line), rate->contentsRect().width()) << line.toStdString();
        EXPECT_LE(rate->geometry().right(), W("picSign")->width());
        EXPECT_LE(man->geometry().right(), rate->x());
        gFlowScanDisplay.IniToolBarStyle(1);
    }
    gbKeyScanning = false;
    gSysPar.titlenopass = savedTitle;
}

TEST_F(ConsoleDisplay, HotKeysFromTheConsoleOrADisplayScreen)
{
    int watch = 0;
    gScanWatchForFlowScan.ShowWatchScan = [&](int32_t, bool, const QString&) { ++watch; };
    QSignalSpy start(f->cmdScan(1), &QPushButton::clicked);
    QSignalSpy stop(f->cmdScan(0), &QPushButton::clicked);
    QSignalSpy next(f->cmdMenu(1), &QPushButton::clicked);
    // A disabled button ignores its hot key; start.count stays 0 until the button is enabled
    // again.
    f->cmdScan(1)->setEnabled(false);
    // keys pressed on the sign-in screen act as on the console
    frmSign* s = frmSign::instance();
    QTest::keyClick(s, Qt::Key_B);
    EXPECT_EQ(start.count(), 0); // disabled
    f->cmdScan(1)->setEnabled(true);
    QTest::keyClick(s, Qt::Key_B);
    EXPECT_EQ(start.count(), 1);
    QTest::keyClick(s, Qt::Key_E);
    EXPECT_EQ(stop.count(), 1);
    QTest::keyClick(s, Qt::Key_S);
    EXPECT_EQ(watch, 1);
    QTest::keyClick(s, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(W("labHelp")->isHidden());
    QTest::keyClick(s, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(W("labHelp")->isHidden());
    // F9, F11 and F12 are inert in sign-in mode; C never does anything
    for (int k : {Qt::Key_F9, Qt::Key_F11, Qt::Key_F12, Qt::Key_C})
        gFlowScanDisplay.KeyDown(k, 0);
    EXPECT_EQ(next.count(), 0);
    // a disabled console takes no key; a closing one gets none from the screens
    f->setEnabled(false);
    // KeyDown reports false when the console itself is disabled.
    EXPECT_FALSE(gFlowScanDisplay.KeyDown(Qt::Key_S, 0));
    f->setEnabled(true);
    gbFlowScanClosing = true;
    // With gbFlowScanClosing set, S from the sign screen no longer reaches the watch hook, so
    // watch stays at 1.
    QTest::keyClick(s, Qt::Key_S);
    EXPECT_EQ(watch, 1);
}

TEST_F(ConsoleDisplay, BaseLightAndStripHiding)
{
    gbFlowScanOpen = true;
    struct Case {
        int16_t state;
        QColor colour;
        QString tip;
    } cases[] = {{1, QColor(0, 255, 0), QStringLiteral("基站 3 连接成功")},
                 {0, QColor(255, 0, 0), QStringLiteral("基站连接失败")},
                 {2, QColor(255, 0, 0), QStringLiteral("基站连接失败")}};
    for (const Case& c : cases) {
        f->BaseOnline(3, c.state);
        EXPECT_EQ(f->labRevKey()->palette().color(QPalette::Window), c.colour);
        EXPECT_EQ(f->labRevKey()->toolTip(), c.tip);
    }

    QWidget* strip = f->picControl();
    // A 1024x768 window with the strip placed at y 718.
    f->resize(1024, 768);
    strip->move(0, 718);
    strip->show();
    f->setToolbarHovered(false);
    gCurFormIdx = FormNo::FlowScan;
    // The argument acts as a vertical position: 100 lies above the strip, yet nothing hides until
    // the strip has been hovered.
    gFlowScanDisplay.ChangFrmShow(100);
    EXPECT_FALSE(strip->isHidden()); // not hovered yet
    FlowScanDisplay::IniWindowButtons(*f);
    f->setToolbarHovered(false);
    // A synthetic move over the strip is what sets the hovered flag that allows hiding.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), strip->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    EXPECT_TRUE(f->toolbarHovered());
    gFlowScanDisplay.ChangFrmShow(100);
    EXPECT_TRUE(strip->isHidden());
    // One pixel below the strip's top brings it back.
    gFlowScanDisplay.ChangFrmShow(strip->y() + 1);
    EXPECT_FALSE(strip->isHidden());
    // dual-screen mode never hides it
    gSysPar.control = 1;
    gFlowScanDisplay.ChangFrmShow(100);
    EXPECT_FALSE(strip->isHidden());
}

TEST_F(ConsoleDisplay, PreviewToggleShrinksTheWindowToTheStrip)
{
    QWidget* strip = f->picControl();
    auto* toggle = f->findChild<QPushButton*>(QStringLiteral("ImgWindow_1"));
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(f->previewShown()); // set up shown when the console was created
    toggle->click();
    EXPECT_FALSE(f->previewShown());
    EXPECT_TRUE(f->picVoteShow()->isHidden());
    // Collapsed, the window is exactly the strip's size, with the strip at its origin.
    EXPECT_EQ(strip->pos(), QPoint(0, 0));
    EXPECT_EQ(f->height(), strip->height());
    EXPECT_EQ(f->width(), strip->width());
    toggle->click();
    EXPECT_TRUE(f->previewShown());
    EXPECT_FALSE(f->picVoteShow()->isHidden());
    // Expanded again, the strip sits flush with the window's bottom edge.
    EXPECT_EQ(strip->y() + strip->height(), f->height());
    // After the two clicks the toggle's state for index 1 reads 0.
    EXPECT_EQ(FlowScanDisplay::ImgWindowState(*f, 1), 0);
}
