// The operator console on two monitors: opening by the screen switcher, the
// one-shot layout, display modes with the live console's toolbar, closing,
// the display-change re-placement and the chairman-screen state.
#include "ConsoleFixture.h"

#include "controls/VoteSurface.h"
#include "core/FontNames.h"
#include "core/mdlMain.h"
#include "core/widgets/WidgetMsgBox.h"
#include "links/BackupMessages.h"
#include "links/net/BaseLinkSettings.h"
#include "links/ChairmanScreenLink.h"
#include "links/SdkTestSupport.h"
#include "links/net/SocketServer.h"
#include "live/frmVote.h"
#include "shell/mdlMeetFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <cctype>
#include <cmath>
#include <tuple>

namespace vt::test
{
namespace
{

class ControlFrameTest : public ConsoleFixture
{
};

// The caption names the meeting's file, and goes with the meeting when it
// carries on in a rescue copy of a file gone from its place.
TEST_F(ControlFrameTest, TheCaptionFollowsTheMeetingIntoItsRescueCopy)
{
    Hall(3);
    gSysPar.meetfile = sPath;
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("综合控制 -- ") + QFileInfo(sPath).fileName());
    const QString was = sPath;
    ASSERT_TRUE(QFile::remove(was));
    ASSERT_TRUE(MeetFileMoved());

    KeepMovedMeetingCopied();

    ASSERT_NE(sPath, was);
    EXPECT_TRUE(QFileInfo(sPath).fileName().contains(QStringLiteral(".救援副本-"))) << sPath.toStdString();
    EXPECT_EQ(c->windowTitle(), QStringLiteral("综合控制 -- ") + QFileInfo(sPath).fileName());
}

TEST_F(ControlFrameTest, SignInOpensTheConsoleOverTheDisplayScreens)
{
    Hall(3);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(gbControlOpen);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->CurrentShow(), nsSign);
    EXPECT_TRUE(c->optNetState(1)->isChecked());
    EXPECT_EQ(c->stabContorl()->currentIndex(), 0);
    EXPECT_TRUE(c->picSign()->isVisibleTo(c));
    EXPECT_FALSE(c->lvYA()->isEnabled());
    EXPECT_TRUE(c->windowTitle().startsWith(QStringLiteral("综合控制 -- ")));
    // The live console sits in the strip at the strip's size.
    frmFlowScan* f = frmFlowScan::instance();
    EXPECT_EQ(f->parentWidget(), c->picControl());
    EXPECT_EQ(f->size(), c->picControl()->size());
    EXPECT_EQ(f->FlowScanMode(), fsmSignIn);
    // The other display screens are loaded but hidden; the result picture lies underneath.
    EXPECT_TRUE(Loaded("frmVote"));
    EXPECT_FALSE(Shown("frmVote"));
    EXPECT_FALSE(Shown("frmShowScreen"));
    EXPECT_TRUE(Shown("frmVoteResult"));
    // Development controls never show in a normal run.
    EXPECT_FALSE(c->chkMoveScreen()->isVisible());
    EXPECT_FALSE(c->cmdTest()->isVisible());
    // The layout ran once; a later resize leaves every control where it is.
    EXPECT_EQ(c->layoutRuns(), 1);
    const QRect tab = c->stabContorl()->geometry();
    c->resize(c->width() - 100, c->height() - 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->layoutRuns(), 1);
    EXPECT_EQ(c->stabContorl()->geometry(), tab);
    // The preview takes the background screen's ratio: 3675 x 19200 / 15360.
    EXPECT_EQ(c->previewWidthTwips(), 4593);
}

// With no meeting open (a backup machine that took over without one) the
// console refuses in every mode, with a box naming the command, and opens
// nothing; made all the same, its lists read nothing and nothing breaks.
TEST_F(ControlFrameTest, WithNoMeetingOpenTheConsoleRefusesWithABox)
{
    Hall(3);
    Item(QStringLiteral("议案"), 0, VoteParText());
    CloseADOConn(QStringLiteral("test"));
    const struct {
        int mode;
        const char* command;
    } cases[] = {{1, "签到管理"}, {2, "议程控制"}, {3, "投影播放"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Boxes().clear();
        EXPECT_EQ(Open(c.mode), nullptr);
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_EQ(BoxTexts()[0],
                  QStringLiteral("没有打开任何会议文件，不能使用“%1”！请先新建或打开一个会议文件。")
                      .arg(QString::fromUtf8(c.command)));
        EXPECT_FALSE(frmControl::exists());
        EXPECT_FALSE(gbControlOpen);
    }
    frmControl* c = frmControl::instance();
    EXPECT_EQ(c->lvYA()->topLevelItemCount(), 0);
    EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
}

// The live console's strip shows the console's strip colour everywhere: the
// sign-in texts and the mask that hide the buttons under them look like the
// strip, before and after 全部销报, and 显示结果 has a button face of its own.
TEST_F(ControlFrameTest, TheStripKeepsItsColourUnderItsPanelsAndAfterSigningEverybodyOut)
{
    frmControl* c = VoteRunning(6, 4, {QStringLiteral("议案一")});
    ASSERT_TRUE(c && gbKeyScanning);
    frmFlowScan* f = frmFlowScan::instance();
    const QColor strip(255, 192, 128);
    // A disabled graphical check box reads like the disabled button beside it.
    ASSERT_FALSE(f->chkResult()->isEnabled());
    ASSERT_FALSE(f->cmdScan(1)->isEnabled());
    const auto faceAt = [](QWidget* w) { return w->grab().toImage().pixelColor(4, w->height() / 2); };
    EXPECT_NE(faceAt(f->chkResult()), strip);
    EXPECT_EQ(faceAt(f->chkResult()), faceAt(f->cmdScan(1)));
    f->cmdScan_Click(0);

    // Points of the strip left of 返回, where the mask and the sign-in texts lie over the buttons.
    const auto offColour = [&](const char* when) {
        QCoreApplication::processEvents();
        const QImage shot = f->grab().toImage();
        QStringList off;
        const int right = f->cmdMenu(4)->x();
        for (int x = 1; x < right; x += 7)
            for (int y : {1, f->picControl()->height() / 2, f->picControl()->height() - 2}) {
                const QPoint at(x, y);
                QWidget* under = f->childAt(at);
                // Only the strip or a panel over it is looked at, not the controls shown on it.
                if (under && under != f->picControl() && under->objectName() != QLatin1String("picMask") &&
                    under->objectName() != QLatin1String("picSign"))
                    continue;
                if (shot.pixelColor(at) != strip)
                    off << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        return off.isEmpty() ? QString() : QString::fromLatin1(when) + QLatin1Char(' ') + off.join(QLatin1Char(' '));
    };
    for (int mode : {nsSign, nsBackground, nsVote}) {
        SCOPED_TRACE(mode);
        c->optNetState_Click(mode);
        EXPECT_EQ(offColour("before"), QString());
        Boxes().answers = {vbYes};
        c->menuAllSignOut_Click();
        EXPECT_EQ(offColour("after"), QString());
    }
    EXPECT_EQ(SignedInRows(), 0);
}

// On two monitors of 1024 x 768 the console's window (its client area less
// the title bar and borders) holds every part whole: the strip that hosts the
// live console, and on 表决控制 the count grid with all its rows and the
// result box with all the lines of a vote's result.
TEST_F(ControlFrameTest, OnTwoSmallMonitorsTheStripAndTheVoteCountsLieWhollyInside)
{
    SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), QRect(1024, 0, 1024, 768)}; });
    Hall(12);
    // 赞成, 反对 and 弃权: a result of eight lines.
    Item(QStringLiteral("关于年度工作报告的决议"), 0, VoteParText(), 1);
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan::instance()->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 6; ++k)
        Press(k, QString::number(1 + k % 3));
    frmFlowScan::instance()->cmdScan_Click(0);
    auto* tab = c->findChild<QTabWidget*>(QStringLiteral("stabContorl"));
    ASSERT_TRUE(tab);
    tab->setCurrentIndex(1);
    c->show();
    QCoreApplication::processEvents();
    const auto where = [](const QWidget* w) {
        const QRect g = w->geometry();
        return QStringLiteral("%1 at %2,%3 %4x%5")
            .arg(w->objectName())
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .toStdString();
    };
    EXPECT_TRUE(c->rect().contains(c->picControl()->geometry()))
        << where(c->picControl()) << " in a console of " << c->width() << "x" << c->height();
    QWidget* page = tab->widget(1);
    for (QWidget* w : {static_cast<QWidget*>(c->mshVote()), static_cast<QWidget*>(c->txtVoteResult())})
        EXPECT_TRUE(page->rect().contains(w->geometry()))
            << where(w) << " on a page of " << page->width() << "x" << page->height();
    QTableWidget* grid = c->mshVote();
    int rows = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows += grid->rowHeight(r);
    EXPECT_LE(rows, grid->viewport()->height()) << where(grid);
    QPlainTextEdit* result = c->txtVoteResult();
    const int lines = int(result->toPlainText().split(QLatin1Char('\n')).size());
    ASSERT_GE(lines, 8) << result->toPlainText().toStdString();
    EXPECT_EQ(result->verticalScrollBar()->maximum(), 0)
        << lines << " lines in " << where(result) << ", viewport " << result->viewport()->height();
}

// On every monitor size the console lays out for, and with each family of
// Chinese fonts its texts may be drawn with, 表决控制's parameter box is a
// whole number of lines high: no line shows cut at its foot (at most a few
// pixels of the next are left over), or the whole text shows unscrolled.
class ParameterBoxTest : public ControlFrameTest,
                         public ::testing::WithParamInterface<std::tuple<QSize, const char*>>
{
};

TEST_P(ParameterBoxTest, ShowsAWholeNumberOfLines)
{
    const auto& [size, family] = GetParam();
    struct FontAfter {
        QFont font = QApplication::font();
        ~FontAfter() { QApplication::setFont(font); }
    } fontAfter;
    if (*family) {
        // Listed by its name in the locale's language where it has one (文泉驿正黑).
        const QString listed = InstalledFamilyName(QString::fromLatin1(family));
        if (listed.isEmpty())
            GTEST_SKIP() << family << " is not installed under any of its names";
        QFont font = fontAfter.font;
        font.setFamilies({font.family(), listed});
        QApplication::setFont(font);
    }
    const QRect monitor(QPoint(0, 0), size);
    SetMonitorsProbe([monitor] { return MonitorSet{monitor, monitor.translated(monitor.width(), 0)}; });
    Hall(12);
    Item(QStringLiteral("关于年度工作报告的决议"), 0, VoteParText(), 1);
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    c->show();
    QCoreApplication::processEvents();
    QPlainTextEdit* par = c->txtPar();
    ASSERT_GE(par->document()->blockCount(), 3) << par->toPlainText().toStdString();
    const QTextLayout* first = par->document()->firstBlock().layout();
    ASSERT_TRUE(first && first->lineCount() > 0);
    if (*family) {
        // The box's Chinese text is drawn with this family, not with a fallback.
        QTextLayout text(par->document()->firstBlock().text(), par->font());
        text.beginLayout();
        text.createLine();
        text.endLayout();
        QStringList drawnWith;
        for (const QGlyphRun& run : text.glyphRuns())
            drawnWith << run.rawFont().familyName();
        ASSERT_TRUE(drawnWith.contains(InstalledFamilyName(QString::fromLatin1(family))))
            << drawnWith.join(QLatin1Char(',')).toStdString();
    }
    const double line = first->lineAt(0).height();
    // Lines are drawn from below the top margin down to the viewport's foot.
    const double shown = par->viewport()->height() - par->document()->documentMargin();
    const int whole = int(std::floor(shown / line));
    EXPECT_GE(whole, 1);
    if (par->document()->lineCount() > whole) {
        // The text is cut: of the first line below the last whole one, nothing shows.
        EXPECT_LE(shown - whole * line, 3.0)
            << whole << " lines of " << line << " px in a viewport of " << par->viewport()->height() << " px";
    } else {
        // The whole text shows, with nothing to scroll to.
        EXPECT_EQ(par->verticalScrollBar()->maximum(), 0) << par->viewport()->height() << " px";
    }
}

INSTANTIATE_TEST_SUITE_P(
    MonitorSizesAndFonts, ParameterBoxTest,
    ::testing::Combine(::testing::Values(QSize(1024, 768), QSize(1280, 1024), QSize(1366, 768), QSize(1920, 1080)),
                       ::testing::Values("", "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei")),
    [](const ::testing::TestParamInfo<std::tuple<QSize, const char*>>& i) {
        const QSize size = std::get<0>(i.param);
        std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        for (const char* c = std::get<1>(i.param); *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST_F(ControlFrameTest, VoteWithAnEmptyAgendaMasksAndLeavesNoItem)
{
    Hall(2);
    gtFVYA.ya_id = 7;
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CurrentShow(), nsVote);
    EXPECT_EQ(c->stabContorl()->currentIndex(), 1);
    EXPECT_EQ(gtFVYA.ya_id, 0);
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back(), 3);
    EXPECT_FALSE(Shown("frmSign"));
    EXPECT_FALSE(Shown("frmShowScreen"));
}

TEST_F(ControlFrameTest, SwitchingAwayDuringAVoteMasksAndBackUnmasksWithoutRestart)
{
    frmControl* c = VoteRunning(3, 3, {QStringLiteral("议案一")});
    ASSERT_TRUE(c && gbKeyScanning);
    frmFlowScan* f = frmFlowScan::instance();
    EXPECT_FALSE(c->optNetState(1)->isEnabled());
    EXPECT_FALSE(c->lvYA()->isEnabled());

    styles.clear();
    c->optNetState_Click(nsBackground);
    EXPECT_EQ(styles, std::vector<int16_t>{3});
    EXPECT_TRUE(Shown("frmShowScreen"));
    c->optNetState_Click(nsVote);
    EXPECT_EQ(styles, (std::vector<int16_t>{3, 4}));
    EXPECT_TRUE(gbKeyScanning);
    EXPECT_TRUE(f->running());
    EXPECT_FALSE(Shown("frmShowScreen"));

    // Closing is refused while the scan runs, by Esc and by the live console's "返回".
    QTest::keyClick(c, Qt::Key_Escape);
    f->cmdMenu(4)->click();
    EXPECT_TRUE(frmControl::exists());
    EXPECT_EQ(BoxTexts(), QStringList(2, QStringLiteral("正在签到或表决，如需退出请选停止")));

    f->cmdScan_Click(0);
    ASSERT_FALSE(gbKeyScanning);
    f->cmdMenu(4)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmControl::exists());
    EXPECT_FALSE(gbControlOpen);
    EXPECT_FALSE(frmFlowScan::exists());
    // Only the background stays on the display monitor.
    EXPECT_TRUE(Shown("frmShowScreen"));
    for (const char* name : {"frmSign", "frmVote", "frmVoteResult", "frmScanWatch"})
        EXPECT_FALSE(Loaded(name)) << name;
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
}

TEST_F(ControlFrameTest, DisplayStateGoesToTheBackupMachineOnlyFromAMainMachine)
{
    Hall(2);
    struct Case {
        const char* name;
        bool enabled;
        int32_t operateMode;
        QStringList expected;
    };
    const Case cases[] = {
        {"main machine", true, 0, {QStringLiteral("state 0"), QStringLiteral("state 0")}},
        {"backup machine", true, 1, {}},
        {"link off", false, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        gSysPar.BackupEnabled = k.enabled;
        gSysPar.OperateMode = k.operateMode;
        backup.clear();
        frmControl* c = Open(1);
        ASSERT_TRUE(c);
        // Opening switches without a push; the operator's switches push.
        EXPECT_TRUE(backup.isEmpty());
        c->optNetState_Click(nsBackground);
        c->optNetState_Click(nsSign);
        EXPECT_EQ(backup, k.expected);
        delete c;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ControlFrameTest, BackupStateShowsInTheModeFrame)
{
    gSysPar.BackupEnabled = true;
    gSysPar.OperateMode = 0;
    Hall(1);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    BackupPush::instance()->BackupConnectState(true, 0);
    EXPECT_EQ(c->backupCaption(), QStringLiteral("双机备份 - 主控机 (备份机未连接) "));
    delete c;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closed, the console no longer takes the caption.
    EXPECT_FALSE(BackupPush::instance()->console.SetGztCaption);
}

// A backup machine that keeps a file at the meeting's push has the operator
// told in a box; the box leaves the console to the operator: a vote is
// started and stopped with clicks while it is shown.
TEST_F(ControlFrameTest, ABackupsKeptFileBoxLeavesStartAndStopToTheConsole)
{
    gSysPar.BackupEnabled = true;
    gSysPar.OperateMode = 0;
    gSysPar.BackupIP = QStringLiteral("127.0.0.1");
    SocketServer peer;
    peer.SetLinkSecret(LoadOrCreateLinkSecret(gSysPath.SysData + QStringLiteral("BackupLink.key")));
    peer.SetAllowedPeer(QStringLiteral("127.0.0.1"));
    peer.SetPort(QStringLiteral("0"));
    ASSERT_EQ(peer.Listen(), 0);
    gSysPar.LocalPort = QString::number(peer.ListenPort());
    QObject::connect(&peer, &SocketServer::ReceiveCmd, &peer,
                     [&](const QString& ip, int m, int t, int s, const QString& c) {
                         if (m != CmdModeFile) {
                             peer.SendCmd(ip, m, t, s, QString());
                             return;
                         }
                         // A copy's token, a kept file told: nothing answers them.
                         if (s != FileStateOffer)
                             return;
                         const auto offer = ParseFileOffer(c);
                         ASSERT_TRUE(offer);
                         if (offer->param == QLatin1String("1"))
                             peer.SendCmd(ip, CmdModeFile, 1, FileStateKept,
                                          QFileInfo(offer->path).completeBaseName() +
                                              QStringLiteral(".被替换-20260512093000.") +
                                              QFileInfo(offer->path).suffix());
                         peer.SendCmd(ip, CmdModeFile, 1, FileStateStored, offer->path);
                     });
    Hall(3);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  09:00:00'"), 3);
    Item(QStringLiteral("议案一"), 0, VoteParText());
    LoadVoteMan();
    // The boxes as the operator gets them, the console as it passes the link's events on.
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    InstallBackupPush();
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    ASSERT_TRUE(frmFlowScan::exists());
    QPushButton* start = frmFlowScan::instance()->cmdScan(1);
    QPushButton* stop = frmFlowScan::instance()->cmdScan(0);
    // A click as the window system gives it, which a modal box would keep from the window.
    const auto click = [](QPushButton* b) {
        QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, {},
                          b->mapTo(b->window(), b->rect().center()));
        QCoreApplication::processEvents();
    };
    bool tried = false, modal = true, started = false, stopped = false;
    QStringList others;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (box->windowTitle() != QStringLiteral("双机备份")) {
                // Nothing else is expected; a box that came all the same must not hold the test.
                others << box->text();
                box->done(0);
                continue;
            }
            if (tried)
                continue;
            tried = true;
            modal = QApplication::activeModalWidget() != nullptr;
            click(start);
            started = gbKeyScanning;
            click(stop);
            stopped = started && !gbKeyScanning;
            box->done(0);
        }
    });
    poll.start(20);
    ASSERT_TRUE(WaitUntil([&] { return tried; }, 20000));
    poll.stop();
    EXPECT_FALSE(modal);
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(others.isEmpty()) << others.join('\n').toStdString();
    frmSDK::instance()->CloseBackupClient();
}

TEST_F(ControlFrameTest, DisplayChangePlacesTheDisplayScreensOnTheSecondMonitorLater)
{
    Hall(2);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmVote* v = frmVote::instance();
    v->move(0, 0);
    c->DisplayChanged();
    c->DisplayChanged();
    EXPECT_TRUE(c->displayTimerOn());
    EXPECT_EQ(v->pos(), QPoint(0, 0));
    c->trmDelayDisplayChanged_Timer();
    EXPECT_FALSE(c->displayTimerOn());
    EXPECT_GE(v->x(), 1280);
    EXPECT_FALSE(v->isVisible());
}

TEST_F(ControlFrameTest, ChairmanStateCaptionByLinkSetting)
{
    Hall(1);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    struct Case {
        const char* name;
        bool enabled;
        bool backupMachine;
        int32_t state;
        const char* caption;
        QColor colour;
    };
    const Case cases[] = {
        {"off", false, false, 1, "主席屏 - 未启用", Qt::black},
        {"on, down", true, false, 0, "主席屏 - 未连接", QColor(255, 0, 0)},
        {"on, up", true, false, 1, "主席屏 - 已连接", Qt::black},
        {"backup machine", true, true, 1, "主席屏 - 未启用", Qt::black},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        gSysPar.ChairmanEnabled = k.enabled;
        gSysPar.BackupEnabled = k.backupMachine;
        gSysPar.OperateMode = k.backupMachine ? 1 : 0;
        c->ConnectState(k.state);
        EXPECT_EQ(c->lblConnState()->text(), QString::fromUtf8(k.caption));
        EXPECT_EQ(c->lblConnState()->palette().color(QPalette::WindowText), k.colour);
    }
    c->SetSendChairmanScreenState(0);
    EXPECT_EQ(c->lblSendState()->text(), QStringLiteral("发送中..."));
    c->SetSendChairmanScreenState(1);
    EXPECT_TRUE(c->lblSendState()->text().isEmpty());
}

TEST_F(ControlFrameTest, ChairmanLinkComesUpWithTheConsoleAndPicturesAreAcknowledged)
{
    const QByteArray secret(32, 'k');
    QFile key(ChairmanKeyFile());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(secret + '\n');
    key.close();
    QTemporaryDir pics;
    SocketServer chair;
    chair.SetLinkSecret(secret);
    chair.SetAllowedPeer(QStringLiteral("127.0.0.1"));
    chair.SetPort(QStringLiteral("0"));
    chair.SetPictureFolder(pics.path());
    ASSERT_EQ(chair.Listen(), 0);
    gSysPar.ChairmanEnabled = true;
    gSysPar.ChairmanIP = QStringLiteral("127.0.0.1");
    gSysPar.ChairmanPort = QString::number(chair.ListenPort());
    gSysPar.SendPicQuality = 80;

    Hall(2);
    QSignalSpy got(&chair, &SocketServer::ReceiveFile);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    ASSERT_TRUE(WaitUntil([&] { return c->lblConnState()->text() == QStringLiteral("主席屏 - 已连接"); }));
    // The picture taken while the link was coming up goes out once it is up.
    ASSERT_TRUE(WaitUntil([&] { return got.size() >= 1; }));
    EXPECT_FALSE(c->picChairmanScreen()->pixmap().isNull());
    const QString pic = frmSDK::instance()->chairmanPicture();
    EXPECT_EQ(c->lblSendState()->text(), QStringLiteral("发送中..."));
    chair.SendCmd(QStringLiteral("127.0.0.1"), 3, 1, 0, pic);
    ASSERT_TRUE(WaitUntil([&] { return c->lblSendState()->text().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(pic));
}

TEST_F(ControlFrameTest, KeypadReplacementPushesTheMeetingOnlyFromAMainMachineWhileOpen)
{
    Hall(1);
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        gSysPar.BackupEnabled = true;
        gSysPar.OperateMode = mode;
        backup.clear();
        frmControl* c = Open(1);
        ASSERT_TRUE(c);
        ASSERT_TRUE(gControlForReplace.UpdateBackupMeetDB);
        gControlForReplace.UpdateBackupMeetDB();
        EXPECT_EQ(backup, mode == 0 ? QStringList{QStringLiteral("db")} : QStringList{});
        delete c;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(gControlForReplace.UpdateBackupMeetDB);
    }
}

// Picking the next item on the operator console after a vote: the counters
// and the display show the new item's own counts, not the last one's.
TEST_F(ControlFrameTest, ANewItemShowsItsOwnCountsNotTheLastLiveOnes)
{
    frmControl* c = VoteRunning(300, 300, {QStringLiteral("议案一"), QStringLiteral("议案二")});
    ASSERT_TRUE(c && gbKeyScanning);
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 27; ++k)
        sim.pressKey(k, QStringLiteral("1"));
    Deliver();
    Second(f);
    ASSERT_EQ(Cell(c->mshVote(), 2, 1), QStringLiteral("27"));
    ASSERT_EQ(Cell(c->mshVote(), 3, 1), QStringLiteral("273"));
    f->cmdScan_Click(0);
    Deliver();
    ASSERT_FALSE(gbKeyScanning);
    for (const char* how : {"list", "F12"}) {
        SCOPED_TRACE(how);
        if (QByteArray(how) == "list")
            c->lvYA_Click(2);
        else {
            c->lvYA_Click(1);
            f->KeyDown(Qt::Key_F12, 0);
        }
        ASSERT_EQ(gCurFlowIdx, 2);
        EXPECT_EQ(Cell(c->mshVote(), 1, 1), QStringLiteral("300"));
        EXPECT_EQ(Cell(c->mshVote(), 2, 1), QStringLiteral("0"));
        EXPECT_EQ(Cell(c->mshVote(), 3, 1), QStringLiteral("300"));
        VoteSurface* v = frmVote::instance()->vote();
        EXPECT_TRUE(v->BoxPic(4)->tag().endsWith(QStringLiteral(":0"))) << v->BoxPic(4)->tag().toStdString();
        EXPECT_TRUE(v->BoxPic(3)->tag().endsWith(QStringLiteral(":300")))
            << v->BoxPic(3)->tag().toStdString();
    }
}

} // namespace
} // namespace vt::test

namespace vt::test
{
namespace
{

class UnreadableItemTest : public ConsoleFixture
{
protected:
    // The stored present, pressed and tallies fields of an item's result.
    QStringList Counted(int32_t id) const
    {
        QStringList f;
        SplitEsc(f, YaRow(id).value(1), QLatin1Char('|'));
        return {f.value(2), f.value(3), f.value(5)};
    }
};

// An item whose parameters are not in the program's form ("|" where "||"
// belongs) after a sign-in on the operator console: the strip leaves the
// sign-in layout, and the start refuses it rather than take the presses by
// the sign-in rules left behind. The next item votes as its rules say.
TEST_F(UnreadableItemTest, IsShownAfterSignInButNotStarted)
{
    Hall(4);
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:30:00' Where ry_seat<=3");
    const int32_t broken = Item(QStringLiteral("议案一"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"));
    const int32_t good = Item(QStringLiteral("议案二"), 0, VoteParText());
    LoadVoteMan();
    gtMeetInfo.hy_signvote = 1;
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    Boxes().answers = {vbYes};
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(Press(k, QStringLiteral("1")));
    f->cmdScan_Click(0);
    ASSERT_FALSE(gbKeyScanning);
    const QStringList times = StoredSignTimes();
    ASSERT_EQ(times.count(QString()), 1);

    styles.clear();
    c->optNetState_Click(nsVote);
    ASSERT_EQ(gCurFlowIdx, 1);
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back(), 2);
    EXPECT_EQ(f->cmdScan(1)->text(), QStringLiteral("开始表决&B"));
    EXPECT_FALSE(f->chkResult()->isEnabled());
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("0/3")) << "the item's count, not the sign-in's";

    Boxes().clear();
    f->cmdScan_Click(1);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("议案1「议案一」的参数无法读取，不能开始表决。\n\n"
                                                     "请在 议案编辑 中打开该议案，重新设置它的参数并保存，再开始表决。")});
    EXPECT_FALSE(gbKeyScanning);
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(Press(1, QStringLiteral("1"))) << "the base runs no scan";
    f->cmdScan_Click(0);
    EXPECT_EQ(YaRow(broken), (QStringList{QStringLiteral("0"), QString(), QString()}));
    EXPECT_EQ(StoredSignTimes(), times);

    c->lvYA_Click(2);
    ASSERT_EQ(gCurFlowIdx, 2);
    EXPECT_TRUE(f->chkResult()->isEnabled());
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("1"));
    Press(3, QStringLiteral("2"));
    Press(4, QStringLiteral("1"));
    Second(f);
    EXPECT_EQ(Cell(c->mshVote(), 2, 1), QStringLiteral("3"));
    EXPECT_EQ(Cell(c->mshVote(), 3, 1), QStringLiteral("0"));
    f->cmdScan_Click(0);
    EXPECT_EQ(Counted(good), (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("0/2/1")}));
    EXPECT_EQ(YaRow(good).value(0), QStringLiteral("2"));
    EXPECT_EQ(StoredSignTimes(), times);
}

} // namespace
} // namespace vt::test

namespace vt::test {
namespace {

// Selected on the operator console, in the vote display or another, or walked
// to from the live console, an item whose parameters cannot be read says so in
// place of its parameters, under its own title, and shows none of the
// parameters, counts or result of the item shown before it.
TEST_F(UnreadableItemTest, SelectedItemSaysSoInPlaceOfItsParameters)
{
    Hall(3);
    gAdoConn->execute("Update T_RY Set ry_signtime='2026-12-12  08:30:00'");
    Item(QStringLiteral("议案一"), 0, VoteParText());
    Item(QStringLiteral("议案二"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"));
    LoadVoteMan();
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    ASSERT_EQ(gCurFlowIdx, 1);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    Press(1, QStringLiteral("1"));
    Press(2, QStringLiteral("1"));
    Press(3, QStringLiteral("2"));
    Second(f);
    f->cmdScan_Click(0);
    ASSERT_FALSE(gbKeyScanning);
    const QString firstPar = c->txtPar()->toPlainText();
    ASSERT_FALSE(firstPar.isEmpty());
    ASSERT_FALSE(c->txtVoteResult()->toPlainText().isEmpty());
    ASSERT_EQ(Cell(c->mshVote(), 2, 1), QStringLiteral("3"));

    const QString said = QStringLiteral("议案2「议案二」的参数无法读取，不能开始表决。\n"
                                        "请在 议案编辑 中打开该议案，重新设置它的参数并保存，再开始表决。");
    const struct {
        const char* name;
        int show;
        std::function<void()> select;
    } cases[] = {
        {"clicked in the vote display", nsVote, [c] { c->lvYA_Click(2); }},
        {"walked to from the live console", nsVote, [f] { f->PreviewFlow(2, false); }},
        {"clicked in the background display", nsBackground, [c] { c->lvYA_Click(2); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->optNetState_Click(k.show);
        c->lvYA_Click(1);
        ASSERT_EQ(c->txtPar()->toPlainText(), firstPar);
        Boxes().clear();
        k.select();
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(gCurFlowIdx, 2);
        EXPECT_EQ(Selected(c->lvYA()), 2);
        EXPECT_EQ(c->txtTitle()->toPlainText(), QStringLiteral("议案二"));
        EXPECT_EQ(c->txtPar()->toPlainText().replace(QLatin1Char('\r'), QString()), said);
        EXPECT_EQ(c->txtVoteResult()->toPlainText(), QString());
        EXPECT_EQ(Cell(c->mshVote(), 2, 1), QStringLiteral("0")) << "none pressed for this item";
        EXPECT_EQ(giVoteItemCount, -1) << "no options of the item before";
        EXPECT_EQ(giPageCount, 0) << "no result pages of the item before";
    }

    // The display monitor is left as it was: the hall still shows the item
    // before, and is not told of one it cannot show.
    c->optNetState_Click(nsVote);
    c->lvYA_Click(2);
    VoteSurface* v = frmVote::instance()->vote();
    EXPECT_EQ(v->BoxPic(5)->tag(), QStringLiteral("议案一"));
    EXPECT_EQ(v->BoxPic(0)->tag(), QStringLiteral("表决结束"));
    EXPECT_FALSE(v->ResultView());
    // A readable item is shown there again.
    c->lvYA_Click(1);
    EXPECT_EQ(v->BoxPic(5)->tag(), QStringLiteral("议案一"));
    EXPECT_EQ(Selected(c->lvYA()), 1);
}

} // namespace
} // namespace vt::test
