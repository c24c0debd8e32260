// Placement on real (offscreen) monitors. The platform's screens are fixed
// when the application starts, so each two-monitor layout runs this program
// again in a child process with its own screen configuration; the child runs
// only the OnTwoMonitors tests, which are skipped in a normal run.
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/cMonitors.h"
#include "core/widgets/mdlForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace vt {
namespace {

// This variable carries the layout name to the child process. Its presence alone is what stops
// OnTwoMonitors from skipping.
const char* const kLayoutEnv = "VT_TEST_SECOND_MONITOR";

// One two-monitor arrangement, with both rectangles in virtual-desktop coordinates.
struct Layout {
    const char* name;
    QRect primary;
    QRect second;
};

// "left" puts the second monitor at a negative origin, so the virtual screen's left and top become
// -1920 and -200. "below" shifts it 100 pixels right of the primary's origin.
const Layout kLayouts[] = {
    {"right", QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)},
    {"left", QRect(0, 0, 1024, 768), QRect(-1920, -200, 1920, 1080)},
    {"below", QRect(0, 0, 1280, 1024), QRect(100, 1024, 800, 600)},
    {"wide", QRect(0, 0, 2560, 1440), QRect(2560, 0, 1920, 1080)},
};

// Lets gtest print a layout by its name in failure messages.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.name;
}

class TwoMonitorLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(TwoMonitorLayouts, DisplayScreensFillTheSecondMonitor)
{
    const Layout& l = GetParam();
    // The child gets two screens named "primary" and "second", the layout name in kLayoutEnv, and
    // a filter that runs only the OnTwoMonitors tests.
    const test::ChildRun child = test::RunOnMonitors({{"primary", l.primary}, {"second", l.second}}, kLayoutEnv,
                                         QString::fromLatin1(l.name), QStringLiteral("OnTwoMonitors.*"), 120000);
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.normalExit) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // Skipped tests are not counted as passed, so this catches a child whose tests skipped instead
    // of running. The count must match the number of OnTwoMonitors tests.
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << child.output.toStdString();
}

// Test names carry the layout name, e.g. Layouts/TwoMonitorLayouts.right.
INSTANTIATE_TEST_SUITE_P(Layouts, TwoMonitorLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- run inside the child, on two monitors ----

class OnTwoMonitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray name = qgetenv(kLayoutEnv);
        if (name.isEmpty())
            GTEST_SKIP() << "runs in a child process with two monitors";
        // A name matching no entry leaves layout default-constructed, with empty rectangles.
        for (const Layout& l : kLayouts)
            if (name == l.name)
                layout = l;
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        // The main window is created before any form is placed, because the display tests expect
        // each placed form to carry this red icon.
        main = std::make_unique<QWidget>();
        main->setObjectName(QStringLiteral("frmMain"));
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        main->setWindowIcon(QIcon(icon));
    }
    void TearDown() override { gSysPar.control = 0; }

    // Each display form is a frameless top-level whose object name tells the placement code which
    // form it is.
    std::unique_ptr<QWidget> display(const char* name, QSize size = QSize(640, 480))
    {
        auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        w->setObjectName(QString::fromLatin1(name));
        w->resize(size);
        return w;
    }
    // Returns null when no screen has that name, so a comparison fails instead of crashing.
    static QScreen* screenNamed(const char* name)
    {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String(name))
                return s;
        return nullptr;
    }

    Layout layout{};
    std::unique_ptr<QWidget> main;
};

TEST_F(OnTwoMonitors, MonitorList)
{
    const cMonitors list;
    ASSERT_EQ(list.MonitorCount(), 2);
    EXPECT_EQ(list.DisplayMonitorCount(), 2);
    int primaries = 0;
    for (int i = 1; i <= 2; ++i)
        primaries += list.Monitor(i).IsPrimary();
    EXPECT_EQ(primaries, 1);
    // An index past the count yields a monitor with a null handle, not an error.
    EXPECT_EQ(list.Monitor(3).hMonitor(), nullptr);
    // The virtual screen starts at the smallest corner: -1920 and -200 for "left", 0 and 0 for the
    // others.
    EXPECT_EQ(list.VirtualScreenLeft(), std::min(layout.primary.x(), layout.second.x()));
    EXPECT_EQ(list.VirtualScreenTop(), std::min(layout.primary.y(), layout.second.y()));

    const QPoint inSecond = layout.second.center();
    ASSERT_TRUE(list.MonitorForPoint(inSecond.x(), inSecond.y()));
    EXPECT_EQ(list.MonitorForPoint(inSecond.x(), inSecond.y())->Bounds(), layout.second);
    EXPECT_FALSE(list.MonitorForPoint(-30000, -30000));

    auto w = display("frmProbe", QSize(100, 100));
    w->move(layout.second.topLeft() + QPoint(10, 10));
    w->show();
    ASSERT_TRUE(list.MonitorForWindow(w->windowHandle()));
    EXPECT_EQ(list.MonitorForWindow(w->windowHandle())->Name(), QStringLiteral("second"));
    w->move(-30000, -30000);
    // A window lying on no monitor gets no monitor back.
    EXPECT_FALSE(list.MonitorForWindow(w->windowHandle()));

    EXPECT_TRUE(IsMultiMonitor());
    int32_t sw = 0;
    int32_t sh = 0;
    GetSecondScreenSize(sw, sh);
    // For "right" this is 1280 * 15 = 19200 by 1024 * 15 = 15360.
    EXPECT_EQ(sw, layout.second.width() * 15);
    EXPECT_EQ(sh, layout.second.height() * 15);
}

TEST_F(OnTwoMonitors, DualScreenDisplaysLandOnTheSecondMonitor)
{
    gSysPar.control = 1;
    for (const char* name : {"frmSign", "frmVote", "frmVoteResult", "frmTV", "frmNetShow"}) {
        auto w = display(name);
        ResizeFrm(w.get(), 5);
        w->show();
        // In dual mode, mode 5 makes each display form cover the second monitor exactly.
        EXPECT_EQ(w->frameGeometry(), layout.second) << name;
        EXPECT_EQ(w->screen(), screenNamed("second")) << name;
        EXPECT_EQ(w->windowIcon().cacheKey(), main->windowIcon().cacheKey()) << name;
    }
    // The keypad monitor keeps its size, centred on the second monitor.
    auto watch = display("frmScanWatch", QSize(400, 300));
    ResizeFrmDefault(watch.get());
    watch->show();
    EXPECT_EQ(watch->size(), QSize(400, 300));
    EXPECT_EQ(watch->geometry().center(), layout.second.center());
    EXPECT_EQ(watch->screen(), screenNamed("second"));

    // The console stays on the primary.
    auto console = display("frmControl");
    ResizeFrm(console.get(), 0);
    console->show();
    EXPECT_EQ(console->frameGeometry(), layout.primary);
    EXPECT_EQ(console->screen(), screenNamed("primary"));
}

TEST_F(OnTwoMonitors, SingleScreenKeepsEverythingOnThePrimary)
{
    // Control values 0 and 2 both behave as single-screen.
    for (int32_t control : {0, 2}) {
        gSysPar.control = control;
        for (const char* name : {"frmSign", "frmVote", "frmTV", "frmScanWatch"}) {
            auto full = display(name);
            ResizeFrmDefault(full.get()); // mode 0
            full->show();
            EXPECT_EQ(full->frameGeometry(), layout.primary) << name;
            EXPECT_EQ(full->screen(), screenNamed("primary")) << name;

            auto centred = display(name, QSize(300, 200));
            ResizeFrm(centred.get(), 5);
            centred->show();
            EXPECT_EQ(centred->size(), QSize(300, 200)) << name;
            // Only containment is checked; mode 5 keeps the size but the exact centring point is
            // not asserted.
            EXPECT_TRUE(layout.primary.contains(centred->frameGeometry())) << name;
            EXPECT_EQ(centred->screen(), screenNamed("primary")) << name;
        }
    }
}

} // namespace
} // namespace vt
