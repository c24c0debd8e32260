// Every window and dialog of the program opened on a 1024 x 768 screen: it
// fits the screen whole with a desktop's frame round it, nothing it shows is
// cut by its container or hidden under a neighbour (also with the texts it
// shows only after an action at their longest), and a window with a designed
// size keeps close to it.
//
// The platform's screens are fixed when the application starts, so the
// checks run in a child process of this program on a 1024 x 768 offscreen
// screen, once for each installed family of Chinese fonts.
#include "screens/LayoutCheck.h"

#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "agenda/dialogs/frmDiscussRule.h"
#include "agenda/editor/frmFlowAdd.h"
#include "app/ProgramStart.h"
#include "common/TestSupport.h"
#include "controls/frmSetChart.h"
#include "controls/utlChart.h"
#include "core/FontNames.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlMain.h"
#include "core/mdlShowPar.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/TextElement.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "data/mdlVoteItem.h"
#include "links/frmSDK.h"
#include "live/frmControl.h"
#include "live/frmFlowItem.h"
#include "live/frmFlowScan.h"
#include "live/frmManualSign.h"
#include "live/frmRecvFile.h"
#include "live/frmScanWatch.h"
#include "live/frmShowScreen.h"
#include "live/frmVote.h"
#include "projection/frmTVEditShow.h"
#include "reports/frmTJFieldSet.h"
#include "seating/delegates/frmMeetMan.h"
#include "seating/delegates/frmSeatHave.h"
#include "seating/devices/frmFlash.h"
#include "seating/devices/frmFlashProcess.h"
#include "seating/devices/frmReplaceKeypad.h"
#include "shell/ShellStart.h"
#include "shell/frmAbout.h"
#include "shell/frmAbout1.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"
#include "templates/TemParDialog.h"
#include "templates/frmEditTxt.h"
#include "templates/frmVoteTempletSel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {
namespace {

const char* const kFontsEnv = "VT_SCREEN_SIZES_FONT";

// The families the program's Chinese texts can be drawn with here.
const char* const kFontFamilies[] = {"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei"};

TEST(ScreenSizes, EveryWindowFitsA1024x768Screen)
{
    int ran = 0;
    for (const char* family : kFontFamilies) {
        // Listed by its name in the locale's language where it has one (文泉驿正黑).
        const QString listed = InstalledFamilyName(QString::fromLatin1(family));
        if (listed.isEmpty())
            continue;
        SCOPED_TRACE(family);
        ++ran;
        const ChildRun child = RunOnMonitors({{"primary", QRect(0, 0, 1024, 768)}}, kFontsEnv, listed,
                                             QStringLiteral("On1024x768.*"), 240000);
        ASSERT_TRUE(child.finished);
        const bool passed = child.normalExit && child.exitCode == 0 &&
                            child.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
        EXPECT_TRUE(passed) << child.output.toStdString();
    }
    EXPECT_GT(ran, 0) << "no Chinese font installed";
}

// ---- run inside the child, on one 1024 x 768 screen ----

// How a window's size is given by its design.
enum class Sized {
    Outer,    // the window with its frame, as the designs give it
    Inner,    // the inside of the window, where the design says so
    None,     // no size given: it only has to fit
    Screen,   // covers the screen (or its work area) and lays its controls out
    Backdrop, // covers the screen by a design of its own (folding panels, boxes
              // kept off the screen or over each other): it only has to fit
};

struct Screen {
    const char* name; // the window's object name
    Sized sized;
    int widthTw = 0;
    int heightTw = 0;
    // Opens the window; the check finds it by its name once it is shown.
    std::function<void()> open;
    // Brings the shown window into another state that is checked too.
    std::function<void(QWidget*)> vary = {};
    // Texts the window shows only after an action (a record, a counter, a
    // status line), by control name, each at its longest; they are in place
    // before the window is looked at.
    std::vector<std::pair<const char*, QString>> longest = {};
};

// The largest window that still leaves room for a task bar.
QSize WorkArea(const QScreen* s) { return s->availableGeometry().size() - QSize(0, kPanel); }

// A designed size is met when the window (with its frame where the design
// counts the frame in) is as wide as the design and lies within 5 % of its
// height: our Chinese fonts set a line a little higher than the designs' 宋体
// did, so a window may take that much more room, no more; a line of square
// characters is as wide in them as in 宋体, so the width is the design's.
bool CloseTo(int actual, int designed)
{
    const int slack = designed / 20;
    return std::abs(actual - designed) <= slack;
}

// Puts each text in its control, a label or a button of the window.
void FillLongest(QWidget* w, const std::vector<std::pair<const char*, QString>>& texts)
{
    for (const auto& [name, text] : texts) {
        QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* l = qobject_cast<QLabel*>(c))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            b->setText(text);
        else
            ADD_FAILURE() << "no label or button " << name;
    }
}

class On1024x768 : public ::testing::Test {
protected:
    void SetUp() override
    {
        family_ = qEnvironmentVariable(kFontsEnv);
        if (family_.isEmpty())
            GTEST_SKIP() << "runs in a child process on a 1024 x 768 screen";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        // The Chinese face names the screens ask for, and the default face,
        // drawn with the one family of this run.
        for (const char* alias : {"宋体", "黑体"})
            QFont::removeSubstitutions(QString::fromUtf8(alias));
        for (const char* alias : {"宋体", "黑体"})
            QFont::insertSubstitution(QString::fromUtf8(alias), family_);
        InstallFontAliases();
        QFont font = QApplication::font();
        font.setFamilies({font.family(), family_});
        QApplication::setFont(font);

        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        gSysPar = SysParType{};
        gSysPar.meetfile = NewMeetingFile(QStringLiteral("尺寸.QMF"));
        gOperatorLevel = 3;
        gOperatorName = QStringLiteral("系统管理员");
        gExitSteps.endProcess = [] {};
        LoadShowPar();
        InstallShell();
        InstallScreens();
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        frmSDK::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseADOConn(QStringLiteral("test"));
        CloseADOConnSys();
        gExitSteps = {};
        gSysPar = SysParType{};
        gOperatorLevel = 0;
        app_.reset();
        Boxes().clear();
    }

    // A window of the name, or an unnamed one of that class (Qt's own dialogs).
    static QWidget* ShownWindow(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                (w->objectName() == name ||
                 (w->objectName().isEmpty() && name == QLatin1String(w->metaObject()->className()))))
                return w;
        return nullptr;
    }

    // Opens the screen, checks it while it is shown (a modal one inside its
    // own event loop) and closes it.
    void Check(const Screen& s)
    {
        SCOPED_TRACE(s.name);
        const QString name = QString::fromLatin1(s.name);
        bool seen = false;
        QPointer<QWidget> window;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = seen ? nullptr : ShownWindow(name);
            if (!w)
                return;
            seen = true;
            window = w;
            QCoreApplication::sendPostedEvents();
            Inspect(s, w);
            w->hide(); // ends a modal loop
        });
        poll.start();
        s.open();
        QElapsedTimer t;
        t.start();
        while (!seen && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        poll.stop();
        EXPECT_TRUE(seen) << "never shown";
        if (window)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Inspect(const Screen& s, QWidget* w)
    {
        FillLongest(w, s.longest);
        QCoreApplication::sendPostedEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const bool frameless = w->windowFlags() & Qt::FramelessWindowHint;
        // With the frame the platform puts round it, where the window stands.
        const QRect placed = w->frameGeometry();
        // With a desktop's frame, how much room the window takes.
        const QSize outer = frameless ? w->size() : WithFrame(w->size());
        std::printf("%-22s %-6s client %4dx%-4d outer %4dx%-4d at %4d,%-4d design %5dx%-5d (%dx%d px)%s\n",
                    s.name,
                    s.sized == Sized::Screen     ? "screen"
                    : s.sized == Sized::Backdrop ? "drop"
                    : s.sized == Sized::None     ? "none"
                    : s.sized == Sized::Inner    ? "inner"
                                                 : "outer",
                    w->width(), w->height(), outer.width(), outer.height(), w->x(), w->y(), s.widthTw,
                    s.heightTw, TwipsToPx(s.widthTw), TwipsToPx(s.heightTw), w->isMaximized() ? " maximised" : "");
        // A maximised window is fitted to the screen's work area by the window manager.
        EXPECT_TRUE(w->isMaximized() || area.contains(placed))
            << "placed at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
            << placed.height();
        // With VT_SHOTS_DIR, the whole screen as it shows the window.
        const QString shots = qEnvironmentVariable("VT_SHOTS_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots)) {
            QTest::qWait(200);
            screen->grabWindow(0).save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(shots, QString(family_).remove(QLatin1Char(' ')), QString::fromLatin1(s.name)));
        }
        if (s.sized == Sized::Backdrop)
            return;
        if (s.sized != Sized::Screen) {
            EXPECT_LE(outer.width(), area.width()) << "with a frame " << outer.width() << " wide";
            EXPECT_LE(outer.height(), WorkArea(screen).height()) << "with a frame " << outer.height() << " high";
        }
        if (s.sized == Sized::Outer || s.sized == Sized::Inner) {
            const QSize size = s.sized == Sized::Outer ? outer : w->size();
            EXPECT_EQ(size.width(), TwipsToPx(s.widthTw))
                << s.name << (s.sized == Sized::Outer ? " outer" : " inner") << " width " << size.width()
                << " for a design of " << TwipsToPx(s.widthTw);
            EXPECT_TRUE(CloseTo(size.height(), TwipsToPx(s.heightTw)))
                << s.name << (s.sized == Sized::Outer ? " outer" : " inner") << " height " << size.height()
                << " for a design of " << TwipsToPx(s.heightTw);
        }
        const QStringList faults = LayoutFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        if (s.vary) {
            s.vary(w);
            QCoreApplication::sendPostedEvents();
            const QStringList varied = LayoutFaults(w);
            EXPECT_TRUE(varied.isEmpty()) << "varied: " << varied.join(QLatin1Char('\n')).toStdString();
        }
    }

    QString family_;
    std::unique_ptr<TempApp> app_;
};

void OpenParDialog(int16_t style)
{
    gtFVYA = YaType{};
    gtFVYA.ya_style = style;
    ShowFlowParDialog(emNew);
}

// The key set with the longest explanation chosen.
void LongestKeySet(QWidget* w)
{
    auto* d = qobject_cast<FlowParDialog*>(w);
    auto* list = w->findChild<QTreeWidget*>(QStringLiteral("lvRecord"));
    auto* explain = w->findChild<QLabel*>(QStringLiteral("labExplain"));
    ASSERT_TRUE(d && list && explain);
    int longest = 1;
    qsizetype length = 0;
    for (int row = 1; row <= list->topLevelItemCount(); ++row) {
        d->lvRecord_ItemClick(row);
        if (explain->text().size() > length) {
            length = explain->text().size();
            longest = row;
        }
    }
    d->lvRecord_ItemClick(longest);
}

// A download record and a keypad's download status at their longest.
const QString kLongestRecord = QStringLiteral("2026-12-13 21:32:07  下载个数32767/32767");
const QString kLongestFlashStatus = QStringLiteral("键盘4294967295 - 失败");

TEST_F(On1024x768, EveryWindow)
{
    utlChart chart;
    TextElement block;
    block.resize(400, 100);
    const auto screen = [](FormIdx idx) { return [idx] { ShowFormByIdx(idx); }; };
    const auto named = [](const char* name) {
        return [name] { OpenScreen(QString::fromLatin1(name), nullptr); };
    };
    const Screen screens[] = {
        // The shell.
        {"frmLogin", Sized::None, 0, 0, [] { frmLogin::instance()->show(); }},
        {"frmMain", Sized::Screen, 0, 0, [] { frmMain::instance()->LoadAndShow(); }},
        {"frmAbout1", Sized::Outer, 5730, 2265, [] { frmAbout1::ShowModal(nullptr); }},
        {"frmAbout", Sized::Outer, 5730, 3555, [] { frmAbout::ShowModal(nullptr); }},
        {"frmOperator", Sized::None, 0, 0, named("frmOperator")},
        {"frmSysSet", Sized::None, 0, 0, named("frmSysSet")},
        {"frmMeetInfo", Sized::Outer, 9885, 7620, named("frmMeetInfo")},
        {"frmSetChart", Sized::Outer, 7530, 4920, [&] { frmSetChart::instance()->ShowSet(&chart); }},
        // Seats, keypads and delegates.
        {"frmMapEdit", Sized::Backdrop, 0, 0, screen(FormNo::MapEdit)},
        {"frmFlash", Sized::Screen, 0, 0, [] { frmFlash::ShowScreen(); }, {},
         {{"labRecordMsg", kLongestRecord}, {"labFlashTable", kLongestFlashStatus}}},
        {"frmFlashProcess", Sized::Outer, 7110, 3930, [] { frmFlashProcess::ShowFlash(0, QStringLiteral("表决")); },
         {},
         {{"labRecordMsg", kLongestRecord},
          {"labFlashResult", QStringLiteral("还有键盘未下载成功,点击详细信息可进行单独下载.")},
          {"labFlashMsg", kLongestFlashStatus},
          {"labCntFlash1", QStringLiteral("32767/32767")}}},
        {"frmReplaceKeypad", Sized::Outer, 5310, 3090, [] { frmReplaceKeypad::ShowDialog(nullptr); }},
        {"frmMeetMan", Sized::Outer, 15285, 11010, named("frmMeetMan")},
        {"frmSeatHave", Sized::Outer, 7500, 5910,
         [] { frmSeatHave::ShowSeatNumber(0, frmMeetMan::instance()); }},
        // The agenda.
        {"frmFlowEdit", Sized::Screen, 0, 0, screen(FormNo::FlowEdit)},
        {"frmFlowAdd", Sized::None, 0, 0, [] { frmFlowAdd::ShowEdit(0, nullptr); }},
        {"frmVoteEdit", Sized::Outer, 5025, 8175, [] { OpenParDialog(isVote); }, LongestKeySet},
        {"frmDiscussEdit", Sized::Outer, 5115, 8175, [] { OpenParDialog(isEvaluation); }, LongestKeySet},
        {"frmElectionEdit", Sized::None, 0, 0, [] { OpenParDialog(isElection); }},
        {"frmBatchVoteEdit", Sized::None, 0, 0, [] { OpenParDialog(isBatchVote); }, LongestKeySet},
        {"frmDiscussRule", Sized::Outer, 7005, 5370, [] { frmDiscussRule::ShowRules(); }},
        // Display templates.
        {"frmVoteTemplet", Sized::Screen, 0, 0, screen(FormNo::VoteTemplet)},
        {"frmVoteTempletSel", Sized::Inner, 7740, 6000, [] { frmVoteTempletSel::ShowForm(nullptr); }},
        {"frmVoteTemPar", Sized::Inner, 6330, 5325, [] { ShowTemParDialog(0, nullptr); }},
        {"frmDisTemPar", Sized::Inner, 6330, 5325, [] { ShowTemParDialog(1, nullptr); }},
        {"frmEleTemPar", Sized::Inner, 6330, 5325, [] { ShowTemParDialog(2, nullptr); }},
        {"frmBatchVoteTemPar", Sized::Inner, 6330, 5325, [] { ShowTemParDialog(30, nullptr); }},
        {"frmSignTemPar", Sized::Inner, 6330, 5325, [] { ShowTemParDialog(99, nullptr); }},
        // Sized by its caller: the plain size, or for the designer the screen's
        // width by its height less 2000 twips.
        {"frmEditTxt", Sized::Outer, 10200, 8000,
         [&] { frmEditTxt::instance()->EditTxt(0, QStringLiteral("文字编辑"), &block, 3, false); }},
        {"frmEditTxt", Sized::Outer, 15360, 9520,
         [&] { frmEditTxt::instance()->EditTxt(9, QStringLiteral("文字编辑"), &block, 3, false); }},
        // Projection.
        {"frmTVEdit", Sized::Screen, 0, 0, screen(FormNo::TVEdit)},
        {"frmTVEditShow", Sized::Backdrop, 0, 0,
         [] { frmTVEditShow::instance()->ShowRtf(QString(), 0xA75F0E, QString(), true); }},
        {"frmTV", Sized::Backdrop, 0, 0, screen(FormNo::TV)},
        // The live meeting on one screen.
        {"frmFlowScan", Sized::Screen, 0, 0, screen(FormNo::Sign), {},
         {{"labRevKey", QStringLiteral("32767/32767")},
          {"labSignMan", QStringLiteral("警告:会议参数-应到人数32767\n      代表资料-座位个数32767")},
          {"labSignRate", QStringLiteral("到会率:100.00%\n到会人数达到要求")}}},
        {"frmFlowItem", Sized::Screen, 0, 0, [] { frmFlowItem::ShowForm(); }},
        {"frmScanWatch", Sized::Screen, 0, 0,
         [] { frmScanWatch::instance()->ShowWatchScan(0, false, QString()); }},
        {"frmManualSign", Sized::Outer, 6030, 2490, [] { frmManualSign::ShowFrom(QPoint(100, 100)); }},
        {"frmSign", Sized::Screen, 0, 0, [] { frmSign::instance()->ShowTop(); }},
        {"frmVote", Sized::Screen, 0, 0, [] { frmVote::instance()->ShowTop(); }},
        {"frmVoteResult", Sized::Screen, 0, 0, [] { frmVoteResult::instance()->ShowTop(); }},
        {"frmShowScreen", Sized::Screen, 0, 0, [] { frmShowScreen::instance()->show(); }},
        // The backup machine.
        {"frmRecvFile", Sized::Outer, 14760, 10260, [] { frmRecvFile::instance()->show(); }, {},
         {{"lblTitle", QStringLiteral("连接中... 主控机连接密钥不一致")}}},
        {"frmSendFile", Sized::Outer, 6315, 3780, [] { (new frmSendFile)->show(); }},
        // Reports.
        {"frmTJSign", Sized::Outer, 15240, 11010, named("frmTJSign")},
        {"frmTJVote", Sized::Outer, 15240, 11010, named("frmTJVote")},
        {"frmTJVoteKey", Sized::Outer, 15240, 10950, named("frmTJVoteKey")},
        {"frmTJFieldSet", Sized::Outer, 4590, 5715, [] { frmTJFieldSet::ShowForm(1); }},
    };
    for (const Screen& s : screens)
        Check(s);
    // The live console of two-screen mode, on the one screen there is.
    gSysPar.control = 1;
    Check({"frmControl", Sized::Backdrop, 0, 0, screen(FormNo::Sign)});
    gSysPar.control = 0;

    // Qt's own dialogs and boxes as the program shows them, with its longest message.
    InstallWidgetDialogs();
    InstallWidgetMsgBox();
    const Screen boxes[] = {
        {"QFileDialog", Sized::None, 0, 0,
         [] {
             frmShowCdlg::ShowOpen(QStringLiteral("会议文件 (*.QMF)|*.QMF"), QString(),
                                   QStringLiteral("打开"));
         }},
        {"QColorDialog", Sized::None, 0, 0, [] { frmShowCdlg::ShowColor(0xA75F0E); }},
        {"QDialog", Sized::None, 0, 0,
         [] {
             QFont f(QStringLiteral("宋体"), 24);
             frmShowCdlg::ShowFont(f);
         }},
        {"QMessageBox", Sized::None, 0, 0,
         [] {
             MsgBox(QStringLiteral(
                        "已切换为主控机，但基站未连接：\n基站在 10 秒内没有应答\n\n请检查：\n"
                        "1. 基站IP地址 192.168.100.200 和端口 5000 与原主控机相同（系统设置 → 基站连接；"
                        "Vote.ini [Connect] BaseIP、BasePort）；\n"
                        "2. 本机的连接密钥文件 C:\\Vantrelle\\SysRes\\link.key 与原主控机的相同；\n"
                        "3. 基站已通电并接入网络，原主控机已断开基站。\n"
                        "连接恢复前按键无法送达；本机会继续自动重连基站。"),
                    vbExclamation, QStringLiteral("提示"));
         }},
        {"QInputDialog", Sized::None, 0, 0,
         [] {
             InputBox(QStringLiteral("请输入候选人姓名的所在表格的列号"), QStringLiteral("导入Excel"),
                      QStringLiteral("1"));
         }},
    };
    for (const Screen& s : boxes)
        Check(s);
    SetFileDialogHandler({});
    SetColorDialogHandler({});
    SetFontDialogHandler({});
    InstallBoxRecorder();
}

} // namespace
} // namespace vt::test
