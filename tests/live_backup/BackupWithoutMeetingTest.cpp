// A backup machine that holds no meeting when it takes over: another program
// held the place of the main machine's meeting file here, so the backup
// refused it and has no meeting open; then the main machine was killed and
// 切换为主控机 pressed. The question and the box after the switch say that no
// meeting is open and name each count of the main machine's meeting this
// machine cannot hold, with where it is; the main window offers only what
// needs no meeting, and no command of it opens a screen on the missing
// connection.
#include "BackupFixture.h"

#include "app/ProgramStart.h"
#include "core/FormSwitch.h"
#include "core/mdlMain.h"
#include "core/mdlShowPar.h"
#include "core/mdlSys.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/mdlForm.h"
#include "live/frmRecvFile.h"
#include "shell/ShellStart.h"
#include "shell/frmMain.h"
#include "shell/mdlMeetFile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <set>

namespace vt::test {
namespace {

const std::set<std::string> kWithoutMeeting = {
    "mnuFileNew", "mnuFileOpen", "munSysSet", "munOperator", "munTemplet", "munHelp", "munAbout",
    "FileNew",    "FileOpen",    "SysSet",    "Operator",    "Templet",    "Exit"};
// On a backup machine the live commands lead back to its backup window.
const std::set<std::string> kBackupLive = {"cmdMenu_4",   "cmdMenu_5",   "cmdMenu_6",
                                           "munMeetSign", "munMeetVote", "munTV"};

const QString kDate = QStringLiteral("2026-12-12  09:30:00");

// The box of a command that needs a meeting while none is open.
QString NoMeeting(const QString& command)
{
    return QStringLiteral("没有打开任何会议文件，不能使用“%1”！请先新建或打开一个会议文件。").arg(command);
}

bool MeetingOpenHere() { return gAdoConn && gAdoConn->isOpen(); }

// How the backup came to hold no meeting when the main machine's file came.
enum class Before {
    NoneOpen, // none was open, and another program holds the file at the place
    OpenHeld, // its own was open, and another program put a file of its own there and holds it
    OpenKept, // its own was open and stays open: another program holds that file
};

class BackupWithoutMeetingTest : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        gSysPar.OperateMode = 1;
        // The built-in base: the switch opens it on this machine.
        gSysPar.ConnectType = 0;
        gSysPar.BaseIP = QStringLiteral("127.0.0.1");
        gSysPar.BaseID = 1;
        gSysPar.LocalPort = FreeLoopbackPort();
        gRecvFileReceiver = {};
        gbRecvFileOpen = false;
        InstallRecvFile();
        InstallShell();
        gExitSteps.endProcess = [this] { ended = true; };
        gMainHooks.openDocument = [](const QString&) { return true; };
        SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)}; });
        SetFileDialogHandler([](const FileDialogRequest&) { return QStringList(); });
    }
    void TearDown() override
    {
        lock_.reset();
        SetModalRunner({});
        SetFileDialogHandler({});
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        if (frmRecvFile::exists()) {
            Boxes().answers = {vbYes};
            frmRecvFile::instance()->close();
        }
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClearFormRegistry();
        for (const char* n : {"frmAbout", "frmAbout1", "frmMeetInfo", "frmMeetMan", "frmOperator",
                              "frmReplaceKeypad", "frmSysSet", "frmTJSign", "frmTJVote", "frmTJVoteKey"})
            UnregisterScreen(QString::fromUtf8(n));
        SetMonitorsProbe({});
        gMeetFileWindow = {};
        gMainHooks = {};
        gExitSteps = {};
        gSysPar.control = 0;
        BackupFixture::TearDown();
    }

    frmMain* main() { return frmMain::instance(); }

    // Every command the operator can reach that is on: large buttons, menu items, tool bar buttons.
    std::set<std::string> EnabledCommands()
    {
        std::set<std::string> out;
        for (QToolButton* b : main()->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QStringLiteral("cmdMenu_")) && b->isEnabled())
                out.insert(b->objectName().toStdString());
        for (QMenu* m : main()->findChildren<QMenu*>()) {
            if (!m->menuAction()->isEnabled())
                continue;
            for (QAction* a : m->actions())
                if (a->isEnabled() && a->isVisible() && !a->objectName().isEmpty())
                    out.insert(a->objectName().toStdString());
        }
        for (const char* key :
             {"FileNew", "FileOpen", "FileSaveAs", "SysSet", "MapEdit", "Operator", "Templet", "Exit"})
            if (main()->findChild<QAction*>(QString::fromUtf8(key))->isEnabled())
                out.insert(key);
        return out;
    }

    // The meeting here has five items; the main machine's copy of it holds
    // named results of items 2 and 5 with every delegate's answer, and the
    // result of item 3 that the main machine's own file refused (the copy
    // carries it, and the main machine says it keeps it).
    void MakeMainsCopy()
    {
        Delegates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        const QStringList names{QStringLiteral("开幕"), QStringLiteral("预算"), QStringLiteral("决算"),
                                QStringLiteral("人事"), QStringLiteral("章程")};
        for (int no = 1; no <= 5; ++no) {
            ASSERT_EQ(gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_rule) Values(?,?,0,1)",
                                        {no, names[no - 1]}),
                      1);
            ids[no] = gAdoConn->lastInsertId();
        }
        copy_ = MeetingCopy(
            src_.filePath(QFileInfo(meeting_).fileName()),
            {QStringLiteral(
                 "Update T_YA Set ya_state=2, ya_result='2|1|0', ya_date='%1' Where ya_no In (2,5)")
                 .arg(kDate),
             QStringLiteral("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select ya_id, ry_id, '1', '%1' "
                            "From T_YA, T_RY Where ya_no In (2,5)")
                 .arg(kDate),
             QStringLiteral("Update T_YA Set ya_state=2, ya_result='0|3|0', ya_date='%1' Where ya_no=3")
                 .arg(kDate)},
            QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    }

    // The backup window shown, with no meeting open once the main machine's
    // push is refused: its results and its copy refused because another
    // program holds the place, its kept count said; then the main machine is killed.
    void RefusedPushThenMainGone(Before before)
    {
        ASSERT_NO_FATAL_FAILURE(MakeMainsCopy());
        main()->show();
        // The main window of a backup machine with its meeting open, or with none.
        main()->EnableMeetMenu(true);
        if (before == Before::NoneOpen) {
            lock_ = HoldWriteLock(meeting_);
            CloseADOConn(QStringLiteral("test"));
            sPath.clear();
            main()->meetingClosed();
        } else {
            // Item 2's result and answers reached the meeting open here earlier, as the main machine's.
            ASSERT_EQ(gAdoConn->execute(
                          "Update T_YA Set ya_state=2, ya_result='2|1|0', ya_date=? Where ya_no=2", {kDate}),
                      1);
            ASSERT_EQ(
                gAdoConn->execute("Insert Into T_AJ(ya_id, ry_id, aj_key, aj_time) Select ?, ry_id, '1', ? "
                                  "From T_RY",
                                  {ids[2], kDate}),
                3);
            if (before == Before::OpenKept) {
                lock_ = HoldWriteLock(meeting_);
            } else {
                const QString put = MeetingCopy(src_.filePath(QStringLiteral("put.QMF")), {},
                                                QDateTime(QDate(2020, 2, 1), QTime(8, 0)));
                lock_ = HoldWriteLock(put);
                ASSERT_EQ(
                    ::rename(QFile::encodeName(put).constData(), QFile::encodeName(meeting_).constData()), 0);
            }
        }
        frmRecvFile* w = frmRecvFile::instance();
        w->show();

        SocketClient mainMachine;
        mainMachine.SetLinkSecret(BackupKey());
        mainMachine.SetHost(QStringLiteral("127.0.0.1"));
        mainMachine.SetPort(gSysPar.LocalPort);
        QSignalSpy replies(&mainMachine, &SocketClient::ReceiveCmd);
        mainMachine.Connect();
        ASSERT_TRUE(WaitUntil([&] { return mainMachine.Connected(); }));
        // The results at their stops, then the kept count ahead of the copy.
        for (const int no : {2, 5})
            mainMachine.SendCmd(CmdModeNetCmd, 2, 2,
                                BuildBackupVoteData(QString::number(ids[no]), QStringLiteral("2"),
                                                    QStringLiteral("2|1|0"), kDate));
        CountStates kept;
        kept.results[ids[3]] = {2, QStringLiteral("0|3|0"), kDate};
        mainMachine.SendCmd(CmdModeFile, 1, FileStateKeptCounts, BuildCountStates(kept));
        mainMachine.SendFile(copy_, BackupFileParamText(FileKindMeetDb), 0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
                    return r[0].toInt() == CmdModeFile && r[3].toString().contains(copy_);
                });
            },
            60000));
        for (const QList<QVariant>& r : replies) {
            if (r[0].toInt() == CmdModeFile && r[3].toString().contains(copy_)) {
                ASSERT_EQ(r[2].toInt(), CmdStateNotStored) << r[3].toString().toStdString();
            }
        }
        mainMachine.Close();
        ASSERT_TRUE(WaitUntil([] { return giSckBackupServerConnState == 0; }));
    }

    // 切换为主控机, answered 是: the question and the box after the switch.
    QStringList SwitchToMain()
    {
        Boxes().clear();
        Boxes().answers = {vbYes};
        frmRecvFile::instance()->cmdControl()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (const MsgBoxRequest& b : Boxes().boxes)
            texts << b.text;
        return texts;
    }

    std::map<int, qint64> ids; // ya_id by ya_no
    QTemporaryDir src_;
    QString copy_;
    std::unique_ptr<SqliteDb> lock_;
    bool ended = false;
};

// What the boxes say of the meeting the backup does not hold, whichever way it came to hold none.
TEST_F(BackupWithoutMeetingTest, TheSwitchSaysNoMeetingIsOpenAndNamesEachCountItCannotHold)
{
    // What the main machine's file holds that this machine has in no file: with its own
    // meeting open before, not the result that meeting held as the main machine's.
    const struct {
        const char* name;
        Before before;
        QStringList onlyThere;
    } cases[] = {
        {"none open",
         Before::NoneOpen,
         {QStringLiteral("议程 2 预算（3 条记名表决）"), QStringLiteral("议程 5 章程（3 条记名表决）")}},
        {"its own open and held", Before::OpenHeld, {QStringLiteral("议程 5 章程（3 条记名表决）")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(RefusedPushThenMainGone(c.before));
        ASSERT_FALSE(MeetingOpenHere());
        // Still the backup: only what needs no meeting, and the way back to the backup window.
        std::set<std::string> backupCommands = kWithoutMeeting;
        backupCommands.insert(kBackupLive.begin(), kBackupLive.end());
        EXPECT_EQ(EnabledCommands(), backupCommands);

        const QStringList boxes = SwitchToMain();
        ASSERT_EQ(boxes.size(), 2) << boxes.join("\n----\n").toStdString();
        const QString kept = QStringLiteral(
            "以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中，本机也无法保存，"
            "现已不在任何会议文件中（本机收到的结果已记入日志 System.elg）：\n议程 3 决算");
        const QString onlyThere =
            QStringLiteral("以下议程的表决结果在原主控机的会议文件 测试会议.QMF 中，本机没有：\n") +
            c.onlyThere.join(QLatin1Char('\n')) +
            QStringLiteral("\n请保留该文件：每位代表的记名表决只在其中。");
        // Where what was open here is now: kept beside the file another program put in its place.
        const QString heldHere = QStringLiteral(
            "本机原来打开的会议已关闭，其内容保留在 SysRes/MeetFile 文件夹的 测试会议.被替换-");
        // Before: what the switch leaves, then the question.
        EXPECT_TRUE(boxes[0].startsWith(
            QStringLiteral("本机没有打开会议文件：主控机的会议文件 测试会议.QMF 未能存入本机（")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\n\n确认切换为主控机?"))) << boxes[0].toStdString();
        // After: how the base came, then the same.
        EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("已切换为主控机。\n基站 1 已连接")))
            << boxes[1].toStdString();
        EXPECT_TRUE(boxes[1].contains(
            QStringLiteral("\n\n本机没有打开会议文件：主控机的会议文件 测试会议.QMF 未能存入本机")))
            << boxes[1].toStdString();
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.contains(kept)) << box.toStdString();
            EXPECT_TRUE(box.contains(onlyThere)) << box.toStdString();
            EXPECT_EQ(box.contains(heldHere), c.before == Before::OpenHeld) << box.toStdString();
        }
        // The kept result is in the log, so that it is not lost with the old main machine.
        const QString log = QString::fromUtf8(ReadBytes(gSysPath.ErrLog));
        EXPECT_TRUE(log.contains(QStringLiteral("议程 3 决算：结果 0|3|0，时间 ") + kDate))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("本机没有：") + c.onlyThere.join(QStringLiteral("、"))))
            << log.toStdString();

        // The main machine now, with no meeting: only what needs none.
        EXPECT_FALSE(IsBackupMachine());
        EXPECT_FALSE(frmRecvFile::exists());
        EXPECT_EQ(EnabledCommands(), kWithoutMeeting);
        EXPECT_EQ(main()->windowTitle(), AppTitle());

        // The next case starts as a backup with its meeting open again.
        lock_.reset();
        frmSDK::instance()->CloseConnect();
        gSysPar.OperateMode = 1;
        sPath = meeting_;
        ASSERT_TRUE(OpenADOConn());
        gAdoConn->execute("Delete From T_AJ");
        gAdoConn->execute("Delete From T_YA");
        gAdoConn->execute("Delete From T_RY");
        QFile::remove(copy_);
    }
}

// A backup whose meeting stays open when the main machine's copy is refused
// takes over with that meeting; the boxes name what only the main machine's
// file and memory hold, which the meeting open here lacks.
TEST_F(BackupWithoutMeetingTest, WithItsOwnMeetingOpenTheSwitchNamesWhatOnlyTheRefusedCopyHolds)
{
    ASSERT_NO_FATAL_FAILURE(RefusedPushThenMainGone(Before::OpenKept));
    ASSERT_TRUE(MeetingOpenHere());
    const QStringList boxes = SwitchToMain();
    ASSERT_GE(boxes.size(), 2) << boxes.join("\n----\n").toStdString();
    const QString head = QStringLiteral(
        "本机打开的会议文件 测试会议.QMF 不是主控机最后送来的会议文件：主控机的会议文件 测试会议.QMF "
        "未能存入本机（");
    const QString kept = QStringLiteral(
        "以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中，本机打开的会议中也没有，"
        "现已不在任何会议文件中（本机收到的结果已记入日志 System.elg）：\n议程 3 决算");
    const QString onlyThere =
        QStringLiteral("以下议程的表决结果在原主控机的会议文件 测试会议.QMF 中，本机没有：\n"
                       "议程 5 章程（3 条记名表决）\n请保留该文件：每位代表的记名表决只在其中。");
    EXPECT_TRUE(boxes[0].startsWith(head)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\n\n确认切换为主控机?"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("已切换为主控机。\n基站 1 已连接"))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("\n\n") + head)) << boxes[1].toStdString();
    for (const QString& box : boxes.mid(0, 2)) {
        EXPECT_TRUE(box.contains(kept)) << box.toStdString();
        EXPECT_TRUE(box.contains(onlyThere)) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("本机没有打开会议文件"))) << box.toStdString();
    }
    const QString log = QString::fromUtf8(ReadBytes(gSysPath.ErrLog));
    EXPECT_TRUE(log.contains(QStringLiteral("议程 3 决算：结果 0|3|0，时间 ") + kDate)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("本机没有：议程 5 章程（3 条记名表决）"))) << log.toStdString();
    // The main machine now, with its meeting open.
    EXPECT_FALSE(IsBackupMachine());
    EXPECT_TRUE(MeetingOpenHere());
}

// After such a switch every command of the main window, pressed also when
// something has turned it on, opens no screen on the missing connection:
// those that need a meeting say that none is open, and nothing ends the program.
TEST_F(BackupWithoutMeetingTest, NoCommandOpensAScreenOnTheMissingMeeting)
{
    ASSERT_NO_FATAL_FAILURE(RefusedPushThenMainGone(Before::OpenHeld));
    ASSERT_EQ(SwitchToMain().size(), 2);
    ASSERT_FALSE(MeetingOpenHere());
    // Every screen as the program has them, the live ones on the operator console.
    gSysPar.control = 1;
    LoadShowPar();
    InstallScreens();
    // Every window shown is noted and closed at once: a modal one ends its wait.
    QStringList opened;
    SetModalRunner([&opened](QWidget* screen, QWidget*) {
        opened << screen->objectName();
        screen->hide();
    });
    const auto closeShown = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main()) {
                opened << w->objectName();
                w->hide();
            }
    };
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, closeShown);
    closer.start();
    const auto press = [this, &closeShown](const QString& control) {
        main()->show();
        if (auto* b = main()->findChild<QToolButton*>(control)) {
            b->setEnabled(true);
            QTest::mouseClick(b, Qt::LeftButton);
        } else if (auto* a = main()->findChild<QAction*>(control)) {
            a->setEnabled(true);
            a->trigger();
        } else {
            ADD_FAILURE() << "no control " << control.toStdString();
        }
        closeShown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    struct Command {
        const char* control; // large button, menu item or tool bar button
        const char* caption; // the command, as the box names it
    };
    const Command needMeeting[] = {
        {"cmdMenu_0", "会议资料"},    {"cmdMenu_1", "议案编辑"},   {"cmdMenu_2", "代表资料"},
        {"cmdMenu_3", "投影资料"},    {"cmdMenu_4", "签到管理"},   {"cmdMenu_5", "议程控制"},
        {"cmdMenu_6", "投影播放"},    {"cmdMenu_7", "签到报表"},   {"cmdMenu_8", "议案结果"},
        {"cmdMenu_9", "投票明细"},    {"mnuFileSaveAs", "另存"},   {"FileSaveAs", "另存"},
        {"munMeetInfo", "会议资料"},  {"munFlowView", "议案编辑"}, {"munMeetMan", "代表资料"},
        {"munTVEdit", "投影资料"},    {"munMeetSign", "签到管理"}, {"munMeetVote", "议程控制"},
        {"munTV", "投影播放"},        {"munTJSign", "签到报表"},   {"munTJVote", "议案结果"},
        {"munTJVoteKey", "投票明细"}, {"munMapEdit", "设备维护"},  {"MapEdit", "设备维护"},
    };
    for (const Command& c : needMeeting) {
        SCOPED_TRACE(c.control);
        const QString control = QString::fromUtf8(c.control);
        Boxes().clear();
        opened.clear();
        press(control);
        QStringList texts;
        for (const MsgBoxRequest& b : Boxes().boxes)
            texts << b.text;
        EXPECT_EQ(texts, QStringList{NoMeeting(QString::fromUtf8(c.caption))});
        EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
        EXPECT_FALSE(MeetingOpenHere());
        // Off again, as the main window has it with no meeting.
        EXPECT_EQ(EnabledCommands(), kWithoutMeeting);
    }
    // The commands that need no meeting open their screens (closed here at
    // once) or ask; none says that no meeting is open, none ends the program.
    const char* const without[] = {"munSysSet",   "SysSet",   "munOperator", "Operator",   "munTemplet",
                                   "Templet",     "munAbout", "munHelp",     "mnuFileNew", "FileNew",
                                   "mnuFileOpen", "FileOpen", "Exit"};
    for (const char* name : without) {
        SCOPED_TRACE(name);
        Boxes().clear();
        Boxes().answers = {vbNo, vbNo, vbNo};
        press(QString::fromUtf8(name));
        for (const MsgBoxRequest& b : Boxes().boxes)
            EXPECT_FALSE(b.text.contains(QStringLiteral("没有打开任何会议文件"))) << b.text.toStdString();
        EXPECT_FALSE(ended);
        EXPECT_FALSE(MeetingOpenHere());
    }
}

} // namespace
} // namespace vt::test
