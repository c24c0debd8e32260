#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/ErrLogRepeats.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
        {"frmA_B", "A\rB\nC", false, true, 1000, "14:03:07:000  A\rB\nC  frmA_B\r\n", ""},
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

TEST_F(ShowErrTest, UnwritableLogStillShowsTheCallersMessage)
{
    // A folder in place of the log file cannot be opened for appending.
    QDir().mkpath(gSysPath.ErrLog);
    ShowErr(QStringLiteral("frmMain_Load"), QStringLiteral("打开失败"), true, true);
    ASSERT_EQ(test::Boxes().boxes.size(), 2u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("mdlGeneralSub_ShowErr"));
    EXPECT_FALSE(test::Boxes().boxes[0].text.isEmpty());
    EXPECT_EQ(test::Boxes().boxes[1].title, QStringLiteral("frmMain_Load"));
    EXPECT_EQ(test::Boxes().boxes[1].text, QStringLiteral("打开失败"));

    // A trace that cannot be logged still says so, even without a box asked for.
    test::Boxes().clear();
    ShowErr(QStringLiteral("CloseADOConn"), QStringLiteral("ExitSystem"), false, true);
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
    EXPECT_TRUE(FlushLogRepeats().isEmpty());
    EXPECT_TRUE(FlushLogRepeats().isEmpty()); // nothing held back twice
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
