// The display side driven by the live console on a real meeting: what the
// vote screens receive in single- and dual-screen mode, the result view and
// its pages, the keys while a scan runs, and a whole meeting on one screen.
#include "LiveFixture.h"

#include "controls/SignSurface.h"
#include "controls/VoteSurface.h"
#include "controls/utlChart.h"
#include "core/mdlMain.h"
#include "live/DisplayInstall.h"
#include "live/frmVote.h"
#include "shell/ProjectionLinks.h"

namespace vt::test {

namespace {

class DisplayFlow : public LiveFixture {
protected:
    void SetUp() override
    {
        LiveFixture::SetUp();
        InstallDisplayScreens();
    }
    // The device host takes the chairman-screen requests when it loads; the
    // test takes them over afterwards.
    void RecordChairman()
    {
        gRunSendChairmanScreen = [this](int screen, bool result) {
            chairman << QStringLiteral("%1/%2").arg(screen).arg(result);
        };
    }
    void TearDown() override
    {
        gRunSendChairmanScreen = {};
        frmVote::Unload();
        frmVoteResult::Unload();
        frmSign::Unload();
        LiveFixture::TearDown();
    }
    // Starts the current item, lets keypads 1..n press and stops it.
    void Vote(frmFlowScan* f, int n, const std::function<QString(int)>& key)
    {
        f->cmdScan_Click(1);
        Deliver();
        ASSERT_TRUE(gbKeyScanning);
        for (int k = 1; k <= n; ++k)
            sim.pressKey(k, key(k));
        Deliver();
        Second(f);
        f->cmdScan_Click(0);
        Deliver();
    }
    QString Tag(int box) const { return frmVote::instance()->vote()->BoxPic(box)->tag(); }
    QStringList chairman;
};

QString ThreeKeys(int k)
{
    return k % 7 == 0 ? QStringLiteral("3") : (k % 5 == 0 ? QStringLiteral("2") : QStringLiteral("1"));
}

} // namespace

TEST_F(DisplayFlow, SingleScreenFeedsOnlyTheVoteScreen)
{
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    gtMeetInfo.hy_resultshow = 1;
    frmFlowScan* f = Console(false);
    RecordChairman();
    ASSERT_TRUE(frmVote::exists());
    EXPECT_EQ(Tag(5), QStringLiteral("议案一"));
    Vote(f, 10, ThreeKeys);
    EXPECT_TRUE(frmVote::instance()->vote()->ResultView());
    EXPECT_FALSE(frmVoteResult::exists());
    EXPECT_TRUE(chairman.isEmpty());
}

TEST_F(DisplayFlow, SingleScreenResultPageEndsAboveTheStrip)
{
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    gtMeetInfo.hy_resultshow = 1;
    frmFlowScan* f = Console(false);
    Vote(f, 10, ThreeKeys);
    ASSERT_TRUE(frmVote::instance()->vote()->ResultView());
    QWidget* strip = f->picControl();
    QWidget* screen = frmVote::instance();
    auto bottomOfScreen = [&] { return screen->mapTo(f, QPoint(0, screen->height())).y(); };
    ASSERT_EQ(strip->y() + strip->height(), f->height());
    // the result page's last line (the attendance) lies above the strip, not behind it
    EXPECT_EQ(bottomOfScreen(), strip->y());
    EXPECT_EQ(screen->width(), f->width());
    // and stays there when the preview is hidden and shown again
    auto* toggle = f->findChild<QPushButton*>(QStringLiteral("ImgWindow_1"));
    ASSERT_TRUE(toggle);
    toggle->click();
    toggle->click();
    ASSERT_TRUE(f->previewShown());
    EXPECT_EQ(bottomOfScreen(), strip->y());
}

// On one screen the console's preview is the vote screen: walking from an item
// whose result is shown to one whose parameters cannot be read leaves that
// result and shows the item itself, its state saying why it cannot be started.
TEST_F(DisplayFlow, SingleScreenShowsAnUnreadableItemAsItselfWithNoResultBefore)
{
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案二"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"), 1);
    gtMeetInfo.hy_resultshow = 1;
    frmFlowScan* f = Console(false);
    Vote(f, 10, ThreeKeys);
    ASSERT_TRUE(frmVote::instance()->vote()->ResultView());
    ASSERT_TRUE(f->chkResult()->isChecked());
    Boxes().clear();
    f->PreviewFlow(2, false);
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("2/2"));
    EXPECT_FALSE(frmVote::instance()->vote()->ResultView());
    EXPECT_FALSE(f->chkResult()->isChecked());
    EXPECT_FALSE(f->chkResult()->isEnabled());
    EXPECT_FALSE(f->resultView());
    EXPECT_EQ(Tag(5), QStringLiteral("议案二"));
    EXPECT_EQ(Tag(0), QStringLiteral("参数无法读取"));
    EXPECT_TRUE(Tag(4).endsWith(QStringLiteral(":0")))
        << Tag(4).toStdString() << ": no presses of the item before";
    // Back on the first item, its own state and result view come back as they were.
    f->PreviewFlow(1, false);
    EXPECT_EQ(Tag(5), QStringLiteral("议案一"));
    EXPECT_EQ(Tag(0), QStringLiteral("表决结束"));
    EXPECT_TRUE(f->chkResult()->isEnabled());
}

// On two screens an item whose parameters cannot be read is told on the
// console only: the hall and the result picture keep what they showed, the
// result of the item before included, until a readable item is made current.
TEST_F(DisplayFlow, DualScreenLeavesTheHallAsItWasForAnUnreadableItem)
{
    gSysPar.control = 1;
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案二"), 0, QStringLiteral("0|1|0|0|50|0|0|0|"), 1);
    Item(QStringLiteral("议案三"), 0, VoteParText(), 1);
    gtMeetInfo.hy_resultshow = 1;
    frmFlowScan* f = Console(false);
    Vote(f, 10, ThreeKeys);
    VoteSurface* hall = frmVote::instance()->vote();
    VoteSurface* picture = frmVoteResult::instance()->vote();
    ASSERT_TRUE(hall->ResultView());
    auto shown = [&] {
        QStringList out;
        for (VoteSurface* v : {hall, picture}) {
            out << QString::number(v->ResultView());
            for (int box : {0, 4, 5})
                out << v->BoxPic(box)->tag();
        }
        return out;
    };
    const QStringList before = shown();
    ASSERT_EQ(before.value(3), QStringLiteral("议案一"));

    f->PreviewFlow(2, false);
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("2/3"));
    EXPECT_FALSE(f->chkResult()->isChecked());
    EXPECT_FALSE(f->chkResult()->isEnabled());
    EXPECT_EQ(shown(), before);
    // A stop pressed on it starts nothing and sends nothing to the hall either.
    f->cmdScan_Click(0);
    EXPECT_EQ(shown(), before);

    f->PreviewFlow(3, false);
    EXPECT_EQ(Tag(5), QStringLiteral("议案三"));
    EXPECT_FALSE(hall->ResultView());
}

TEST_F(DisplayFlow, DualScreenCopiesTemplatePrepareAndStyleAndAsksForPictures)
{
    gSysPar.control = 1;
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    gtMeetInfo.hy_resultshow = 0;
    frmFlowScan* f = Console(false);
    ASSERT_TRUE(frmVoteResult::exists());
    VoteSurface* pic = frmVoteResult::instance()->vote();
    EXPECT_EQ(pic->BoxPic(5)->tag(), QStringLiteral("议案一"));
    EXPECT_FALSE(frmVoteResult::instance()->isVisible());
    RecordChairman();
    Vote(f, 10, ThreeKeys);
    EXPECT_FALSE(pic->ResultView()); // the stop itself sends no result page
    // one second after the stop the first page goes to the result picture alone
    f->tmrDelaySend_Timer();
    EXPECT_TRUE(pic->ResultView());
    EXPECT_FALSE(frmVote::instance()->vote()->ResultView());
    EXPECT_TRUE(chairman.contains(QStringLiteral("3/1")));
    // the result view on the display asks for a live picture after the page
    chairman.clear();
    f->chkResult()->click();
    EXPECT_TRUE(frmVote::instance()->vote()->ResultView());
    EXPECT_TRUE(chairman.contains(QStringLiteral("3/0")));
}

// Right after a stop the hall screen shows the item's end text, for every kind
// of item, and the console opened again on the item shows the same.
TEST_F(DisplayFlow, TheHallScreenShowsTheEndOfEveryKindAsTheConsoleDoes)
{
    struct Case {
        const char* name;
        int16_t style;
        QString par, flash;
        const char* key;
        QString endText;
    };
    const Case cases[] = {
        {"vote", 0, VoteParText(), QString(), "1,1", QStringLiteral("表决结束")},
        {"evaluation", 1, Par({"1", "0", "0"}), QString(), "1,1", gShowPar.EvalKindName + QStringLiteral("结束")},
        {"election", 34, Par({"", "0", "3", "2", "1", "0", "0"}), Par({"2", "甲//乙//丙", "1//1//1", "1", "0"}),
         "1,1=1,2=1", QStringLiteral("选举结束")},
        {"batch vote", 30, Par({"一//二", "0", "0", "0", "50", "0", "0", "0", "0"}),
         Par({"0", "1//1", "一//二", "1//1", "0", "0"}), "1,1=1,2=2", QStringLiteral("表决结束")},
    };
    gSysPar.control = 1;
    gtMeetInfo.hy_resultshow = 0;
    Hall(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAdoConn->execute("Delete From T_YA");
        items_ = 0;
        Item(QString::fromUtf8(c.name), c.style, c.par, 0, 0, 0, 0, c.flash);
        gCurFlowIdx = 1;
        frmFlowScan* f = Console(false);
        f->cmdScan_Click(1);
        ASSERT_TRUE(gbKeyScanning);
        f->ShowPress(QStringLiteral("1"), QString::fromLatin1(c.key));
        Second(f);
        f->cmdScan_Click(0);
        Deliver();
        ASSERT_FALSE(frmVote::instance()->vote()->ResultView());
        EXPECT_EQ(Tag(0), c.endText);
        EXPECT_EQ(gVoteResult.iPressed, 1);
        delete f;
        Deliver();
        Console(false);
        EXPECT_EQ(Tag(0), c.endText);
        delete frmFlowScan::instance();
        Deliver();
    }
}

TEST_F(DisplayFlow, ResultPagesAndItemWalkingByF11F12)
{
    Hall(20);
    gtMeetInfo.hy_resultshow = 1;
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案二"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案三"), 0, VoteParText(), 1);
    gSysPar.resultpageline = 10; // one page per vote
    frmFlowScan* f = Console(false);
    QLabel* title = f->findChild<QLabel*>(QStringLiteral("labPageTitle"));
    Vote(f, 10, ThreeKeys);
    ASSERT_TRUE(f->chkResult()->isChecked());
    EXPECT_FALSE(f->resultView()); // one page: F11 and F12 still walk the agenda
    EXPECT_EQ(f->cmdMenu(1)->text(), QStringLiteral("下一条&F12"));
    EXPECT_EQ(title->text(), QStringLiteral("议案"));
    EXPECT_FALSE(f->cmdScan(1)->isEnabled());
    f->KeyDown(Qt::Key_F12, 0);
    EXPECT_EQ(gCurFlowIdx, 2);
    EXPECT_FALSE(f->chkResult()->isChecked()); // a new item closes the result view
    EXPECT_FALSE(frmVote::instance()->vote()->ResultView());
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("2/3"));

    // one option per page: F12 pages through the result and stops at its end
    gSysPar.resultpageline = 1;
    f->PreviewFlow(2, false);
    Vote(f, 10, ThreeKeys);
    ASSERT_TRUE(f->resultView());
    EXPECT_EQ(f->cmdMenu(1)->text(), QStringLiteral("下一页&F12"));
    EXPECT_EQ(title->text(), QStringLiteral("结果"));
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("1/%1").arg(giPageCount));
    const int pages = giPageCount;
    ASSERT_GT(pages, 1);
    for (int p = 2; p <= pages; ++p)
        f->KeyDown(Qt::Key_F12, 0);
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("%1/%1").arg(pages));
    const QString last = Tag(9) + Tag(5);
    f->KeyDown(Qt::Key_F12, 0);
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("%1/%1").arg(pages));
    EXPECT_EQ(gCurFlowIdx, 2);
    EXPECT_EQ(Tag(9) + Tag(5), last);
    f->KeyDown(Qt::Key_F11, 0);
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("%1/%2").arg(pages - 1).arg(pages));
    // leaving the result view: code 4 and the item captions
    f->KeyDown(Qt::Key_R, 0);
    EXPECT_FALSE(f->chkResult()->isChecked());
    EXPECT_FALSE(frmVote::instance()->vote()->ResultView());
    EXPECT_EQ(f->cmdMenu(0)->text(), QStringLiteral("上一条&F11"));
    EXPECT_EQ(f->txtVotes()->text(), QStringLiteral("2/3"));
    EXPECT_TRUE(f->cmdScan(1)->isEnabled());
}

// The item shown next is the new one with its own counts, whichever way the
// operator gets to it: none of the last item's live counts stays on the
// console's counters or on the vote screen until it starts.
TEST_F(DisplayFlow, ANewItemShowsItsOwnCountsBeforeItStarts)
{
    constexpr int kHall = 300;
    Hall(kHall);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案二"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案三"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(false);
    QLabel* revKey = f->findChild<QLabel*>(QStringLiteral("labRevKey"));
    ASSERT_NE(revKey, nullptr);
    auto expectFresh = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(gVoteResult.iPressed, 0);
        EXPECT_EQ(gVoteResult.iNoPress, gVoteResult.iPresent);
        EXPECT_EQ(revKey->text(), QStringLiteral("0/%1").arg(gtMeetInfo.iPresentCount));
        EXPECT_TRUE(Tag(4).endsWith(QStringLiteral(":0"))) << Tag(4).toStdString();
        EXPECT_TRUE(Tag(3).endsWith(QStringLiteral(":%1").arg(gVoteResult.iPresent))) << Tag(3).toStdString();
    };
    // 27 of the hall press item 1; the operator stops it and walks on.
    Vote(f, 27, ThreeKeys);
    ASSERT_EQ(gVoteResult.iPressed, 27);
    f->KeyDown(Qt::Key_F12, 0);
    ASSERT_EQ(gCurFlowIdx, 2);
    expectFresh("F12 after a stop");
    // Item 2 runs; while 27 have pressed the operator stops and picks item 3
    // from the agenda list.
    f->cmdScan_Click(1);
    Deliver();
    for (int k = 1; k <= 27; ++k)
        sim.pressKey(k, QStringLiteral("1"));
    Deliver();
    Second(f);
    ASSERT_EQ(gVoteResult.iPressed, 27);
    f->cmdScan_Click(0);
    Deliver();
    f->PreviewFlow(3, false);
    expectFresh("picked from the list");
    // Back to a voted item shows its stored counts.
    f->PreviewFlow(1, false);
    EXPECT_EQ(gVoteResult.iPressed, 27);
    EXPECT_EQ(revKey->text(), QStringLiteral("27/%1").arg(gtMeetInfo.iPresentCount));
    f->PreviewFlow(3, false);
    expectFresh("back to a new one");
}

TEST_F(DisplayFlow, AgendaKeysAreInertWhileScanning)
{
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    Item(QStringLiteral("议案二"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(false);
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    // pressed on the vote screen, as on the console
    for (int k : {Qt::Key_F12, Qt::Key_F11, Qt::Key_F9, Qt::Key_R})
        QTest::keyClick(frmVote::instance(), Qt::Key(k));
    EXPECT_EQ(gCurFlowIdx, 1);
    EXPECT_FALSE(f->chkResult()->isChecked());
    EXPECT_FALSE(frmFlowItem::exists());
    QTest::keyClick(frmVote::instance(), Qt::Key_E);
    EXPECT_FALSE(gbKeyScanning);
    QTest::keyClick(frmVote::instance(), Qt::Key_F12);
    EXPECT_EQ(gCurFlowIdx, 2);
    QTest::keyClick(frmVote::instance(), Qt::Key_F9);
    EXPECT_TRUE(frmFlowItem::exists());
}

TEST_F(DisplayFlow, ProjectionHidesTheConsoleWhileTheScanRuns)
{
    Hall(20);
    Item(QStringLiteral("议案一"), 0, VoteParText(), 1);
    frmFlowScan* f = Console(false);
    f->show();
    QWidget player;
    gProjectionScreens.player = [&]() -> QWidget* { return &player; };
    f->cmdScan_Click(1);
    ASSERT_TRUE(gbKeyScanning);
    f->KeyDown(Qt::Key_P, 0);
    EXPECT_TRUE(player.isVisible());
    EXPECT_TRUE(f->isHidden());
    EXPECT_EQ(gPrevFormIdx, FormNo::FlowScan);
    EXPECT_TRUE(gbKeyScanning);
    sim.pressKey(3, QStringLiteral("1"));
    Deliver();
    Second(f);
    EXPECT_EQ(gVoteResult.iPressed, 1);
    gFlowScanForProjection.ShowFrmTop(true); // the player closing
    EXPECT_TRUE(f->isVisible());
    gProjectionScreens.player = {};
}

TEST_F(DisplayFlow, AMeetingEndToEndOnOneScreen)
{
    constexpr int kDelegates = 300;
    Hall(kDelegates);
    gtMeetInfo.hy_signvote = 1;
    gtMeetInfo.hy_resultshow = 1;
    gSysPar.resultpageline = 10;
    const int32_t id = Item(QStringLiteral("关于年度预算的议案"), 0, VoteParText(), 1, 0, 1);
    frmFlowScan* f = Console(true);
    ASSERT_TRUE(frmSign::exists());
    f->cmdScan_Click(1);
    Deliver();
    for (int k = 1; k <= kDelegates; ++k)
        ASSERT_TRUE(sim.pressKey(k, QStringLiteral("1"))) << k;
    Deliver();
    Second(f);
    f->cmdScan_Click(0);
    Deliver();
    EXPECT_EQ(gtMeetInfo.iPresentCount, kDelegates);
    EXPECT_EQ(frmSign::instance()->sign()->BoxPic(2)->tag(), QStringLiteral("实到人数:%1").arg(kDelegates));

    f->ShowFlow(1, false);
    int pressed[4] = {};
    Vote(f, kDelegates - 13, [&](int k) {
        const QString key = ThreeKeys(k);
        ++pressed[key.toInt()];
        return key;
    });
    const int total = pressed[1] + pressed[2] + pressed[3];
    ASSERT_EQ(total, kDelegates - 13);
    // stored: the tallies in T_YA, one named row per voter in T_AJ
    const QStringList row = YaRow(id);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_NE(row[0], QStringLiteral("0"));
    SqlStatement aj = gAdoConn->prepare("Select aj_key, Count(*) From T_AJ Where ya_id=? Group By aj_key");
    aj.bindAll({id});
    int rows = 0;
    QMap<QString, int> byKey;
    while (aj.next()) {
        byKey[aj.text(0)] = aj.text(1).toInt();
        rows += aj.text(1).toInt();
    }
    EXPECT_EQ(rows, kDelegates);
    int answered = 0;
    for (auto it = byKey.begin(); it != byKey.end(); ++it)
        if (!IsEmptyKey(it.key()))
            answered += it.value();
    EXPECT_EQ(answered, total);
    // the vote screen shows the same counts and the result
    VoteSurface* v = frmVote::instance()->vote();
    ASSERT_TRUE(v->ResultView());
    utlChart* chart = v->Chart();
    ASSERT_GE(chart->ColumnCount(), 3);
    for (int c = 1; c <= 3; ++c) {
        chart->SetColumn(int16_t(c));
        EXPECT_EQ(chart->Data(), pressed[c]) << c;
    }
    EXPECT_EQ(Tag(12), QStringLiteral("实到:%1").arg(kDelegates));
    EXPECT_FALSE(Tag(10).isEmpty()); // the pass line
    EXPECT_TRUE(row[1].contains(QString::number(pressed[1])));
}

} // namespace vt::test
