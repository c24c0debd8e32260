// Pictures of the operator console during a vote and of the status monitor,
// taken only when VT_SHOTS_DIR names a folder (run under an X server of two
// monitors' width, 2560 x 1024); skipped otherwise. The strip's test checks
// its texts always, and takes its pictures on the same terms.
#include "ConsoleFixture.h"

#include "controls/utlSeatMap.h"
#include "core/widgets/WidgetMsgBox.h"
#include "core/widgets/utlNumText.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace vt::test
{
namespace
{

class ConsoleShotsTest : public ConsoleFixture
{
protected:
    static void Grab(const QString& dir, const QString& name)
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        // one picture per monitor of the placement (the X screen holds both side by side):
        // name-1.png the operator's, name-2.png the display monitor
        const MonitorSet m = CurrentMonitors();
        QScreen* s = QGuiApplication::primaryScreen();
        int n = 0;
        for (const std::optional<QRect>& g : {std::optional<QRect>(m.primary), m.second})
            if (g)
                s->grabWindow(0, g->x(), g->y(), g->width(), g->height())
                    .save(dir + QLatin1Char('/') + name + QStringLiteral("-%1.png").arg(++n));
    }

    // Each box is shown as the operator sees it, photographed as name<k> and closed.
    static MsgBoxHandler ShootingBoxes(const QString& dir, const QString& name, int& shown, MsgBoxHandler real)
    {
        return [dir, name, &shown, real](const MsgBoxRequest& r) {
            const QString shot = name + QString::number(++shown);
            QTimer::singleShot(400, [dir, shot] {
                // Without a window manager nothing is active: the box is placed
                // over the monitor, its parent on an operator's desktop.
                if (QWidget* box = QApplication::activeModalWidget()) {
                    box->move(QRect(0, 0, 1280, 1024).center() - box->rect().center());
                    Grab(dir, shot);
                    box->close();
                }
            });
            return real(r);
        };
    }
};

TEST_F(ConsoleShotsTest, ConsoleDuringAVoteAndTheStatusMonitor)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    frmControl* c = VoteRunning(24, 20, {QStringLiteral("关于年度工作报告的决议"), QStringLiteral("关于财务预算的决议")});
    ASSERT_TRUE(c && gbKeyScanning);
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 12; ++k)
        Press(k, QString::number(1 + k % 3));
    Second(f);
    c->raise();
    Grab(dir, QStringLiteral("20-console-vote"));

    onModal = [dir](QWidget* d) {
        d->show();
        d->raise();
        Grab(dir, QStringLiteral("20-status-monitor"));
    };
    gScanWatchForFlowScan.ShowWatchScan(2, true, QStringLiteral("赞成|反对|弃权"));
    frmScanWatch::Unload();
    f->cmdScan_Click(0);
}

// The hall screen right after an election stops, the result not yet shown.
TEST_F(ConsoleShotsTest, HallScreenAfterAnElection)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    Hall(24);
    gtMeetInfo.hy_resultshow = 0;
    Item(QStringLiteral("选举本届理事会理事"), 34, Par({"", "0", "4", "2", "1", "0", "0"}), 0, 0, 1, 0,
         Par({"2", "张明//李华//王芳//赵强", "1//1//1//1", "1", "0"}));
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 18; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,%1=1,%2=1").arg(1 + k % 4).arg(1 + (k + 1) % 4));
    Second(f);
    f->cmdScan_Click(0);
    c->raise();
    Grab(dir, QStringLiteral("22-hall-after-election"));
}

// The console on the item after a voted one, whose parameters cannot be read.
TEST_F(ConsoleShotsTest, ConsoleOnAnItemWhoseParametersCannotBeRead)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    frmControl* c = VoteRunning(24, 20, {QStringLiteral("关于年度工作报告的决议")});
    ASSERT_TRUE(c && gbKeyScanning);
    Item(QStringLiteral("关于财务预算的决议"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"));
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 12; ++k)
        Press(k, QString::number(1 + k % 3));
    Second(f);
    f->cmdScan_Click(0);
    gControlForAgenda.LoadYA(2, true);
    c->raise();
    Grab(dir, QStringLiteral("23-console-unreadable-item"));
}

// Card sign-in with another program holding the meeting file: the status
// monitor's 补签 of seat 10 is refused. Pictures of the two boxes as the
// operator sees them, then of the monitor, the console and the hall after them.
TEST_F(ConsoleShotsTest, MonitorAfterACardCorrectionTheFileRefused)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    frmControl* c = CardSignInRunning(12);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 8; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
    Second(f);
    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    // The real boxes, each pictured over the monitor and then closed.
    InstallWidgetMsgBox();
    const MsgBoxHandler real = SetMsgBoxHandler({});
    int shown = 0;
    SetMsgBoxHandler(ShootingBoxes(dir, QStringLiteral("24-refused-correction-box"), shown, real));
    onModal = [&](QWidget* d) {
        d->show();
        d->raise();
        auto* w = static_cast<frmScanWatch*>(d);
        w->chkSetValue()->setChecked(true);
        w->chkSetValue_Click();
        w->untSeatNo()->setValue(10);
        w->cboItem()->setCurrentIndex(1);
        w->untValue()->setValue(10);
        w->cmdSetValue_Click();
        InstallBoxRecorder();
        Second(f);
        Grab(dir, QStringLiteral("24-refused-correction-monitor"));
    };
    gScanWatchForFlowScan.ShowWatchScan(1, true, QStringLiteral("签到"));
    frmScanWatch::Unload();
    c->raise();
    Grab(dir, QStringLiteral("24-refused-correction-console"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("8/12"));
    // The stop refused as well: its box offers to try again (closed: given up).
    shown = 0;
    SetMsgBoxHandler(ShootingBoxes(dir, QStringLiteral("24-refused-stop-box"), shown, real));
    f->cmdScan_Click(0);
    InstallBoxRecorder();
    EXPECT_EQ(shown, 2);
    lock.reset();
}

// A sign-in on two screens during which another agenda item was tried from
// the operator console's list, the live console and the agenda list left open:
// the hall keeps counting the sign-in.
TEST_F(ConsoleShotsTest, HallDuringASignInAfterAnotherItemWasTried)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    Hall(24);
    Item(QStringLiteral("关于年度工作报告的决议"), 0, VoteParText());
    Item(QStringLiteral("关于财务预算的决议"), 0, VoteParText());
    LoadVoteMan();
    frmControl* c = Open(2);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    frmFlowItem* list = frmFlowItem::ShowForm();
    c->optNetState_Click(nsSign);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 6; ++k)
        Press(k, QStringLiteral("1"));
    c->lvYA_Click(2);
    f->PreviewFlow(2, false);
    if (gFlowScanDisplay.cmdMenu_Click)
        gFlowScanDisplay.cmdMenu_Click(1);
    list->lvRecord()->topLevelItem(1)->setSelected(true);
    list->ChooseFlowItem();
    for (int k = 7; k <= 17; ++k)
        Press(k, QStringLiteral("1"));
    Second(f);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("17/24"));
    frmFlowItem::Unload();
    c->raise();
    Grab(dir, QStringLiteral("25-signin-after-another-item-tried"));
    f->cmdScan_Click(0);
}

TEST_F(ConsoleShotsTest, StatusMonitorOfAHallOf3000Seats)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VT_SHOTS_DIR not set";
    // 50 rows of 60 seats with three-character names, every seat state of a sign-in.
    constexpr int kRows = 50, kCols = 60;
    gSysPar.seatshowtxt = 2;
    gSysPar.keyshowstate = 1;
    BigHall(kRows, kCols);
    for (int k = 1; k <= giKeyCount; ++k)
        gtKey[size_t(k)].bytState = k % 3 == 0 ? ksNone : (k % 7 == 0 ? ksPressedUnsigned : ksSigned);
    onModal = [dir](QWidget* d) {
        d->show();
        d->raise();
        Grab(dir, QStringLiteral("21-status-monitor-3000"));
        // a corner of the map at three times its size, to read the seats
        if (auto* map = d->findChild<utlSeatMap*>(QStringLiteral("utlSeatMap")))
            map->Surface().copy(0, 0, 300, 180).scaled(900, 540).save(dir + QStringLiteral("/21-status-monitor-3000-zoom.png"));
    };
    gScanWatchForFlowScan.ShowWatchScan(1, true, QStringLiteral("签到"));
}

// The sign-in texts of the console's strip that do not show whole: a line
// wider or a text higher than its label, or a label reaching out of the strip.
std::string CutSignTexts(frmFlowScan* f)
{
    QStringList cut;
    auto* sign = f->findChild<QWidget*>(QStringLiteral("picSign"));
    if (!sign || !sign->isVisibleTo(f))
        return {};
    const QRect strip = f->picControl()->rect();
    if (!strip.contains(QRect(sign->mapTo(f->picControl(), QPoint()), sign->size())))
        cut << QStringLiteral("picSign out of the strip");
    for (QLabel* l : sign->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(f) || l->text().isEmpty())
            continue;
        const QString at = QStringLiteral("%1 %2x%3 at %4:").arg(l->objectName()).arg(l->width()).arg(l->height()).arg(l->x());
        if (!sign->rect().contains(l->geometry()))
            cut << at + QStringLiteral(" out of its panel");
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
        const QStringList lines = l->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            if (fm.horizontalAdvance(line) > room.width())
                cut << QStringLiteral("%1 \"%2\" %3 wide").arg(at, line).arg(fm.horizontalAdvance(line));
        if (fm.lineSpacing() * int(lines.size()) > room.height())
            cut << QStringLiteral("%1 %2 lines %3 high").arg(at).arg(lines.size()).arg(fm.lineSpacing() * lines.size());
    }
    return cut.join(QLatin1Char('\n')).toStdString();
}

// The console's strip on an operator monitor of 1024 x 768 in each display
// mode, during a sign-in and before and after 全部销报: every line of the
// sign-in texts shows whole inside the strip. Pictures with VT_SHOTS_DIR.
TEST_F(ConsoleShotsTest, StripAfterSigningEverybodyOut)
{
    const QString dir = qEnvironmentVariable("VT_SHOTS_DIR");
    const auto shot = [&](frmControl* c, const QString& name) {
        if (dir.isEmpty())
            return;
        c->raise();
        Grab(dir, name);
    };
    SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1024, 768), QRect(1024, 0, 1024, 768)}; });
    // The verdicts under the rate as the program ships them.
    gSysPar.titlepass = QStringLiteral("到会人数符合规定");
    gSysPar.titlenopass = QStringLiteral("到会人数不符合规定");
    frmControl* c = VoteRunning(12, 8, {QStringLiteral("关于年度工作报告的决议")});
    ASSERT_TRUE(c && gbKeyScanning);
    // 8 of 12 is short of the meeting's 80 %: the longer verdict.
    gtMeetInfo.hy_ratetype = 0;
    gtMeetInfo.hy_passrate = 80;
    frmFlowScan* f = frmFlowScan::instance();
    shot(c, QStringLiteral("24-strip-vote-running"));
    f->cmdScan_Click(0);
    const struct {
        int mode;
        const char* name;
    } modes[] = {{nsSign, "sign"}, {nsVote, "vote"}, {nsBackground, "background"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        const QString name = QString::fromLatin1(m.name);
        c->optNetState_Click(m.mode);
        EXPECT_EQ(CutSignTexts(f), "") << "before";
        shot(c, QStringLiteral("24-strip-%1-before").arg(name));
        Boxes().answers = {vbYes};
        c->menuAllSignOut_Click();
        EXPECT_EQ(CutSignTexts(f), "") << "after";
        shot(c, QStringLiteral("24-strip-%1-after").arg(name));
        if (!dir.isEmpty())
            c->grab().save(dir + QStringLiteral("/24-strip-%1-console.png").arg(name));
    }
    // A sign-in running after it, its verdict shown from the start.
    c->optNetState_Click(nsSign);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    for (int k = 1; k <= 3; ++k)
        Press(k, QStringLiteral("1"));
    Second(f);
    ASSERT_FALSE(f->findChild<QLabel*>(QStringLiteral("labSignRate"))->property("tag").toString().isEmpty());
    EXPECT_EQ(CutSignTexts(f), "") << "signing in";
    shot(c, QStringLiteral("24-strip-signing-in"));
    f->cmdScan_Click(0);
}

} // namespace
} // namespace vt::test
