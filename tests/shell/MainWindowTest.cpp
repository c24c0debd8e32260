/*
 * Drives the main window through startup, meeting opening, command routing and closing. Each test
 * sets global parameters, the screen layout or scripted box answers, calls LoadAndShow, and then
 * checks several things: the boxes raised, the steps the exit path records, the enabled commands
 * and what lands in Vote.ini. All window access goes through the frmMain::instance() singleton,
 * and several tests delete it between cases. EnabledCommands turns a whole command state into one
 * set, so a single EXPECT_EQ compares it with kWithoutMeeting or a larger set. The last test
 * checks VersionText alone.
 */
#include "ShellFixture.h"
#include "core/IniFile.h"
#include "data/SqliteDb.h"
#include "data/mdlDbPrivate.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <set>

namespace vt::test
{
namespace
{

// Shortcuts to the main window singleton and its numbered large buttons; every call asks
// frmMain::instance() again, so after a delete it reaches whatever instance() returns next.
class MainWindow : public ShellFixture
{
protected:
    frmMain* main() { return frmMain::instance(); }
    QToolButton* button(int i)
    {
        // Buttons are found by object name cmdMenu_0 to cmdMenu_9; callers use the pointer
        // directly, so each index asked for must exist on the window.
        return main()->findChild<QToolButton*>(QStringLiteral("cmdMenu_%1").arg(i));
    }

    // Every command the operator can reach: large buttons, menu items, toolbar buttons.
    std::set<std::string> EnabledCommands()
    {
        std::set<std::string> out;
        // All ten large buttons, indices 0 to 9, are checked; each enabled one adds its object
        // name.
        for (int i = 0; i < 10; ++i)
            if (button(i)->isEnabled())
                out.insert(button(i)->objectName().toStdString());
        // A menu's items count only while the menu itself is enabled, and then only items that are
        // enabled, visible and named, so unnamed actions never enter the set.
        for (QMenu* m : main()->findChildren<QMenu*>()) {
            if (!m->menuAction()->isEnabled())
                continue;
            for (QAction* a : m->actions())
                if (a->isEnabled() && a->isVisible() && !a->objectName().isEmpty())
                    out.insert(a->objectName().toStdString());
        }
        // Toolbar actions are looked up by fixed names that differ from the menu ones (FileNew
        // against mnuFileNew), so one command can appear twice in the set, once per control.
        for (const char* key :
             {"FileNew", "FileOpen", "FileSaveAs", "SysSet", "MapEdit", "Operator", "Templet", "Exit"})
            if (main()->findChild<QAction*>(QString::fromUtf8(key))->isEnabled())
                out.insert(key);
        return out;
    }
};

// Names are matched literally, the mun prefix included; these are the menu items, toolbar keys and
// Exit that stay reachable with no meeting open.
const std::set<std::string> kWithoutMeeting = {
    "mnuFileNew", "mnuFileOpen", "munSysSet", "munOperator", "munTemplet", "munHelp", "munAbout",
    "FileNew",    "FileOpen",    "SysSet",    "Operator",    "Templet",    "Exit"};

// Refusal needs both sides short: 1024x600 starts although its height is below 768, and 800x768
// starts although its width is below 1024, while 1023x767 is refused.
TEST_F(MainWindow, ScreenSizeDecidesWhetherTheProgramStarts)
{
    const struct {
        int width;
        int height;
        bool starts;
    } cases[] = {
        {800, 600, false}, {1023, 767, false}, {1024, 600, true}, {800, 768, true}, {1280, 1024, true}};
    for (const auto& c : cases) {
        // Steps and boxes are cleared per case so each comparison sees only this case's run.
        steps.clear();
        Boxes().clear();
        screen = OneScreen(c.width, c.height);
        EXPECT_EQ(main()->LoadAndShow(), c.starts) << c.width << "x" << c.height;
        // The refusal is recognised by its message text, and that message must appear exactly when
        // startup fails.
        const bool refused = BoxTexts().contains(QStringLiteral("分辨率不能小于1024 X 768，请调整后再运行!"));
        EXPECT_EQ(refused, !c.starts) << c.width << "x" << c.height;
        // Refused: ended at once, nothing unloaded, nothing else asked.
        EXPECT_EQ(steps, c.starts ? QStringList() : QStringList{QStringLiteral("end")});
        if (!c.starts) {
            // A refusal raises one box and no other question.
            EXPECT_EQ(Boxes().boxes.size(), 1u);
        }
        EXPECT_EQ(main()->isVisible(), c.starts);
        EXPECT_EQ(main()->startupDone(), c.starts);
        // Every case ends by deleting the window, so no case runs against the window a previous
        // case left shown.
        delete main();
    }
}

TEST_F(MainWindow, DualScreenModeWithOneMonitorAsksFirst)
{
    // With control set to 1 and the fixture's single screen, startup asks before anything else, so
    // the first box is the question.
    gSysPar.control = 1;
    // No must end the program and report failure; Yes lets startup continue.
    for (int answer : {vbNo, vbYes}) {
        steps.clear();
        Boxes().clear();
        Boxes().answers = {answer};
        const bool started = main()->LoadAndShow();
        ASSERT_FALSE(Boxes().boxes.empty());
        EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("未检测到双显示器，是否继续运行？\r\n")));
        // A Yes/No warning whose default is the second button, No.
        EXPECT_EQ(Boxes().boxes[0].style, vbYesNo | vbExclamation | vbDefaultButton2);
        EXPECT_EQ(started, answer == vbYes);
        EXPECT_EQ(steps.contains(QStringLiteral("end")), answer == vbNo);
        delete main();
    }
    // Two monitors: no question.
    Boxes().clear();
    // A non-empty second screen rectangle counts as a second monitor, so startup goes ahead
    // without the question.
    screen.second = QRect(1280, 0, 1024, 768);
    EXPECT_TRUE(main()->LoadAndShow());
    EXPECT_FALSE(BoxTexts().join('|').contains(QStringLiteral("双显示器")));
}

// The question comes again once 系统设置 has closed (here at once, as Esc
// closes it), with the meeting open: No ends the program through its own end
// (the meeting and system databases closed, the screens unloaded, the log
// saying why), never at once without them.
TEST_F(MainWindow, NoToGoingOnWithOneMonitorAfterTheSettingsEndsThroughTheProgramsEnd)
{
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("m.QMF"));
    gSysPar.control = 1;
    // Yes at startup gets the program running with the meeting open, so the later No is what ends
    // it.
    Boxes().answers = {vbYes};
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_TRUE(MeetingIsOpen());
    // The settings screen is replaced by one that returns at once, so triggering munSysSet leads
    // straight back into the monitor question.
    RegisterScreen(QStringLiteral("frmSysSet"), [](QWidget*) {});
    steps.clear();
    Boxes().clear();
    Boxes().answers = {vbNo};
    main()->findChild<QAction*>(QStringLiteral("munSysSet"))->trigger();
    ASSERT_EQ(Boxes().boxes.size(), 1u) << BoxTexts().join('|').toStdString();
    EXPECT_TRUE(Boxes().boxes[0].text.startsWith(QStringLiteral("未检测到双显示器，是否继续运行？")));
    // The exit order is meeting database, system database, screens, then the end itself.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("meeting"), QStringLiteral("system"), QStringLiteral("forms"),
                                  QStringLiteral("end")}));
    EXPECT_FALSE(MeetingIsOpen());
    QFile log(gSysPath.ErrLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(said.contains(QStringLiteral("未检测到双显示器，选择了不继续运行，程序按退出的步骤结束")))
        << said.toStdString();
    // The log must also show the meeting connection being closed, proof that the normal exit path
    // ran.
    EXPECT_TRUE(said.contains(QStringLiteral("CloseADOConn"))) << said.toStdString();
}

TEST_F(MainWindow, CommandsFollowTheOpenMeeting)
{
    // No last meeting: the message naming the one Vote.ini names, and only the commands that need none.
    gSysPar.meetfile = QStringLiteral("没有这个.QMF");
    const QString title = AppTitle();
    // A known title replaces the program's own and is restored after the checks, so later tests
    // see their usual title.
    SetAppTitle(QStringLiteral("会议表决系统"));
    ASSERT_TRUE(main()->LoadAndShow());
    const QStringList texts = BoxTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Vote.ini 指定的会议文件")) &&
               t.contains(QStringLiteral("没有这个.QMF不存在（可能已被删除、改名或移走），无法打开。")) &&
               t.endsWith(QStringLiteral("\n没有打开任何会议文件！请先新建或打开一个会议文件。"));
    })) << texts.join('|').toStdString();
    EXPECT_EQ(EnabledCommands(), kWithoutMeeting);
    // The program's own title, not a design placeholder.
    EXPECT_EQ(main()->windowTitle(), QStringLiteral("会议表决系统"));
    SetAppTitle(title);
    // The failed opening clears meetfile instead of keeping the missing name.
    EXPECT_TRUE(gSysPar.meetfile.isEmpty());
    delete main();

    // The last meeting, stored by its bare name, opens and enables the rest.
    Boxes().clear();
    const QString file = NewMeetingFile(QStringLiteral("年会.QMF"));
    // Only the bare name is stored; sPath equal to the full path from NewMeetingFile shows it is
    // resolved against the meeting-file folder.
    gSysPar.meetfile = QStringLiteral("年会.QMF");
    // Resetting the meeting info first means a pass rate of 50 can only come from loading this
    // meeting.
    gtMeetInfo = MeetInfoType{};
    ASSERT_TRUE(main()->LoadAndShow());
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(gtMeetInfo.hy_passrate, 50); // the meeting's parameters are loaded
    EXPECT_EQ(sPath, file);
    ASSERT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(main()->windowTitle(), AppTitle() + QStringLiteral(" -- 年会.QMF"));
    std::set<std::string> all = kWithoutMeeting;
    // Buttons 0 to 8 are added, and cmdMenu_9 is not, so it must still be disabled.
    for (int i = 0; i < 9; ++i)
        all.insert("cmdMenu_" + std::to_string(i));
    for (const char* n :
         {"mnuFileSaveAs", "FileSaveAs", "munMapEdit", "MapEdit", "munMeetInfo", "munFlowView", "munMeetMan",
          "munTVEdit", "munMeetSign", "munMeetVote", "munTV", "munTJSign", "munTJVote"})
        all.insert(n);
    // The named-vote detail stays disabled.
    EXPECT_EQ(EnabledCommands(), all);
    // The opened meeting is written back to Vote.ini by its bare name.
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, QStringLiteral("syspar"), QStringLiteral("meetfile")),
              QStringLiteral("年会.QMF"));
}

TEST_F(MainWindow, AFailedOpeningLeavesNoMeetingOpen)
{
    const QString good = NewMeetingFile(QStringLiteral("good.QMF"));
    gSysPar.meetfile = good;
    ASSERT_TRUE(main()->LoadAndShow());
    ASSERT_TRUE(button(0)->isEnabled());

    // A file that is no meeting database: refused, the old meeting stays open.
    const QString broken = gSysPath.MeetFile + QStringLiteral("broken.QMF");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is 21 bytes long, which the size check below relies on.
        f.write("not a database at all");
    }
    const QString caption = main()->windowTitle();
    const std::set<std::string> commands = EnabledCommands();
    Boxes().clear();
    // A file that is not a meeting database is refused before the current meeting is touched:
    // connection, path, commands and title all stay.
    EXPECT_FALSE(main()->OpenMeetFile(broken, false, 0));
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_TRUE(Boxes().boxes[0].text.contains(QStringLiteral("不是本系统的会议文件")));
    EXPECT_TRUE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(sPath, good);
    EXPECT_EQ(EnabledCommands(), commands);
    EXPECT_EQ(main()->windowTitle(), caption);
    // An unchanged size of 21 shows the refused file was not rewritten.
    EXPECT_EQ(QFileInfo(broken).size(), qint64(21)); // untouched

    // The meeting data cannot be read: the same.
    ASSERT_TRUE(main()->OpenMeetFile(good, false, 0));
    const QString other = NewMeetingFile(QStringLiteral("other.QMF"));
    {
        // A meeting file of ours whose seat map does not read.
        SqliteDb db;
        ASSERT_TRUE(db.open(other, SqliteDb::Mode::Meeting));
        // The database still opens, but this row makes the seat map fail to read.
        ASSERT_EQ(db.execute(QStringLiteral("Insert Into T_ZX(zx_par) Values('2,3')")), 1)
            << db.error().toStdString();
    }
    Boxes().clear();
    // This failure comes after the database opened, and it leaves no meeting open at all: no
    // connection, the no-meeting command set and the bare program title.
    EXPECT_FALSE(main()->OpenMeetFile(other, false, 0));
    EXPECT_FALSE(gAdoConn && gAdoConn->isOpen());
    EXPECT_EQ(EnabledCommands(), kWithoutMeeting);
    EXPECT_EQ(main()->windowTitle(), AppTitle());
    EXPECT_FALSE(Boxes().boxes.empty());

    // A missing file without the dialog: commands off, nothing else changes.
    ASSERT_TRUE(main()->OpenMeetFile(good, false, 0));
    // A missing file drops the commands to the no-meeting set, while sPath keeps the good
    // meeting's path.
    EXPECT_FALSE(main()->OpenMeetFile(gSysPath.MeetFile + QStringLiteral("gone.QMF"), false, 0));
    EXPECT_EQ(sPath, good);
    EXPECT_EQ(EnabledCommands(), kWithoutMeeting);
}

TEST_F(MainWindow, CommandsReachTheirScreens)
{
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("m.QMF"));
    ASSERT_TRUE(main()->LoadAndShow());
    QStringList shown;
    // Forms registered by index record their number as text and return null, so nothing is really
    // shown and cases compare against that number.
    for (FormIdx idx : {FormNo::FlowEdit, FormNo::TVEdit, FormNo::Sign, FormNo::FlowControl, FormNo::TV,
                        FormNo::MapEdit, FormNo::VoteTemplet})
        RegisterForm(idx, [&shown, idx]() -> QObject* {
            shown << QString::number(idx);
            return nullptr;
        });
    // Screens registered by name also check that they are opened with the main window as caller.
    for (const char* n : {"frmMeetInfo", "frmTJSign", "frmTJVote", "frmSysSet", "frmOperator", "frmAbout1"})
        RegisterScreen(QString::fromUtf8(n), [&shown, n, this](QWidget* caller) {
            EXPECT_EQ(caller, main());
            shown << QString::fromUtf8(n);
        });
    const struct {
        const char* control; // button, menu item or toolbar key
        const char* screen;
    } cases[] = {
        {"cmdMenu_0", "frmMeetInfo"},
        {"cmdMenu_1", "12"},
        {"cmdMenu_3", "7"},
        {"cmdMenu_4", "2"},
        {"cmdMenu_5", "3"},
        {"cmdMenu_6", "8"},
        {"cmdMenu_7", "frmTJSign"},
        {"cmdMenu_8", "frmTJVote"},
        {"munSysSet", "frmSysSet"},
        {"SysSet", "frmSysSet"},
        {"MapEdit", "1"},
        {"munMapEdit", "1"},
        {"Operator", "frmOperator"},
        {"Templet", "9"},
        {"munAbout", "frmAbout1"},
        {"munMeetInfo", "frmMeetInfo"},
    };
    // Names starting with cmdMenu get a real left click and the rest a trigger of their action;
    // each control must open exactly its one screen.
    for (const auto& c : cases) {
        shown.clear();
        const QString name = QString::fromUtf8(c.control);
        if (name.startsWith(QStringLiteral("cmdMenu")))
            QTest::mouseClick(main()->findChild<QToolButton*>(name), Qt::LeftButton);
        else
            main()->findChild<QAction*>(name)->trigger();
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.screen)}) << c.control;
    }

    // Help opens the page shipped under the program folder.
    main()->findChild<QAction*>(QStringLiteral("munHelp"))->trigger();
    // opened holds the paths the help command asked to open; the page must exist on disk.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFile::exists(opened[0]));
    // With the page removed, a second trigger reports the missing file in a box.
    QFile::remove(opened[0]);
    Boxes().clear();
    main()->findChild<QAction*>(QStringLiteral("munHelp"))->trigger();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("帮助文件“help.html”不存在或已被删除。")});

    // The agenda and projection checks stop their commands.
    gMainHooks.judgeYA = [] { return false; };
    gMainHooks.judgeTY = [] { return false; };
    Boxes().clear();
    shown.clear();
    QTest::mouseClick(button(5), Qt::LeftButton);
    QTest::mouseClick(button(6), Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(BoxTexts(),
              (QStringList{QStringLiteral("请先建立议案！"), QStringLiteral("请先建立投影资料！")}));
}

TEST_F(MainWindow, BackupMachineOpensTheBackupWindowInsteadOfLiveScreens)
{
    gSysPar.BackupEnabled = true;
    gSysPar.OperateMode = 1;
    gSysPar.meetfile = NewMeetingFile(QStringLiteral("m.QMF"));
    QStringList calls;
    // Every connection-state report is recorded as state:caller so the order and source of calls
    // can be compared.
    gRecvFileReceiver.ShowConnState = [&calls](int32_t state, const QString& caller) {
        calls << QString::number(state) + QLatin1Char(':') + caller;
    };
    giSckBackupServerConnState = 1;
    ASSERT_TRUE(main()->LoadAndShow());
    // On a backup machine showing is deferred; firing the timer by hand finishes it and reports
    // state 1 from tmrDelayShow_Timer.
    EXPECT_TRUE(main()->delayShowPending());
    main()->tmrDelayShow_Timer();
    EXPECT_FALSE(main()->delayShowPending());
    int switched = 0;
    RegisterForm(FormNo::Sign, [&switched]() -> QObject* {
        ++switched;
        return nullptr;
    });
    // While the receive window is not open, button 4 reports state 0 through ShowRecvFile and does
    // not switch to the Sign form.
    QTest::mouseClick(button(4), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("1:tmrDelayShow_Timer"), QStringLiteral("0:ShowRecvFile")}));
    EXPECT_EQ(switched, 0);
    gbRecvFileOpen = true;
    // Once gbRecvFileOpen is set, the same click goes on to the Sign form.
    QTest::mouseClick(button(4), Qt::LeftButton);
    EXPECT_EQ(switched, 1);
}

TEST_F(MainWindow, ClosingAsksThenWritesPositionsAndExits)
{
    ASSERT_TRUE(main()->LoadAndShow());
    giScanPos = 7;
    giFlashPos = 12;
    // The device host is unloaded before the exit routine's own unloading.
    frmSDK::instance();
    bool hostAtExit = true;
    // The forms step is wrapped so it can record whether the host still exists and add its step
    // name before the real unloading.
    gExitSteps.unloadAllForms = [this, &hostAtExit] {
        hostAtExit = frmSDK::exists();
        steps << QStringLiteral("forms");
        UnloadAllForms();
    };
    const auto key = [](const char* k) {
        return IniFile::read(gSysPath.VoteIni, QStringLiteral("syspar"), QString::fromUtf8(k));
    };

    // No keeps the window and writes nothing.
    Boxes().clear();
    Boxes().answers = {vbNo};
    EXPECT_FALSE(main()->close());
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("确认退出系统")});
    EXPECT_EQ(Boxes().boxes[0].style, vbYesNo | vbQuestion);
    // scanpos still reads 0, so a No writes nothing.
    EXPECT_EQ(key("scanpos"), QStringLiteral("0"));
    EXPECT_TRUE(steps.isEmpty());

    // The toolbar's Exit closes the same way.
    Boxes().clear();
    Boxes().answers = {vbYes};
    main()->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("确认退出系统")});
    EXPECT_EQ(key("scanpos"), QStringLiteral("7"));
    EXPECT_EQ(key("flashpos"), QStringLiteral("12"));
    // Yes writes the scan and flash positions, unloads the host before the forms step and runs the
    // full exit order.
    EXPECT_FALSE(hostAtExit);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("meeting"), QStringLiteral("system"),
                                  QStringLiteral("forms"), QStringLiteral("end")}));
    // Processing pending deferred deletes is what lets frmMain::exists() see the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmMain::exists());
}

TEST(MainWindowVersion, VersionTextTakesThreeParts)
{
    EXPECT_EQ(VersionText(QStringLiteral("5.4.1"), QString()), QStringLiteral("5.4.1"));
    EXPECT_EQ(VersionText(QStringLiteral("5.4"), QString()), QStringLiteral("5.4.0"));
    EXPECT_EQ(VersionText(QStringLiteral("1.0.0.9"), QStringLiteral("试用")), QStringLiteral("1.0.0-试用"));
    EXPECT_EQ(VersionText(QString(), QString()), QStringLiteral("1.0"));
}

} // namespace
} // namespace vt::test
