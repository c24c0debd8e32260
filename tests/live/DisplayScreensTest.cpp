// The display screens as windows: raising, embedding, keys and pointer
// forwarding, the result picture for the chairman screen and the background
// screen's picture.
#include "live/DisplayInstall.h"
#include "live/frmShowScreen.h"
#include "live/frmVote.h"

#include "common/TestSupport.h"
#include "controls/VoteSurface.h"
#include "controls/frmSetChart.h"
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "links/ChairmanScreenLink.h"
#include "shell/ProjectionLinks.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace vt;

namespace {

QString Cmd(const QStringList& f) { return JoinEsc(f, QLatin1Char('<')); }
// Splits a plain delimited list and joins it again through JoinEsc, so the list takes the escaped
// form that the '<'-joined commands carry.
QString L(const QString& plain, char delim)
{
    return JoinEsc(plain.split(QLatin1Char(delim)), QLatin1Char(delim));
}

// Builds 13 text boxes on a grid three wide: column i%3 steps x by 5000 and row i/3 steps y by
// 2000 from 150, so i=4 sits at 5150,2150 and i=12 at 150,8150. A last, '/'-separated entry is
// appended, and everything is joined with '|'.
QString Layout()
{
    QStringList e;
    for (int i = 0; i < 13; ++i)
        e << QStringLiteral("%1,%2,4800,1500,宋体,20,1,0,16777215,255,0")
                 .arg(150 + (i % 3) * 5000)
                 .arg(150 + (i / 3) * 2000);
    e << L("7680,5760,6000,4500/65280,255/黑体,20,1,0,0,0/黑体,20,1,0,0,0/黑体,20,1,0,0,0", '/');
    return JoinEsc(e, QLatin1Char('|'));
}

// The template nests escaped lists (layout, settings, option names) inside one '<'-joined command.
// kPrepare is a second command sent after it.
const QString kTemplet =
    Cmd({"10", "0", "0", Layout(), L("1|1|1|1|1|1|0|0|8388608|", '|'), L("赞成|反对", '|'), "0"});
const QString kPrepare =
    Cmd({"0", "议案一", "说明", "准备表决", "320", "60", "300", "0", "300", "表决计时:"});

class DisplayScreens : public ::testing::Test {
protected:
    // Resets the control mode and clears every display-screen hook, so callbacks captured by an
    // earlier test never fire here.
    void SetUp() override
    {
        test::InstallBoxRecorder();
        gSysPar.control = 0;
        gDisplayScreenCalls = {};
    }
    // Unloads each singleton screen, so the next test's instance() builds a fresh window.
    void TearDown() override
    {
        frmVote::Unload();
        frmVoteResult::Unload();
        frmSign::Unload();
        frmShowScreen::Unload();
        gDisplayScreenCalls = {};
    }
};

} // namespace

TEST_F(DisplayScreens, CommandsRaiseTheVoteScreenNeverTheResultPicture)
{
    frmVote* v = frmVote::instance();
    frmVoteResult* r = frmVoteResult::instance();
    EXPECT_EQ(r->windowTitle(), QStringLiteral("Form1"));
    EXPECT_FALSE(v->isVisible());
    // Both screens get the same commands. Only the vote screen may react by showing itself.
    for (const QString& c : {kTemplet, kPrepare}) {
        v->GetRemoteCmd(c, true);
        r->GetRemoteCmd(c, true);
    }
    EXPECT_TRUE(v->isVisible()); // prepare shows it, the template did not
    v->hide();
    // The vote screen was hidden by hand, so being visible again proves this command raises it.
    // The result screen stays hidden and keeps its result view off.
    v->GetRemoteCmd("7", true);
    r->GetRemoteCmd("7", true);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(r->vote()->ResultView());
    // the sign-in screen shows for progress, not for an unknown code
    frmSign* s = frmSign::instance();
    s->GetRemoteCmd("2");
    EXPECT_FALSE(s->isVisible());
    s->GetRemoteCmd(Cmd({"3", "张三 签到", "", "1", "2", "30%", ""}));
    EXPECT_TRUE(s->isVisible());
}

TEST_F(DisplayScreens, ResultPictureReachesTheChairmanLink)
{
    InstallDisplayScreens();
    // Before any command has been handled, the hook that InstallDisplayScreens wires returns a
    // null image.
    EXPECT_TRUE(gVoteResultPicture().isNull()); // not loaded
    frmVoteResult* r = frmVoteResult::instance();
    // The published picture takes the window's size, so this fixes the expected 800x600.
    r->resize(800, 600);
    r->GetRemoteCmd(kTemplet, true);
    r->GetRemoteCmd(kPrepare, true);
    const QImage live = gVoteResultPicture();
    EXPECT_EQ(live.size(), QSize(800, 600));
    EXPECT_EQ(live, r->GetFormPic());
    // The picture is a render of the whole form, not just its background image.
    EXPECT_NE(live, r->vote()->BackImage());
}

TEST_F(DisplayScreens, EmbeddingKeysAndPointerGoToTheConsole)
{
    QWidget host;
    host.resize(640, 480);
    host.show();
    frmVote* v = frmVote::instance();
    // Embedding reparents the vote screen into the host and fills it. The resize below checks that
    // it keeps following the host's size.
    v->EditShow(&host);
    EXPECT_EQ(v->parentWidget(), &host);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(v->isVisible());
    host.resize(700, 500);
    EXPECT_EQ(v->size(), QSize(700, 500));

    std::vector<std::pair<int, int>> keys;
    std::vector<double> heights;
    // QTest presses the Control key itself before the modified key, so that press is dropped. Only
    // F12 and H are counted.
    gDisplayScreenCalls.KeyDown = [&](int k, int m) {
        if (k != Qt::Key_Control)
            keys.emplace_back(k, m);
    };
    gDisplayScreenCalls.ChangFrmShow = [&](double y) { heights.push_back(y); };
    QTest::keyClick(v, Qt::Key_F12);
    QTest::keyClick(v, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, int(Qt::Key_F12));
    // Ctrl+H reaches the console with modifier value 2.
    EXPECT_EQ(keys[1], std::make_pair(int(Qt::Key_H), 2));

    // Pointer heights are forwarded only while the scan console is the current form. Under the
    // main form, nothing arrives.
    gCurFormIdx = FormNo::Main;
    QTest::mouseMove(v->surface(), QPoint(10, 100));
    EXPECT_TRUE(heights.empty());
    gCurFormIdx = FormNo::FlowScan;
    QTest::mouseMove(v->surface(), QPoint(10, 120));
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.back(), 120);
    // Detached before the stack-allocated host dies, because Qt would otherwise delete the
    // singleton window along with its parent.
    v->setParent(nullptr);
}

TEST_F(DisplayScreens, BackgroundScreenKeepsItsPictureUnlessANewOneLoads)
{
    test::TempApp app;
    const QString good = gSysPath.SysPic + "back.png";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(good));
    const QString broken = gSysPath.SysPic + "broken.jpg";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    QTemporaryDir elsewhere;
    const QString full = elsewhere.path() + "/full.png";
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(full));

    InstallDisplayScreens();
    gMainHooks.showBackPic("back.png");
    frmShowScreen* s = frmShowScreen::instance();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->picture().toImage().pixelColor(0, 0), QColor(Qt::green));
    // An empty name, an unreadable file and a missing file each leave the green picture in place.
    for (const QString& keep : {QString(), QStringLiteral("broken.jpg"), QStringLiteral("gone.png")}) {
        s->ShowBackPic(keep);
        EXPECT_EQ(s->picture().toImage().pixelColor(0, 0), QColor(Qt::green)) << keep.toStdString();
    }
    // A full path outside the picture folder is loaded as given, which turns the pixel red.
    s->ShowBackPic(full);
    EXPECT_EQ(s->picture().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(DisplayScreens, ChartDialogOfTheAgendaEditorRecoloursTheVoteScreensChart)
{
    InstallDisplayScreens();
    frmVote* v = frmVote::instance();
    // Loads the template without showing the screen, which creates the chart that the dialog
    // recolours.
    v->GetRemoteCmd(kTemplet, false);
    utlChart* shown = v->vote()->Chart();
    ASSERT_NE(shown, nullptr);
    // a result of two options in the template's colours
    IniChart(*shown, L("赞成|反对", '|'), QStringLiteral("65280,255"), false);
    ASSERT_EQ(shown->ColumnCount(), 2);
    EXPECT_EQ(GetLetChartSet(*shown, true, 0, QString(), 1), QStringLiteral("65280,255"));

    // The dialog reads its colours from the chart it edits and, opened by the
    // agenda editor, hands them to the vote screen's chart.
    utlChart edited;
    IniChart(edited, L("赞成|反对", '|'), QStringLiteral("16711680,65535"), false);
    const int32_t caller = gCurFormIdx;
    // With the agenda editor as the current form, applying the dialog copies the edited chart's
    // colours to the vote screen's chart.
    gCurFormIdx = FormNo::FlowEdit;
    frmSetChart::instance()->ShowSet(&edited);
    frmSetChart::instance()->cmdMenu_Click(1);
    // Flushes deferred deletions so that what the button closed is gone before the check and
    // before the next instance() call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetLetChartSet(*shown, true, 0, QString(), 1), QStringLiteral("16711680,65535"));

    // Cancel applies nothing.
    IniChart(edited, L("赞成|反对", '|'), QStringLiteral("255,255"), false);
    frmSetChart::instance()->ShowSet(&edited);
    frmSetChart::instance()->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetLetChartSet(*shown, true, 0, QString(), 1), QStringLiteral("16711680,65535"));

    // Without an open vote screen there is nothing to recolour.
    frmVote::Unload();
    // Flushes so that the vote screen is really destroyed. The check below then proves that
    // applying the dialog did not create it again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmSetChart::instance()->ShowSet(&edited);
    frmSetChart::instance()->cmdMenu_Click(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmVote::exists());
    // Restores the caller's form index so later tests see it unchanged.
    gCurFormIdx = caller;
}

TEST_F(DisplayScreens, ActivationHandsTheFocusToTheOperatorConsoleInDualScreenMode)
{
    int focus = 0;
    gControlForProjection.GetFrmFocus = [&] { ++focus; };
    for (int control : {0, 1}) {
        gSysPar.control = control;
        frmVote* v = frmVote::instance();
        v->show();
        QApplication::setActiveWindow(v);
        // The counter accumulates over the loop: control 0 gives no focus call, and control 1 adds
        // exactly one, so after each pass the count equals the mode.
        EXPECT_EQ(focus, control) << control;
        frmVote::Unload();
    }
    // Resets the mode and the hook, because this test changes both outside SetUp's reach.
    gSysPar.control = 0;
    gControlForProjection.GetFrmFocus = {};
}
