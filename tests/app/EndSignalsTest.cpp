// The program told to end by a signal (a shutdown, a closed terminal) ends in
// order, as 退出 does but without asking.
#include "common/TestSupport.h"

#include "app/EndSignals.h"
#include "app/ProgramStart.h"
#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/IniFile.h"
#include "core/SysPar.h"
#include "core/mdlMain.h"
#include "core/rtf/Rtf.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlSysDB.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"
#include "live/frmShowScreen.h"
#include "projection/frmTV.h"
#include "projection/mdlTVItem.h"
#include "projection/utlTMShow.h"
#include "reports/ReportGrid.h"
#include "reports/frmTJSign.h"
#include "seating/devices/frmMapEdit.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace vt::test {

namespace {

QString LogOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program started as main() starts it, in a program folder of its own,
// its end counted instead of ending the process.
class EndSignals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const bool started = StartProgram(app_.root());
        // From here on boxes are recorded again, as in every other test.
        InstallBoxRecorder();
        ASSERT_TRUE(started);
        gExitSteps.endProcess = [this] { ++ends; };
    }
    void TearDown() override
    {
        gExitSteps.endProcess = {};
        sPath.clear();
        frmShowScreen::Unload();
        if (frmLogin::exists())
            delete frmLogin::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TempApp app_;
    int ends = 0;
};

class EndUnhandledAnswers : public EndSignals
{
};

} // namespace

// Every signal whose default action ends the process: those of a terminal, a
// logout or a shutdown (Ctrl+C is SIGINT, Ctrl+\ is SIGQUIT), `kill -USR1`,
// the timer, limit and power signals and the real-time ones, closes the
// meeting and the system database, so that the meeting file alone holds what
// was stored (no log beside it to copy along), says in the log why the
// program ended, naming the signal, asks nothing and then ends the process.
TEST_F(EndSignals, CloseTheDatabasesAndEndWithoutAsking)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"},         {SIGHUP, "SIGHUP"},           {SIGINT, "SIGINT"},
                 {SIGQUIT, "SIGQUIT"},         {SIGUSR1, "SIGUSR1"},         {SIGUSR2, "SIGUSR2"},
                 {SIGALRM, "SIGALRM"},         {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},
                 {SIGIO, "SIGPOLL"},           {SIGXCPU, "SIGXCPU"},         {SIGXFSZ, "SIGXFSZ"},
                 {SIGPWR, "SIGPWR"},           {SIGSTKFLT, "SIGSTKFLT"},     {SIGRTMIN, "SIGRTMIN"},
                 {SIGRTMIN + 1, "SIGRTMIN+1"}, {SIGRTMAX - 1, "SIGRTMAX-1"}, {SIGRTMAX, "SIGRTMAX"}};
    for (const auto& s : cases) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(EndSignalName(s.signal), QString::fromLatin1(s.name));
        const QString meeting = NewMeetingFile(QStringLiteral("%1.QMF").arg(QString::fromLatin1(s.name)));
        ASSERT_FALSE(meeting.isEmpty());
        sPath = meeting;
        ASSERT_TRUE(OpenADOConn());
        ASSERT_TRUE(OpenADOConnSys());
        ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name) Values('1', '甲')"), 1);
        ASSERT_TRUE(QFile::exists(meeting + QStringLiteral("-wal")));
        Boxes().clear();
        const int before = ends;
        ASSERT_EQ(::raise(s.signal), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ends > before; }));
        EXPECT_FALSE(gAdoConn);
        EXPECT_FALSE(gAdoConnSys && gAdoConnSys->isOpen());
        EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes.front().text.toStdString();
        EXPECT_FALSE(QFile::exists(meeting + QStringLiteral("-wal")));
        const QString alone = QFileInfo(meeting).absolutePath() + QStringLiteral("/alone.QMF");
        QFile::remove(alone);
        ASSERT_TRUE(QFile::copy(meeting, alone));
        SqliteDb copy;
        ASSERT_TRUE(copy.open(alone, SqliteDb::Mode::System)) << copy.error().toStdString();
        SqlStatement st = copy.prepare("Select ry_name From T_RY Where ry_no='1'");
        EXPECT_TRUE(st.next() && st.text(0) == QStringLiteral("甲"));
        EXPECT_TRUE(
            LogOf(gSysPath.ErrLog)
                .contains(
                    QStringLiteral("收到结束信号%1，程序按退出的步骤结束").arg(QString::fromLatin1(s.name))))
            << LogOf(gSysPath.ErrLog).toStdString();
    }
    // The signals that mean the program itself faulted keep the action they
    // had (the default, or a sanitizer's): nothing the program holds can be
    // trusted to be written after one, so its end is not theirs.
    struct sigaction ending = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &ending), 0);
    for (const int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP}) {
        struct sigaction now = {};
        ASSERT_EQ(::sigaction(s, nullptr, &now), 0);
        EXPECT_NE(now.sa_handler, ending.sa_handler) << s;
        EXPECT_NE(now.sa_flags & SA_SIGINFO ? nullptr : now.sa_handler, SIG_IGN) << s;
    }
}

// Qt's words that the display connection broke (the X server gone), which
// it ends the process on once they are said: the end runs there, as an end
// signal's, processing no event from then on; the log names the loss with
// Qt's words, and the process is to end with the status 1. Other words of
// Qt's end nothing.
TEST_F(EndSignals, TheDisplayLostEndsAsASignalDoes)
{
    const QString meeting = NewMeetingFile(QStringLiteral("display.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    sPath = meeting;
    ASSERT_TRUE(OpenADOConn());
    ASSERT_TRUE(OpenADOConnSys());
    ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name) Values('1', '甲')"), 1);
    // Past the login, whose own unloading would end the program once more.
    delete frmLogin::instance();
    qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(gAdoConn);
    Boxes().clear();
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    const bool stopped = EventProcessingStopped();
    const int status = gExitStatus;
    StopEventProcessing(false);
    gExitStatus = 0;
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(status, 1);
    // No event ran within the end; it runs once events do again.
    EXPECT_FALSE(posted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return posted; }));
    EXPECT_FALSE(gAdoConn);
    EXPECT_FALSE(gAdoConnSys && gAdoConnSys->isOpen());
    EXPECT_TRUE(Boxes().boxes.empty()) << Boxes().boxes.front().text.toStdString();
    EXPECT_FALSE(QFile::exists(meeting + QStringLiteral("-wal")));
    EXPECT_EQ(Rows(meeting, QStringLiteral("Select ry_name From T_RY")), QStringList{QStringLiteral("甲")});
    EXPECT_TRUE(
        LogOf(gSysPath.ErrLog)
            .contains(QStringLiteral("与显示服务器的连接已断开（The X11 connection broke (error 1). Did the "
                                     "X11 server die?），程序按退出的步骤结束")))
        << LogOf(gSysPath.ErrLog).toStdString();
}

// The display lost in a step of a signal's end that shows something (a
// screen closed, its cursor changed), where Qt or Xlib ends the process once
// it has said so: the end is finished there with what keeps data, closing
// no screen (that is where the display is met), and the process is to end
// with the status 1.
TEST_F(EndSignals, ADisplayLostWithinAnEndFinishesItThere)
{
    const QString meeting = NewMeetingFile(QStringLiteral("within.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    sPath = meeting;
    ASSERT_TRUE(OpenADOConn());
    ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name) Values('1', '甲')"), 1);
    delete frmLogin::instance();
    const std::function<void()> unload = gExitSteps.unloadAllForms;
    int unloads = 0;
    bool closedThere = false;
    std::vector<int> statuses;
    gExitSteps.endProcess = [&] { statuses.push_back(gExitStatus); };
    gExitSteps.unloadAllForms = [&] {
        ++unloads;
        qWarning("The X11 connection broke: I/O error (code 1)");
        closedThere = !gAdoConn;
    };
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.empty(); }));
    gExitSteps.unloadAllForms = unload;
    gExitStatus = 0;
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(closedThere);
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_EQ(Rows(meeting, QStringLiteral("Select ry_name From T_RY")), QStringList{QStringLiteral("甲")});
    const QString log = LogOf(gSysPath.ErrLog);
    EXPECT_TRUE(log.contains(QStringLiteral("收到结束信号SIGTERM，程序按退出的步骤结束"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("与显示服务器的连接已断开（The X11 connection broke: I/O error (code "
                                            "1)），正在进行的结束不再关闭各个界面，只做完存入和关闭文件的步骤")))
        << log.toStdString();
}

// A second end signal while the end runs (SIGTERM, then Ctrl+C 0.3 s later,
// while the end lets events run) neither cuts the end short nor starts it
// again: the databases are closed once, the process ended once.
TEST_F(EndSignals, ASecondSignalDuringTheEndLetsItFinish)
{
    const QString meeting = NewMeetingFile(QStringLiteral("twice.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    sPath = meeting;
    ASSERT_TRUE(OpenADOConn());
    ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name) Values('1', '甲')"), 1);
    // Past the login, whose own unloading would end the program once more.
    delete frmLogin::instance();
    const std::function<void()> close = gExitSteps.closeMeetingDb;
    int closes = 0;
    gExitSteps.closeMeetingDb = [&] {
        ++closes;
        ASSERT_EQ(::raise(SIGINT), 0);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        close();
    };
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(gAdoConn);
    const QString log = LogOf(gSysPath.ErrLog);
    EXPECT_TRUE(log.contains(QStringLiteral("收到结束信号SIGTERM，程序按退出的步骤结束"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("收到结束信号SIGINT"))) << log.toStdString();
    EXPECT_EQ(Rows(meeting, QStringLiteral("Select ry_name From T_RY")), QStringList{QStringLiteral("甲")});
    gExitSteps.closeMeetingDb = close;
}

// A screen with changes that asks whether to save them as the program ends
// on a signal is not asked (nobody is there); the log names the signal as the
// reason, not a peer's message.
TEST_F(EndSignals, AQuestionNotAskedAtTheEndNamesTheSignal)
{
    // An editor holding changes: its close asks whether to save them.
    class Editor : public QWidget {
    protected:
        void closeEvent(QCloseEvent* e) override
        {
            if (MsgBox(QStringLiteral("议案已经改变，是否要保存？"), vbYesNoCancel | vbQuestion) == vbCancel)
                e->ignore();
        }
    };
    auto* editor = new Editor;
    editor->setObjectName(QStringLiteral("frmEditorWithChanges"));
    editor->show();
    FormLoaded(editor);
    Boxes().clear();
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends > 0; }));
    EXPECT_TRUE(Boxes().boxes.empty());
    const QString log = LogOf(gSysPath.ErrLog);
    EXPECT_TRUE(log.contains(
        QStringLiteral("未询问（收到结束信号SIGHUP，不弹出对话框）：议案已经改变，是否要保存？")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("处理对方消息时"))) << log.toStdString();
    delete editor;
}

// An end signal while a box stands (the operator away from a question) ends
// the program in order: the databases are closed and the log names the signal.
// The window the box stands over is closed with the other screens but not
// deleted under the box; it goes once the box has closed.
TEST_F(EndSignals, ABoxStandingAtTheEndDoesNotBreakIt)
{
    const QString meeting = NewMeetingFile(QStringLiteral("box.QMF"));
    ASSERT_FALSE(meeting.isEmpty());
    sPath = meeting;
    ASSERT_TRUE(OpenADOConn());
    ASSERT_TRUE(OpenADOConnSys());
    InstallWidgetMsgBox();
    // Logged in: the login screen's close is no end of its own.
    gbLoginDone = true;
    struct Restore {
        ~Restore()
        {
            InstallBoxRecorder();
            gbLoginDone = false;
        }
    } restore;
    QPointer<QWidget> window = new QWidget(nullptr, Qt::Dialog);
    window->setObjectName(QStringLiteral("frmSettingsAsking"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    FormLoaded(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    bool aliveInBox = false, closedInBox = false;
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (step == 0 && box && box->isVisible()) {
            ASSERT_EQ(::raise(SIGTERM), 0);
            step = 1;
        } else if (step == 1 && ends > 0) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInBox = !window.isNull();
            closedInBox = window && !window->isVisible();
            step = 2;
            if (box)
                box->reject();
        }
    });
    poll.start(10);
    MsgBox(QStringLiteral("设置已经改变，是否要保存？"), vbYesNo | vbQuestion);
    poll.stop();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(gAdoConn);
    EXPECT_TRUE(aliveInBox);
    EXPECT_TRUE(closedInBox);
    EXPECT_TRUE(LogOf(gSysPath.ErrLog).contains(QStringLiteral("收到结束信号SIGTERM，程序按退出的步骤结束")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

// What a screen writes without asking when it closes (the text page edited
// in the player, into the meeting file; the column widths of the sign-in
// report and the seat captions chosen in the device maintenance, into the
// settings) is kept whichever way the program ends: by an end signal, whose
// end closes the screens only after the databases are closed, or whose
// display is lost while it closes them (no screen closes then), and by
// 退出, which closes them first. Each is kept once, with no failure said.
TEST_F(EndSignals, WhatTheScreensKeepWithoutAskingIsKeptAtEveryEnd)
{
    delete frmLogin::instance();
    gOperatorLevel = 2;
    gSysPar.control = 0;
    const MonitorsProbe monitors = SetMonitorsProbe([] {
        return MonitorSet{QRect(0, 0, 1024, 768), std::nullopt};
    });
    struct Restore {
        MonitorsProbe monitors;
        ~Restore()
        {
            SetMonitorsProbe(monitors);
            gOperatorLevel = 0;
        }
    } restore{monitors};
    const auto plain = [](const QString& rtfText) {
        QTextDocument doc;
        rtf::ReadRtf(rtfText, &doc);
        return doc.toPlainText();
    };
    const auto ini = [](const char* section, const char* key) {
        return IniFile::read(gSysPath.VoteIni, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    QString meeting;
    int signColumn = 0;

    struct Screen {
        const char* name;
        // Opens the screen with an edit made; what the files are to hold.
        std::function<QString()> edit;
        // What they hold, read afresh.
        std::function<QString()> kept;
        std::function<void()> remove;
    };
    const Screen screens[] = {
        {"frmTV",
         [&] {
             TYType t;
             t.ty_no = 1;
             t.ty_name = QStringLiteral("开幕词");
             t.ty_Type = tvText;
             t.ty_play = true;
             t.ty_path = QStringLiteral("15360,11520,");
             QTextDocument doc;
             doc.setPlainText(QStringLiteral("原文"));
             t.ty_txt = rtf::WriteRtf(doc);
             EXPECT_TRUE(SaveTYItem(t, true));
             frmTV* tv = frmTV::instance();
             // Still editing when the end comes.
             tv->KeyDown(Qt::Key_F4);
             EXPECT_TRUE(tv->editing());
             tv->page()->Rtf()->setPlainText(QStringLiteral("改过的开幕词"));
             return QStringLiteral("改过的开幕词");
         },
         [&] {
             const QStringList rows = Rows(meeting, QStringLiteral("Select ty_txt From T_TY"));
             return rows.size() == 1 ? plain(rows.front()) : rows.join(QLatin1Char('\n'));
         },
         [] {
             if (frmTV::exists())
                 delete frmTV::instance();
             frmTV::ResetCurrent();
         }},
        {"frmTJSign",
         [&] {
             // A column shown, given a width the settings do not hold.
             ReportGrid* grid = frmTJSign::instance()->grid();
             signColumn = 1;
             while (signColumn < grid->cols() && grid->colWidth(signColumn) <= 0)
                 ++signColumn;
             EXPECT_LT(signColumn, grid->cols());
             const QString stored = ini("stattable", "signw").split(QLatin1Char(',')).value(signColumn);
             grid->setColWidth(signColumn, stored == QLatin1String("1500") ? 2100 : 1500);
             return QString::number(grid->colWidth(signColumn));
         },
         [&] { return ini("stattable", "signw").split(QLatin1Char(',')).value(signColumn); },
         [] {
             if (frmTJSign::exists())
                 delete frmTJSign::instance();
         }},
        {"frmMapEdit",
         [&] {
             // The map as the meeting holds it: closing asks nothing about it.
             AdoConnExecute(QStringLiteral("Delete From T_ZX"));
             EXPECT_EQ(AdoConnExecute(QStringLiteral("Insert Into T_ZX(zx_par) Values('')")), 1);
             LoadSeatMap();
             auto* show = frmMapEdit::instance()->findChild<QComboBox*>(QStringLiteral("cboSeatShow"));
             EXPECT_TRUE(show);
             const int chosen = ini("syspar", "seatshowtxt") == QLatin1String("2") ? 1 : 2;
             if (show)
                 show->setCurrentIndex(chosen);
             return QString::number(chosen);
         },
         [&] { return ini("syspar", "seatshowtxt"); },
         [] {
             // Gone without its close, which would ask about the map.
             if (frmMapEdit::exists())
                 delete static_cast<QWidget*>(frmMapEdit::instance());
         }},
    };

    enum class Way { Signal, DisplayLostClosingScreens, Exit };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Signal, "an end signal"},
                {Way::DisplayLostClosingScreens, "an end signal, the display lost as the screens close"},
                {Way::Exit, "退出"}};
    const std::function<void()> unload = gExitSteps.unloadAllForms;
    for (const auto& w : ways) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(w.name) + " / " + screen.name);
            meeting = NewMeetingFile(QStringLiteral("%1.QMF").arg(QString::fromLatin1(screen.name)));
            ASSERT_FALSE(meeting.isEmpty());
            sPath = meeting;
            ASSERT_TRUE(OpenADOConn());
            ASSERT_TRUE(OpenADOConnSys());
            const QString edited = screen.edit();
            ASSERT_NE(screen.kept(), edited);
            const qsizetype logBefore = LogOf(gSysPath.ErrLog).size();
            bool closedThere = false;
            if (w.way == Way::DisplayLostClosingScreens)
                gExitSteps.unloadAllForms = [&] {
                    qWarning("The X11 connection broke: I/O error (code 1)");
                    closedThere = !gAdoConn;
                };
            Boxes().clear();
            const int before = ends;
            if (w.way == Way::Exit) {
                Boxes().answers = {vbYes, vbNo, vbNo, vbNo};
                frmMain::instance()->close();
            } else {
                ASSERT_EQ(::raise(SIGTERM), 0);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return ends > before; }));
            gExitSteps.unloadAllForms = unload;
            gExitStatus = 0;
            EXPECT_FALSE(gAdoConn);
            if (w.way == Way::DisplayLostClosingScreens)
                EXPECT_TRUE(closedThere);
            EXPECT_EQ(screen.kept(), edited);
            const QString log = LogOf(gSysPath.ErrLog).mid(logBefore);
            EXPECT_FALSE(log.contains(QStringLiteral("未能保存"))) << log.toStdString();
            screen.remove();
            if (frmMain::exists())
                delete frmMain::instance();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            sPath.clear();
        }
    }
}

// The program ending, by 退出 or by an end signal, while answers the base has
// sent wait unhandled: the exit routine names them in the log before the base
// link goes with the device host.
TEST_F(EndUnhandledAnswers, TheExitRoutineLogsThemBeforeTheBaseLinkGoes)
{
    gSysPar.ConnectType = 0;
    gCurFormIdx = FormNo::FlowScan;
    frmSDK* h = frmSDK::instance();
    ASSERT_TRUE(h->OpenConnect());
    SimBaseStation* sim = h->baseConnection()->Simulator();
    ASSERT_TRUE(sim);
    sim->setStepMs(0);
    h->signin()->SetSignMode(0);
    h->signin()->SetNewSignin(1);
    ASSERT_TRUE(h->signin()->Start().isEmpty());
    ASSERT_TRUE(sim->insertCard(4, QStringLiteral("88")));
    ASSERT_TRUE(sim->insertCard(9, QStringLiteral("1203")));

    frmMain::EndProgram();
    EXPECT_GT(ends, 0);
    EXPECT_FALSE(frmSDK::exists());
    EXPECT_TRUE(LogOf(gSysPath.ErrLog)
                    .contains(QStringLiteral("程序结束时，基站已送到本机的2个按键还没有处理，没有存入也没有计入："
                                             "键盘4 卡号88、键盘9 卡号1203")))
        << LogOf(gSysPath.ErrLog).toStdString();

}

} // namespace vt::test
