#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/ErrLogRepeats.h"
#include "core/MsgBox.h"
#include "core/NoticeBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vt;

namespace {

class ShowErrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(gSysPath.ErrLog);
        test::Boxes().clear();
        ClearLastError();
    }
    void TearDown() override { Clock::useReal(); }
    QByteArray log() const
    {
        QFile f(gSysPath.ErrLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    test::TempApp app;
};

} // namespace

TEST_F(ShowErrTest, LogLineAndBoxTable)
{
    struct Case {
        QString location, message;
        bool showBox, writeLog;
        uint32_t tick;
        QByteArray line; // expected log content, "" for none
        QString boxText; // expected box text, "" for no box
    };
    const Case cases[] = {
        {"CloseADOConn", "ExitSystem", false, true, 123456789u, "14:03:07:789  ExitSystem  CloseADOConn\r\n",
         ""},
        {"frmA_B", "A\r\nB", true, true, 42, "14:03:07:42  A\xe3\x80\x82 B  frmA_B\r\n", "A。 B"},
        // A lone CR or LF ends a line as well as CR LF does: it reads the same.
        {"frmA_B", "A\rB\nC", false, true, 1000, "14:03:07:000  A\xe3\x80\x82 B\xe3\x80\x82 C  frmA_B\r\n", ""},
        {"frmA_B", "A\r\nB", true, false, 7, "", "A\r\nB"},
        {"frmA_B", "msg", false, false, 7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.message));
        QFile::remove(gSysPath.ErrLog);
        test::Boxes().clear();
        Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 7, 250)), c.tick);
        ShowErr(c.location, c.message, c.showBox, c.writeLog);
        EXPECT_EQ(log(), c.line);
        if (c.boxText.isEmpty()) {
            EXPECT_TRUE(test::Boxes().boxes.empty());
        } else {
            ASSERT_EQ(test::Boxes().boxes.size(), 1u);
            EXPECT_EQ(test::Boxes().boxes[0].text, c.boxText);
            EXPECT_EQ(test::Boxes().boxes[0].title, c.location);
            EXPECT_EQ(test::Boxes().boxes[0].style & 0x70, int(vbInformation));
        }
    }
}

TEST_F(ShowErrTest, AppendsAndTakesTheCurrentErrorWhenEmpty)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)), 123456);
    SetLastError(91, QStringLiteral("对象变量未设置"), QStringLiteral("frmMain"));
    ShowErr(QString(), QString(), true, true);
    ShowErr(QStringLiteral("x"), QStringLiteral("second"), false, true);
    EXPECT_EQ(log(), QStringLiteral("23:59:59:456  错误91，对象变量未设置  frmMain\r\n"
                                    "23:59:59:456  second  x\r\n")
                         .toUtf8());
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("frmMain"));
}

// Texts quoted from a peer or a file (a refused file's name and reason, a
// journal's name) are written as they came: they must not start a line that
// looks like the program's own, nor hide or reorder what follows.
TEST_F(ShowErrTest, QuotedTextsStayOnOneLineOfPlainCharacters)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(22, 0, 0)), 1000);
    struct Case {
        const char* name;
        QString text;
        QString shown; // the entry's message as logged
    };
    const QString forged = QStringLiteral("21:59:58:000  备份完成  SckBackupClient");
    const Case cases[] = {
        {"line feed and a forged time stamp", QStringLiteral("a.QMF\n") + forged,
         QStringLiteral("a.QMF。 ") + forged},
        {"carriage return alone", QStringLiteral("a\rb"), QStringLiteral("a。 b")},
        {"NUL, escape and other C0", QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b[31mc\x07\x7f"),
         QStringLiteral("ab[31mc")},
        {"C1 controls and next line", QStringLiteral("a\u009bb\u0085c"), QStringLiteral("ab。 c")},
        {"direction overrides and isolates", QStringLiteral("\u202egpj.exe\u202c \u2066x\u2069\u200f"),
         QStringLiteral("gpj.exe x")},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a。 b。 c")},
        {"zero-width and byte-order marks", QStringLiteral("a\u200bb\ufeffc\u00ad"), QStringLiteral("abc")},
        {"tabs, tags and vertical space", QStringLiteral("<b>a</b>\tb\vc\fd"),
         QStringLiteral("<b>a</b> b。 c。 d")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(gSysPath.ErrLog);
        ShowErr(QStringLiteral("SocketClient\n") + forged, QStringLiteral("对方未接收文件 ") + c.text, false, true);
        const QByteArray line = log();
        EXPECT_EQ(QString::fromUtf8(line), QStringLiteral("22:00:00:000  对方未接收文件 ") + c.shown +
                                               QStringLiteral("  SocketClient。 ") + forged + QStringLiteral("\r\n"));
        // One line: no byte below a blank but its own CR LF.
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith("\r\n"));
        EXPECT_FALSE(std::any_of(line.begin(), line.end() - 2, [](char b) { return quint8(b) < 0x20 || b == 0x7f; }));
    }
}

// A log that cannot be written (here a folder in its place, which stops root
// as well) is told once, naming the file; the program goes on, the callers'
// own boxes still come, and a log that can be written again is used again.
TEST_F(ShowErrTest, UnwritableLogIsToldOnceNamingTheFile)
{
    QDir().mkpath(gSysPath.ErrLog);
    ShowErr(QStringLiteral("frmMain_Load"), QStringLiteral("打开失败"), true, true);
    ASSERT_EQ(test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlGeneralSub_ShowErr"));
    EXPECT_TRUE(test::Boxes().boxes[0].text.contains(QDir::toNativeSeparators(gSysPath.ErrLog)))
        << test::Boxes().boxes[0].text.toStdString();
    EXPECT_TRUE(test::Boxes().boxes[0].text.contains(QStringLiteral("无法写入日志文件")));
    EXPECT_TRUE(test::Boxes().boxes[0].text.contains(QStringLiteral("文件夹")));
    EXPECT_EQ(test::Boxes().boxes[1].title, QStringLiteral("frmMain_Load"));
    EXPECT_EQ(test::Boxes().boxes[1].text, QStringLiteral("打开失败"));

    // Trace lines (two on opening a meeting) show nothing more; a caller's box still comes.
    test::Boxes().clear();
    ShowErr(QStringLiteral("OpenADOConn"), QStringLiteral("OpenMeet"), false, true);
    ShowErr(QStringLiteral("CloseADOConn"), QStringLiteral("ExitSystem"), false, true);
    EXPECT_TRUE(test::Boxes().boxes.empty());
    ShowErr(QStringLiteral("frmMain_Load"), QStringLiteral("再次打开失败"), true, true);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("frmMain_Load"));

    // Put right, the log takes lines again; failing anew, it is told anew.
    QDir(gSysPath.ErrLog).removeRecursively();
    test::Boxes().clear();
    ShowErr(QStringLiteral("x"), QStringLiteral("back"), false, true);
    EXPECT_TRUE(log().contains("back  x"));
    QFile::remove(gSysPath.ErrLog);
    QDir().mkpath(gSysPath.ErrLog);
    ShowErr(QStringLiteral("x"), QStringLiteral("gone again"), false, true);
    ShowErr(QStringLiteral("x"), QStringLiteral("gone again"), false, true);
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlGeneralSub_ShowErr"));
    QDir(gSysPath.ErrLog).removeRecursively();
}

// A flood of one line (refused connections, a failing timer) takes one line
// per second and a count, never one line per occurrence; nothing is lost.
TEST_F(ShowErrTest, LineRepeatedWithinASecondIsWrittenOnceWithItsCount)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0)), 5000);
    for (int i = 0; i < 100; ++i)
        ShowErr(QStringLiteral("SocketServer"), QStringLiteral("拒绝连接"), false, true);
    Clock::advance(900);
    for (int i = 0; i < 50; ++i)
        ShowErr(QStringLiteral("SocketServer"), QStringLiteral("拒绝连接"), false, true);
    EXPECT_EQ(log(), QStringLiteral("09:00:00:000  拒绝连接  SocketServer\r\n").toUtf8());

    // A second after it was written the line comes again, after the count of what was held back.
    Clock::advance(100);
    ShowErr(QStringLiteral("SocketServer"), QStringLiteral("拒绝连接"), false, true);
    // Lines that take turns are held back each on its own; the same text
    // from another place is another line. The counts go out at exit.
    for (int i = 0; i < 2; ++i) {
        ShowErr(QStringLiteral("SocketServer"), QStringLiteral("连接已断开"), false, true);
        ShowErr(QStringLiteral("SocketSession"), QStringLiteral("连接已断开"), false, true);
    }
    ShowErr(QStringLiteral("SocketServer"), QStringLiteral("连接已断开"), false, true);
    EXPECT_TRUE(FlushLog().isEmpty());
    EXPECT_TRUE(FlushLog().isEmpty()); // nothing held back twice
    EXPECT_EQ(log(), QStringLiteral("09:00:00:000  拒绝连接  SocketServer\r\n"
                                    "09:00:01:000  （又重复了149次）  拒绝连接  SocketServer\r\n"
                                    "09:00:01:000  拒绝连接  SocketServer\r\n"
                                    "09:00:01:000  连接已断开  SocketServer\r\n"
                                    "09:00:01:000  连接已断开  SocketSession\r\n"
                                    "09:00:01:000  （又重复了2次）  连接已断开  SocketServer\r\n"
                                    "09:00:01:000  （又重复了1次）  连接已断开  SocketSession\r\n")
                         .toUtf8());
    // Boxes are never held back.
    ShowErr(QStringLiteral("frmMain"), QStringLiteral("打开失败"), true, true);
    ShowErr(QStringLiteral("frmMain"), QStringLiteral("打开失败"), true, true);
    EXPECT_EQ(test::Boxes().boxes.size(), 2u);
}

// A link's event handler holds a guard: what would have been a modal box is a
// notice (the console) or a log line (the backup machine), and a question is
// never asked, its safe answer given. Outside the guard, boxes are boxes again.
TEST_F(ShowErrTest, InsideALinkHandlerNoBoxIsModal)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0)), 0);
    test::NoticeRecorder recorder;
    const std::vector<QString>& notices = recorder.texts;
    struct Case {
        int style;
        int answer;
    };
    const Case asks[] = {{vbYesNo, vbNo},        {vbYesNoCancel, vbCancel}, {vbRetryCancel, vbCancel},
                         {vbOKCancel, vbCancel}, {vbAbortRetryIgnore, vbAbort}};
    {
        NoModalBoxes held;
        EXPECT_TRUE(ModalBoxesHeld());
        EXPECT_EQ(MsgBox(QStringLiteral("保存失败"), vbExclamation), int(vbOK));
        ShowErr(QStringLiteral("SaveSignResult"), QStringLiteral("磁盘已满"), true, true);
        for (const Case& c : asks)
            EXPECT_EQ(MsgBox(QStringLiteral("是否重试 %1").arg(c.style), c.style | vbQuestion), c.answer) << c.style;
        {
            NoModalBoxes inner(NoModalBoxes::Log);
            EXPECT_TRUE(BoxesToLogOnly());
            ShowErr(QStringLiteral("BackupReceiver"), QStringLiteral("只记日志"), true, true);
            MsgBox(QStringLiteral("只记日志二"), vbInformation, QStringLiteral("mdlDb"));
        }
        EXPECT_FALSE(BoxesToLogOnly());
    }
    EXPECT_FALSE(ModalBoxesHeld());
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("保存失败"), QStringLiteral("磁盘已满")}));
    const QString logged = QString::fromUtf8(log());
    EXPECT_EQ(logged.count(QStringLiteral("未询问")), 5);
    EXPECT_EQ(logged.count(QStringLiteral("只记日志  BackupReceiver")), 1);
    EXPECT_TRUE(logged.contains(QStringLiteral("只记日志二  mdlDb")));
    MsgBox(QStringLiteral("之后照常"), vbInformation);
    EXPECT_EQ(test::Boxes().boxes.size(), 1u);
}

// A question not asked says in the log why: a peer's message by default, the
// moment an enclosing guard names (an end signal) otherwise, also through an
// inner guard of its own. A question whose 取消 gives something up answers
// with neither 取消 nor 重试 when it cannot be asked: what it asks about stays.
TEST_F(ShowErrTest, AQuestionNotAskedSaysWhyAndKeepsWhatItAsksAbout)
{
    {
        NoModalBoxes peer;
        EXPECT_EQ(MsgBox(QStringLiteral("问一"), vbYesNo | vbQuestion), int(vbNo));
    }
    {
        NoModalBoxes signal(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
        EXPECT_EQ(MsgBox(QStringLiteral("问二"), vbYesNoCancel | vbQuestion), int(vbCancel));
        {
            NoModalBoxes quiet(NoModalBoxes::Log);
            EXPECT_EQ(MsgBox(QStringLiteral("问三"), vbRetryCancel | vbCloseKeeps), int(vbClosed));
        }
    }
    const QString logged = QString::fromUtf8(log());
    EXPECT_TRUE(logged.contains(QStringLiteral("未询问（处理对方消息时不弹出对话框）：问一")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("未询问（收到结束信号SIGTERM，不弹出对话框）：问二")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("未询问（收到结束信号SIGTERM，不弹出对话框）：问三")))
        << logged.toStdString();
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

// While an open transaction holds boxes, none runs a loop of its own: a box
// with only 确定 comes, in order, once the outermost guard has gone; a
// question is not asked, its safe answer given and the log told why.
TEST_F(ShowErrTest, BoxesRaisedWhileHeldComeOnceTheLastGuardHasGone)
{
    {
        BoxesAfter outer;
        MsgBox(QStringLiteral("一"), vbInformation, QStringLiteral("甲"));
        {
            BoxesAfter inner;
            ShowErr(QStringLiteral("乙"), QStringLiteral("二"), true, true);
            EXPECT_EQ(MsgBox(QStringLiteral("要继续吗"), vbYesNo | vbQuestion), int(vbNo));
        }
        EXPECT_TRUE(test::Boxes().boxes.empty());
    }
    ASSERT_EQ(test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(test::Boxes().boxes[0].text, QStringLiteral("一"));
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("甲"));
    EXPECT_EQ(test::Boxes().boxes[1].text, QStringLiteral("二"));
    EXPECT_EQ(test::Boxes().boxes[1].title, QStringLiteral("乙"));
    const QString logged = QString::fromUtf8(log());
    EXPECT_TRUE(logged.contains(QStringLiteral("未询问（数据库事务进行中不弹出对话框）：要继续吗")))
        << logged.toStdString();
    MsgBox(QStringLiteral("之后照常"), vbInformation);
    EXPECT_EQ(test::Boxes().boxes.size(), 3u);
}

// Inside a step half done no box runs a loop, whatever guard is alive: a box
// with only 确定 comes once the step is whole, as it was asked (a notice
// stays a notice), in order with those a transaction held back; a question
// is given its safe answer and said in the log. A step inside an SQLite call
// (Later) shows nothing as it ends: its boxes wait for the event loop.
TEST_F(ShowErrTest, BoxesAskedInAHalfDoneStepComeOnceItIsWhole)
{
    test::NoticeRecorder recorder;
    {
        HalfDoneStep step;
        EXPECT_TRUE(StepHalfDone());
        EXPECT_FALSE(QuestionsAsked());
        MsgBox(QStringLiteral("一"), vbInformation, QStringLiteral("甲"));
        {
            NoModalBoxes notice(NoModalBoxes::Notice);
            MsgBox(QStringLiteral("二"), vbExclamation);
        }
        EXPECT_EQ(MsgBox(QStringLiteral("要继续吗"), vbYesNo | vbQuestion), int(vbNo));
        {
            NoModalBoxes quiet(NoModalBoxes::Log);
            MsgBox(QStringLiteral("只记日志"), vbInformation, QStringLiteral("乙"));
        }
        EXPECT_TRUE(test::Boxes().boxes.empty());
        EXPECT_TRUE(recorder.texts.empty());
    }
    EXPECT_FALSE(StepHalfDone());
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].text, QStringLiteral("一"));
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("甲"));
    EXPECT_EQ(recorder.texts, std::vector<QString>{QStringLiteral("二")});
    const QString logged = QString::fromUtf8(log());
    EXPECT_TRUE(logged.contains(QStringLiteral("未询问（写入尚未完成时不弹出对话框）：要继续吗")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("只记日志  乙"))) << logged.toStdString();

    // A transaction around the step: the boxes of both come as it ends.
    test::Boxes().clear();
    {
        BoxesAfter transaction;
        MsgBox(QStringLiteral("三"), vbInformation);
        {
            HalfDoneStep step;
            MsgBox(QStringLiteral("四"), vbInformation);
        }
        EXPECT_TRUE(test::Boxes().boxes.empty());
    }
    ASSERT_EQ(test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(test::Boxes().boxes[0].text, QStringLiteral("三"));
    EXPECT_EQ(test::Boxes().boxes[1].text, QStringLiteral("四"));

    // Inside an SQLite call: nothing as the step ends, the box once events run.
    test::Boxes().clear();
    {
        HalfDoneStep step(HalfDoneStep::Later);
        MsgBox(QStringLiteral("五"), vbInformation);
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].text, QStringLiteral("五"));
}

namespace {

// What the program writes to standard error while it lives, through a pipe
// (nothing it holds is limited by a file size).
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (::pipe(pipe_) == 0)
            ::dup2(pipe_[1], STDERR_FILENO);
    }
    ~StandardErrorCapture() { text(); }
    // Everything written so far; standard error is its own again.
    QByteArray text()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            ::close(pipe_[1]);
            char buf[4096];
            ssize_t n = 0;
            while ((n = ::read(pipe_[0], buf, sizeof buf)) > 0)
                text_.append(buf, n);
            ::close(pipe_[0]);
        }
        return text_;
    }

private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    QByteArray text_;
};

// A file system with no room beyond `room` bytes more of the log: a write
// that reaches past it is cut short there, as on a full disk whose last
// block the log shares.
class LogRoom {
public:
    explicit LogRoom(qint64 room)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = rlim_t(QFileInfo(gSysPath.ErrLog).size() + room);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LogRoom()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A loss line of 600 named answers: longer than a block of the disk.
QString LongLossLine()
{
    QStringList named;
    for (int i = 1; i <= 600; ++i)
        named << QStringLiteral("%1=%2").arg(10000 + i).arg(i % 3 + 1);
    return QStringLiteral("收到结束信号SIGTERM：议程1的表决结果未能存入会议文件，已丢失；记名数据600条：") +
           named.join(QStringLiteral("；"));
}

} // namespace

// A line the log refuses (a full disk) goes to standard error at once, whole
// however long, and no half of it stays in the log; it goes to the log before
// any later line as soon as the log takes lines again, or at the end once the
// databases are closed (FlushLog), whole and in order.
TEST_F(ShowErrTest, ARefusedLineGoesToStandardErrorNowAndToTheLogLater)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(18, 0, 0)), 7000);
    ShowErr(QStringLiteral("main"), QStringLiteral("第一行"), false, true);
    const QByteArray first = "18:00:00:000  第一行  main\r\n";
    ASSERT_EQ(log(), first);
    const QString loss = LongLossLine();
    const QByteArray lossLine = ("18:00:00:000  " + loss + "  frmFlowScan_StoreResult\r\n").toUtf8();
    ASSERT_GT(lossLine.size(), 4096);
    QByteArray said;
    {
        StandardErrorCapture err;
        {
            LogRoom full(16);
            ShowErr(QStringLiteral("frmFlowScan_StoreResult"), loss, false, true);
            Clock::advance(1000);
            ShowErr(QStringLiteral("main"), QStringLiteral("第三行"), false, true);
        }
        said = err.text();
    }
    EXPECT_EQ(log(), first);
    EXPECT_TRUE(said.contains(lossLine)) << said.left(300).toStdString();
    EXPECT_TRUE(said.contains("18:00:01:000  第三行  main\r\n"));
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(gSysPath.ErrLog).toUtf8()));
    EXPECT_TRUE(said.contains(QStringLiteral("磁盘空间不足").toUtf8()));
    // The operator is told once that the log cannot be written, as before.
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlGeneralSub_ShowErr"));

    // Room again (the databases closed at the end): the lines it refused come first.
    EXPECT_TRUE(FlushLog().isEmpty());
    EXPECT_EQ(log(), first + lossLine + "18:00:01:000  第三行  main\r\n");
    EXPECT_TRUE(FlushLog().isEmpty());
    Clock::advance(1000);
    ShowErr(QStringLiteral("main"), QStringLiteral("第四行"), false, true);
    EXPECT_EQ(log(), first + lossLine + "18:00:01:000  第三行  main\r\n18:00:02:000  第四行  main\r\n");
}

// At the end (a signal's, which shows no box) a log that refuses its lines
// brings nothing more: no box, no wait; the lines are on standard error and
// the log takes them once it can, before the next line.
TEST_F(ShowErrTest, ARefusedLogAtTheEndShowsNothingAndHoldsNothingUp)
{
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(18, 30, 0)), 3000);
    QDir().mkpath(gSysPath.ErrLog);
    QByteArray said;
    {
        StandardErrorCapture err;
        NoModalBoxes quiet(NoModalBoxes::Log, QStringLiteral("收到结束信号SIGTERM"));
        ShowErr(QStringLiteral("main"), QStringLiteral("收到结束信号SIGTERM，程序按退出的步骤结束"), false, true);
        ShowErr(QStringLiteral("frmFlowScan_StoreResult"), LongLossLine(), false, true);
        said = err.text();
    }
    EXPECT_TRUE(test::Boxes().boxes.empty());
    EXPECT_TRUE(said.contains(("18:30:00:000  " + LongLossLine() + "  frmFlowScan_StoreResult\r\n").toUtf8()));
    EXPECT_FALSE(FlushLog().isEmpty());
    QDir(gSysPath.ErrLog).removeRecursively();
    EXPECT_TRUE(FlushLog().isEmpty());
    const QString logged = QString::fromUtf8(log());
    EXPECT_TRUE(logged.startsWith(QStringLiteral("18:30:00:000  收到结束信号SIGTERM，程序按退出的步骤结束  main\r\n")))
        << logged.left(200).toStdString();
    EXPECT_TRUE(logged.contains(LongLossLine())) << logged.left(200).toStdString();
}

namespace {

// Standard error sent to a file, or to a pipe whose reader has gone (a
// closed terminal), while it lives.
class StandardErrorTo {
public:
    explicit StandardErrorTo(const QString& file)
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (file.isEmpty()) {
            int ends[2] = {-1, -1};
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], STDERR_FILENO);
                ::close(ends[1]);
            }
        } else {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    ~StandardErrorTo()
    {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

} // namespace

// Past the 4 MB of refused lines held for the log, the oldest go; the log
// later says how many, and of them how many standard error took and how many
// went nowhere (its reader gone): it never calls lost lines written.
TEST_F(ShowErrTest, RefusedLinesPastTheHeldOnesAreCountedAsSaidOrLost)
{
    const auto ignorePipe = std::signal(SIGPIPE, SIG_IGN);
    Clock::useFake(QDateTime(QDate(2024, 5, 6), QTime(19, 0, 0)), 3000);
    QDir().mkpath(gSysPath.ErrLog);
    // Seven lines of 1.5 MB: two of them fit in what is held.
    const auto line = [](int i) {
        return QStringLiteral("第%1段").arg(i) + QString(1536 * 1024, QLatin1Char('x'));
    };
    const auto mark = [](int i) { return QStringLiteral("  第%1段xxxx").arg(i).toUtf8(); };
    const QString said = QFileInfo(gSysPath.ErrLog).absolutePath() + QStringLiteral("/stderr.txt");
    {
        StandardErrorTo file(said);
        for (int i = 0; i < 3; ++i)
            ShowErr(QStringLiteral("main"), line(i), false, true);
    }
    {
        StandardErrorTo gone{QString()};
        for (int i = 3; i < 7; ++i)
            ShowErr(QStringLiteral("main"), line(i), false, true);
    }
    std::signal(SIGPIPE, ignorePipe);
    QFile saidFile(said);
    ASSERT_TRUE(saidFile.open(QIODevice::ReadOnly));
    const QByteArray onStandardError = saidFile.readAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(onStandardError.contains(mark(i))) << i;
    EXPECT_GT(onStandardError.size(), 3 * 1536 * 1024);
    saidFile.close();
    QFile::remove(said);

    QDir(gSysPath.ErrLog).removeRecursively();
    EXPECT_TRUE(FlushLog().isEmpty());
    const QByteArray logged = log();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(logged.contains(mark(i)), i >= 5) << i;
    EXPECT_GT(logged.size(), 2 * 1536 * 1024);
    EXPECT_TRUE(logged.contains(
        QStringLiteral("（日志文件无法写入期间另有5段记录没有保留下来：其中3段只写到了标准错误输出，"
                       "2段未能完整写到标准错误输出，已丢失）")
            .toUtf8()))
        << logged.right(300).toStdString();
}
