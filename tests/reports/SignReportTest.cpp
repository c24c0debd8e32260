// The sign-in report and the column chooser on a meeting file made in a
// temporary program folder.
#include "reports/ReportFixture.h"

#include "core/FormSwitch.h"
#include "core/mdlIniFile.h"
#include "reports/ReportGrid.h"
#include "reports/frmTJFieldSet.h"
#include "reports/frmTJSign.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace vt;
using vt::test::Boxes;

namespace
{

// The delegates' numbers and seats give the order D1, D2, D3, but their ic values give the reverse
// order, so the sign-in mode decides which order the report shows. The second stored delegate has
// no sign-in time.
class SignReport : public test::ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        addDelegates({{"D3", "王五", 3, 1, "甲单位", "2026-03-01  08:01:00"},
                      {"D1", "张三", 1, 3, "乙单位", ""},
                      {"D2", "李四", 2, 2, "丙单位", "2026-03-01  08:02:00"}});
    }
    void TearDown() override
    {
        if (frmTJSign::exists())
            delete frmTJSign::instance();
        ReportFixture::TearDown();
    }
    // Starts at row 1 because row 0 of the grid is the header.
    static QStringList Column(const ReportGrid* g, int col)
    {
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << g->text(r, col);
        return out;
    }
    // Reads a key from the "stattable" section of the vote settings file, where the chooser and
    // the report store their flags and widths.
    static QString Ini(const char* key)
    {
        return GetIniKey(QStringLiteral("stattable"), QString::fromLatin1(key), gSysPath.VoteIni);
    }
    // Answers the chooser that cmdMenu(1) opens, once it is up.
    static void OnChooser(std::function<void(frmTJFieldSet*)> act)
    {
        // A zero-delay timer runs only once an event loop spins, so it fires inside the chooser's
        // own loop after the click opens it. An ASSERT failure there returns only from the lambda.
        QTimer::singleShot(0, [act] {
            ASSERT_TRUE(frmTJFieldSet::exists());
            act(frmTJFieldSet::instance());
        });
    }
};

TEST_F(SignReport, ListsDelegatesInSignInModeOrderAndCountsSignedIn)
{
    struct Case {
        int icvote;
        QStringList names;
    };
    // With hy_icvote 0, rows follow number and seat (D1, D2, D3); with 1, they follow ic (D3, D2,
    // D1).
    const Case cases[] = {{0, {"张三", "李四", "王五"}}, {1, {"王五", "李四", "张三"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icvote);
        ASSERT_EQ(exec("Update T_HY Set hy_icvote=?", {c.icvote}), 1);
        openMeeting();
        frmTJSign* f = frmTJSign::instance();
        ReportGrid* g = f->grid();
        ASSERT_EQ(g->cols(), 19);
        ASSERT_EQ(g->rows(), 4);
        EXPECT_EQ(g->text(0, 2), "姓名");
        EXPECT_EQ(g->text(0, 18), "导出");
        EXPECT_EQ(Column(g, 0), QStringList({"1", "2", "3"}));
        EXPECT_EQ(Column(g, 2), c.names);
        EXPECT_EQ(Column(g, 18), QStringList({"√", "√", "√"}));
        // +1 skips the header row, so in mode 0 the delegate without a time is grid row 1, and in
        // mode 1 grid row 3.
        const int zhang = int(c.names.indexOf("张三")) + 1;
        EXPECT_EQ(g->text(zhang, 17), "");
        EXPECT_EQ(g->text(zhang, 9), "乙单位");
        EXPECT_EQ(f->findChild<QLineEdit*>("txtMeet")->text(), "第一次全体会议");
        EXPECT_EQ(f->findChild<QLineEdit*>("txtSessions")->text(), "签到结果");
        EXPECT_EQ(f->findChild<QLabel*>("labMan")->text(), "5");
        // labDate shows the count of signed-in delegates: two of the three have a sign-in time.
        // labMan shows the hy_manproper of 5 set by the fixture.
        EXPECT_EQ(f->findChild<QLabel*>("labDate")->text(), "2");
        // the head line stands whole above the table
        for (const char* name : {"labTitle", "labMan", "labDateTitle", "labDate"}) {
            const QLabel* l = f->findChild<QLabel*>(QLatin1String(name));
            EXPECT_GE(l->height(), l->sizeHint().height()) << name;
            EXPECT_LT(l->geometry().bottom(), g->geometry().top()) << name;
        }
        EXPECT_EQ(gCurFormIdx, FormNo::Operators);
        // Without stored columns every column shows, the mark column 600 twips wide.
        EXPECT_EQ(g->colWidth(18), 600);
        for (int col = 0; col < 18; ++col)
            EXPECT_GT(g->colWidth(col), 0) << col;
        // The form and the connection are dropped so that the next case's openMeeting and
        // instance() start afresh under the new mode.
        delete f;
        CloseADOConn(QStringLiteral("test"));
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

// The progress bar lies inside its window, as it is laid out and after a resize.
TEST_F(SignReport, ProgressBarStaysInsideTheWindow)
{
    openMeeting();
    frmTJSign* f = frmTJSign::instance();
    f->show();
    auto* bar = f->findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(f->rect().contains(bar->geometry())) << bar->geometry().right() << " > " << f->width();
    // Shrinking the window by 40 by 20 pixels must move the bar with it and keep it inside.
    f->setFixedSize(f->width() - 40, f->height() - 20);
    EXPECT_TRUE(f->rect().contains(bar->geometry())) << bar->geometry().right() << " > " << f->width();
}

TEST_F(SignReport, MarksToggleOnlyInTheMarkColumnAndSelectAllSetsEveryRow)
{
    openMeeting();
    frmTJSign* f = frmTJSign::instance();
    ReportGrid* g = f->grid();
    emit g->cellDoubleClicked(1, 18); // grid row 2
    EXPECT_EQ(Column(g, 18), QStringList({"√", "", "√"}));
    // Row 0 is the header and column 5 is not the mark column, so this double-click changes
    // nothing.
    emit g->cellDoubleClicked(0, 5); // outside the mark column
    EXPECT_EQ(Column(g, 18), QStringList({"√", "", "√"}));
    auto* chk = f->findChild<QCheckBox*>("chkSel");
    // The first click clears every row's mark, the header text stays, and the second click marks
    // every row again.
    chk->click();
    EXPECT_EQ(Column(g, 18), QStringList({"", "", ""}));
    EXPECT_EQ(g->text(0, 18), "导出");
    chk->click();
    EXPECT_EQ(Column(g, 18), QStringList({"√", "√", "√"}));
}

TEST_F(SignReport, ChooserStoresTheChoiceAndTheReportAppliesItAtOnceAndOnReopening)
{
    gOperatorLevel = 1;
    openMeeting();
    EXPECT_FALSE(frmTJSign::instance()->findChild<QPushButton*>("cmdMenu_1")->isEnabled());
    // Deleted so that instance() builds the form again under the new operator level.
    delete frmTJSign::instance();

    gOperatorLevel = 2;
    frmTJSign* f = frmTJSign::instance();
    auto* cmd = f->findChild<QPushButton*>("cmdMenu_1");
    ASSERT_TRUE(cmd->isEnabled());
    OnChooser([](frmTJFieldSet* c) {
        auto* list = c->findChild<QListWidget*>("lstField");
        ASSERT_EQ(list->count(), 17);
        EXPECT_EQ(list->item(16)->text(), "简介");
        EXPECT_EQ(c->windowTitle(), "自定义表格 签到结果");
        c->findChild<QCheckBox*>("chkSelField")->click(); // all on
        // Unchecking these items leaves items 0–2 and 7–9 on, which gives the flag string checked
        // below.
        for (int i : {3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16})
            list->item(i)->setCheckState(Qt::Unchecked);
        c->findChild<QPushButton*>("cmdOK")->click();
    });
    cmd->click();
    EXPECT_FALSE(frmTJFieldSet::exists());
    const QString flags = "1,1,1,0,0,0,0,1,1,1,0,0,0,0,0,0,0";
    EXPECT_EQ(Ini("sign"), flags);
    EXPECT_EQ(gSysPar.StatSign, flags);
    // The widths were stored before the chooser opened, so the choice applies at once.
    EXPECT_EQ(Ini("signw").split(',').size(), 19);
    ReportGrid* g = f->grid();
    for (int col = 0; col < 19; ++col)
        EXPECT_EQ(g->colWidth(col) > 0, col <= 2 || (col >= 7 && col <= 9) || col >= 17) << col;

    // A hidden column keeps its stored width; a shown one narrowed to nothing is stored as 800.
    const QString hiddenWidth = Ini("signw").split(',')[4];
    g->setColWidth(1, 0);
    f->close();
    // The posted deferred delete is flushed so the form is really destroyed, which is when the
    // widths are written back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmTJSign::exists());
    const QStringList widths = Ini("signw").split(',');
    EXPECT_EQ(widths[1], "800");
    EXPECT_EQ(widths[4], hiddenWidth);
    EXPECT_EQ(widths[18], "600");

    // Reopened: the stored choice is read back from the settings.
    frmTJSign* again = frmTJSign::instance();
    EXPECT_EQ(again->grid()->colWidth(4), 0);
    EXPECT_EQ(again->grid()->colWidth(1), 800);
    EXPECT_GT(again->grid()->colWidth(2), 0);
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(SignReport, ChooserPreselectsFromStoredFlagsAndEscStoresLikeOk)
{
    struct Case {
        QString stored;
        QString written;
    };
    const QString zeros15 = ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // "2" and "1.0" are read as checked, "0" and "x" as unchecked, and missing fields as 0. An
    // empty string gives all zeros, and a list of 19 fields is cut to 17.
    const Case cases[] = {
        {"2,1.0,0,x", "1,1" + zeros15},
        {"", "0,0" + zeros15},
        {"1,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", "1,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        gSysPar.StatSign = c.stored;
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(frmTJFieldSet::exists());
            QTest::keyClick(frmTJFieldSet::instance(), Qt::Key_Escape);
        });
        frmTJFieldSet::ShowForm(0);
        EXPECT_FALSE(frmTJFieldSet::exists());
        EXPECT_EQ(gSysPar.StatSign, c.written);
        EXPECT_EQ(Ini("sign"), c.written);
    }
    // Cancel writes nothing.
    QTimer::singleShot(0, [] {
        auto* c = frmTJFieldSet::instance();
        c->findChild<QCheckBox*>("chkSelField")->click();
        c->findChild<QPushButton*>("cmdCancel")->click();
    });
    frmTJFieldSet::ShowForm(0);
    EXPECT_EQ(Ini("sign"), cases[2].written);
}

TEST_F(SignReport, DelegationAndSignInTimeReadWholeOnOneLine)
{
    // 3 is the number of rows changed, one for each delegate.
    ASSERT_EQ(exec("Update T_RY Set ry_group=?", {QStringLiteral("新疆维吾尔自治区代表团")}), 3);
    // Stored widths far too narrow for either, as an older run left them.
    gSysPar.StatSign = QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    gSysPar.StatSignW =
        QStringLiteral("400,800,800,800,600,800,800,800,800,800,800,800,800,800,800,800,800,900,600");
    openMeeting();
    frmTJSign* f = frmTJSign::instance();
    ReportGrid* g = f->grid();
    const QFontMetrics fm = g->fontMetrics();
    // The stored widths are narrower than the text, yet the group column and the sign-in time
    // column are widened to fit it on one line.
    EXPECT_GE(g->columnWidth(4), fm.horizontalAdvance(QStringLiteral("新疆维吾尔自治区代表团")));
    EXPECT_GE(g->columnWidth(17), fm.horizontalAdvance(QStringLiteral("2026-03-01  08:01:00")));
    // A column the operator hid stays hidden.
    gSysPar.StatSign = QStringLiteral("1,1,1,1,0,1,1,1,1,1,1,1,1,1,1,1,1");
    // RefreshTJ applies the new flags, so the hidden group column stays hidden even though its
    // text would need widening.
    f->RefreshTJ();
    EXPECT_TRUE(g->isColumnHidden(4));
    EXPECT_FALSE(g->isColumnHidden(17));
    // Pictures are saved only when VT_SHOTS_DIR names a folder; otherwise the test ends after its
    // checks.
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (!dir.isEmpty()) {
        gSysPar.StatSign = QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
        f->RefreshTJ();
        f->show();
        QTest::qWait(300);
        f->grab().save(dir + QStringLiteral("/41-sign-report.png"));
        // and the sign-in time at the right end of the table
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QTest::qWait(300);
        f->grab().save(dir + QStringLiteral("/41-sign-report-right.png"));
    }
}

} // namespace

// A picture for looking at by eye; run on purpose only, like the vote report's.
TEST_F(SignReport, DISABLED_Shots)
{
    // gtest skips this test unless disabled tests are asked for with
    // --gtest_also_run_disabled_tests.
    openMeeting();
    frmTJSign::instance()->show();
    EXPECT_TRUE(test::SaveScreenShot(QStringLiteral("screen_report_sign.png")));
}
