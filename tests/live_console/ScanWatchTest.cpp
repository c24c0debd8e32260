// The keypad status monitor: seat colours by scan kind, painted only when
// changed, the no-right marks, the not-answered list, captions, new keypad
// tags, the sign-in corrections and the push after a correction.
#include "ConsoleFixture.h"

#include "controls/SignSurface.h"
#include "controls/utlSeatMap.h"
#include "core/widgets/utlNumText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace vt::test
{
namespace
{

constexpr int32_t kBlack = frmScanWatch::kNotScanned;
constexpr int32_t kBlue = frmScanWatch::kScanned;
constexpr int32_t kGreen = frmScanWatch::kAnswered;
constexpr int32_t kLightGrey = frmScanWatch::kNoSign;

class ScanWatchTest : public ConsoleFixture
{
protected:
    // The monitor filled for a mode; the modal show returns at once.
    frmScanWatch* Watch(int32_t mode, const QString& par = {}, bool scanning = false)
    {
        gScanWatchForFlowScan.ShowWatchScan(mode, scanning, par);
        return frmScanWatch::exists() ? frmScanWatch::instance() : nullptr;
    }
    QStringList ListRows(frmScanWatch* w) const
    {
        QStringList out;
        for (int i = 0; i < w->lvNoVote()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = w->lvNoVote()->topLevelItem(i);
            out << it->text(0) + QLatin1Char('|') + it->text(1) + QLatin1Char('|') + it->text(2);
        }
        return out;
    }
    // Card sign-in in a hall of 3 whose delegate 2 has no seat yet, with the monitor open.
    frmScanWatch* CardSignIn()
    {
        Hall(3);
        gtMeetInfo.hy_icvote = 1;
        EXPECT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=0 Where ry_no='2'"), 1);
        LoadVoteMan();
        GetScanManCount(0);
        return Watch(1, QStringLiteral("签到"));
    }
    static void Correct(frmScanWatch* w, int seat, int action, int ic = 0)
    {
        w->chkSetValue()->setChecked(true);
        w->chkSetValue_Click();
        w->untSeatNo()->setValue(seat);
        w->cboItem()->setCurrentIndex(action);
        if (ic > 0)
            w->untValue()->setValue(ic);
        w->cmdSetValue_Click();
    }
};

TEST_F(ScanWatchTest, SignInColoursAndListFollowTheKeypadStates)
{
    Hall(4);
    GetScanManCount(0);
    ASSERT_EQ(giKeyCount, 4);
    gtKey[2].bytState = ksSigned;
    gtKey[3].bytState = ksPressedUnsigned;
    frmScanWatch* w = Watch(1, QStringLiteral("第一次签到"));
    ASSERT_TRUE(w);
    EXPECT_EQ(modal, QStringList{QStringLiteral("frmScanWatch")});
    EXPECT_TRUE(gbScanWatchOpen);
    EXPECT_EQ(w->labControl()->text(), QStringLiteral("人员签到(第一次签到)"));
    EXPECT_EQ(w->labNoKeyTitle()->text(), QStringLiteral("未签到人数:"));
    EXPECT_EQ(w->slabSign2()->text(), QStringLiteral("已签到"));
    EXPECT_FALSE(w->picNoSign()->isVisibleTo(w));
    const int32_t expected[5] = {0, kBlack, kGreen, kBlue, kBlack};
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(w->seatColor(1, s), expected[s]) << s;
    EXPECT_EQ(ListRows(w), (QStringList{QStringLiteral("1|代表1|未扫描"), QStringLiteral("3|代表3|未按键"),
                                        QStringLiteral("4|代表4|未扫描")}));
    EXPECT_EQ(w->labNoKey()->text(), QStringLiteral("3"));

    // Only a changed seat is painted again.
    const int before = w->paintCount();
    gtKey[4].bytState = ksSigned;
    gScanWatchForFlowScan.DrawSeat();
    EXPECT_EQ(w->paintCount(), before + 1);
    EXPECT_EQ(w->seatColor(1, 4), kGreen);
    EXPECT_EQ(w->labNoKey()->text(), QStringLiteral("2"));
}

TEST_F(ScanWatchTest, RefreshInPlaceKeepsListedRowsAndDropsTheRest)
{
    Hall(4);
    GetScanManCount(0);
    gtKey[3].bytState = ksPressedUnsigned;
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->lvNoVote()->topLevelItemCount(), 4);
    const QTreeWidgetItem* second = w->lvNoVote()->topLevelItem(1);
    // keypad 1 signs in, keypad 2 presses without a valid sign-in
    gtKey[1].bytState = ksSigned;
    gtKey[2].bytState = ksPressedUnsigned;
    w->RefreshNoVote();
    EXPECT_EQ(ListRows(w), (QStringList{QStringLiteral("2|代表2|未按键"), QStringLiteral("3|代表3|未按键"),
                                        QStringLiteral("4|代表4|未扫描")}));
    EXPECT_EQ(w->lvNoVote()->topLevelItem(0), second); // the same row, its status replaced
    EXPECT_EQ(w->labNoKey()->text(), QStringLiteral("3"));
    // everyone signed in: the list empties
    for (int k = 1; k <= 4; ++k)
        gtKey[k].bytState = ksSigned;
    w->RefreshNoVote();
    EXPECT_EQ(w->lvNoVote()->topLevelItemCount(), 0);
    EXPECT_EQ(w->labNoKey()->text(), QStringLiteral("0"));
    // the full refresh afterwards agrees
    gtKey[4].bytState = 0;
    w->cmdNoVote_Click();
    EXPECT_EQ(ListRows(w), QStringList{QStringLiteral("4|代表4|未扫描")});

    // the hidden no-right caption and the spare list exist and stay hidden
    auto* noRight = w->findChild<QLabel*>(QStringLiteral("labNoRight"));
    ASSERT_TRUE(noRight);
    EXPECT_EQ(noRight->text(), QStringLiteral("无权限"));
    EXPECT_FALSE(noRight->isVisibleTo(w));
    auto* testKey = w->findChild<QListWidget*>(QStringLiteral("lstTestKey"));
    ASSERT_TRUE(testKey);
    EXPECT_FALSE(testKey->isVisibleTo(w));
}

TEST_F(ScanWatchTest, AgendaControlPassesTheItemsOptionsToTheSettingPanel)
{
    Hall(3);
    Item(QStringLiteral("议案"), 0, VoteParText());
    Item(QStringLiteral("选举"), 2, Par({"", "0", "2", "1", "1", "0", "0"}), 0, 0, 0, 0,
         Par({"2", "甲//乙//丙", "1//1//1", "0", "0"}));
    LoadVoteMan();
    ASSERT_TRUE(Open(2));
    frmFlowScan* console = frmFlowScan::instance();
    QStringList options;
    for (int i = 0; i <= giVoteItemCount; ++i)
        options << gtVoteItem[size_t(i)].sName;
    ASSERT_GE(options.size(), 2);
    // The S key on a vote: the panel lists the vote's options.
    QTest::keyClick(console, Qt::Key_S);
    ASSERT_TRUE(frmScanWatch::exists());
    frmScanWatch* w = frmScanWatch::instance();
    QStringList listed;
    for (int i = 0; i < w->cboItem()->count(); ++i)
        listed << w->cboItem()->itemText(i);
    EXPECT_EQ(listed, options);
    frmScanWatch::Unload();

    // The monitor button on an election: the votes to cast, then the candidates.
    console->PreviewFlow(2, false);
    ASSERT_EQ(gScanType, 4);
    console->findChild<QAbstractButton*>(QStringLiteral("cmdMenu_3"))->click();
    ASSERT_TRUE(frmScanWatch::exists());
    w = frmScanWatch::instance();
    ASSERT_EQ(w->cboItem()->count(), 2);
    EXPECT_EQ(w->cboItem()->itemText(1), QStringLiteral("第2票"));
    QStringList candidates;
    for (int i = 0; i < w->cboValue()->count(); ++i)
        candidates << w->cboValue()->itemText(i);
    EXPECT_EQ(candidates,
              (QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
}

TEST_F(ScanWatchTest, ItemScanColoursByAnswerAndSignInRule)
{
    Hall(4);
    gtVoteMan[4].iVoteRight = false;
    GetScanManCount(0);
    gtKey[1].bytState = gtKey[2].bytState = gtKey[3].bytState = ksSigned;
    ReDimRecvKey(1);
    gsRecvKey.at(1, 1) = QStringLiteral("1");
    gtKey[1].bPressed = true;
    gsRecvKey.at(2, 1) = QStringLiteral("2");
    struct Case {
        const char* name;
        int16_t signVote;
        int32_t colours[5];
    };
    const Case cases[] = {
        // pressed, answered, no answer; keypad 4 unsigned (light grey only when signed-in voting)
        {"everybody votes", 0, {0, kGreen, kBlue, kBlack, kBlack}},
        {"only signed-in vote", 1, {0, kGreen, kBlue, kBlack, kLightGrey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gtMeetInfo.hy_signvote = c.signVote;
        frmScanWatch* w = Watch(2, QStringLiteral("赞成|反对|弃权"), true);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->labControl()->text(), QStringLiteral("议案表决(正在表决...)"));
        EXPECT_EQ(w->slabSign2()->text(), QStringLiteral("已表决"));
        for (int s = 1; s <= 4; ++s)
            EXPECT_EQ(w->seatColor(1, s), c.colours[s]) << s;
        frmScanWatch::Unload();
    }
}

TEST_F(ScanWatchTest, NoRightMarksStayOnSeatsOutsideTheKeypadTable)
{
    Hall(3);
    gtVoteMan[2].iSignRight = false;
    gtVoteMan[3].iSignRight = false;
    IniKeyTable({QString(), QStringLiteral("1"), QStringLiteral("3")});
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    // Seat 2's keypad is not in the table: its mark stays painted, though no longer
    // remembered, while seat 3 is repainted by its keypad.
    const QRect cell = w->seatMap()->CellRect(1, 2);
    EXPECT_EQ(w->seatMap()->Surface().pixelColor(cell.topLeft() + QPoint(4, 4)), QColor(128, 128, 128));
    EXPECT_EQ(w->seatColor(1, 3), kBlack);
}

TEST_F(ScanWatchTest, SeatlessKeypadIsSkippedAndTheOthersStillColoured)
{
    Hall(3);
    IniKeyTable({QString(), QStringLiteral("1"), QStringLiteral("77"), QStringLiteral("2"), QStringLiteral("3")});
    // positions 1 to 4: "1", "77" (on no seat), "2", "3"
    gtKey[3].bytState = ksSigned;
    gtKey[4].bytState = ksPressedUnsigned;
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->seatColor(1, 1), kBlack);
    EXPECT_EQ(w->seatColor(1, 2), kGreen);
    EXPECT_EQ(w->seatColor(1, 3), kBlue);
    EXPECT_EQ(w->labNoKey()->text(), QStringLiteral("2"));
}

TEST_F(ScanWatchTest, CaptionsByScanKind)
{
    Hall(1);
    GetScanManCount(0);
    struct Case {
        int32_t mode;
        bool scanning;
        QString caption, title;
    };
    const QString e = GetItemKeyName(1);
    const Case cases[] = {
        {2, false, QStringLiteral("议案表决(停止表决)"), QStringLiteral("未表决人数:")},
        {3, true, QStringLiteral("民主") + e + QStringLiteral("(正在") + e + QStringLiteral("...)"),
         QStringLiteral("未") + e + QStringLiteral("人数:")},
        {4, false, QStringLiteral("投票选举(停止选举)"), QStringLiteral("未选举人数:")},
        {31, true, QString(), QStringLiteral("未按键人数:")},
        {33, false, QString(), QStringLiteral("未按键人数:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        frmScanWatch* w = Watch(c.mode, QStringLiteral("2|甲|乙"), c.scanning);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->labControl()->text(), c.caption);
        EXPECT_EQ(w->labNoKeyTitle()->text(), c.title);
        EXPECT_FALSE(w->chkSetValue()->isVisibleTo(w));
        EXPECT_FALSE(w->cmdAutoSign()->isVisibleTo(w));
        if (c.mode == 4) {
            EXPECT_EQ(w->cboItem()->count(), 2);
            EXPECT_EQ(w->cboItem()->itemText(1), QStringLiteral("第2票"));
            EXPECT_EQ(w->cboValue()->count(), 3); // an empty entry, then the candidates
        }
        frmScanWatch::Unload();
    }
    EXPECT_EQ(frmScanWatch::mlWatchMode, 98);
}

TEST_F(ScanWatchTest, SeatTextsBySettingAndNewKeypadTags)
{
    Hall(2);
    GetScanManCount(0);
    struct Case {
        int16_t seatshowtxt;
        QString text;
    };
    const Case cases[] = {{0, QStringLiteral("2")}, {3, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seatshowtxt);
        gSysPar.seatshowtxt = c.seatshowtxt;
        frmScanWatch* w = Watch(1, QStringLiteral("签到"));
        ASSERT_TRUE(w);
        w->seatMap()->setRow(1);
        w->seatMap()->setCol(2);
        EXPECT_EQ(w->seatMap()->SeatText(), c.text);
        frmScanWatch::Unload();
    }
    gSysPar.seatshowtxt = 0;
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    // Keypad replacement reaches the monitor through its link while it is open.
    ASSERT_TRUE(gScanWatchForReplace.SetSeatKeyTag);
    const int before = w->paintCount();
    gScanWatchForReplace.SetSeatKeyTag(1, 5, QStringLiteral("X")); // outside the map
    EXPECT_EQ(w->paintCount(), before);
    gScanWatchForReplace.SetSeatKeyTag(1, 2, QStringLiteral("88"));
    w->seatMap()->setRow(1);
    w->seatMap()->setCol(2);
    EXPECT_EQ(w->seatMap()->SeatRightFootnote(), QStringLiteral("88"));
    EXPECT_GT(w->paintCount(), before);
    frmScanWatch::Unload();
    EXPECT_FALSE(gScanWatchForReplace.SetSeatKeyTag);
    EXPECT_FALSE(gbScanWatchOpen);
}

TEST_F(ScanWatchTest, SeatMapFillsTheWindowAndNamesReadOnEverySeatColour)
{
    BigHall(15, 20);
    gSysPar.keyshowstate = 1; // names in the seats
    gSysPar.seatshowtxt = 2;  // and the keypad numbers
    gSysPar.seattxtfont.ForeColor = 0xFFFFFF;
    gSysPar.seatnotefont.ForeColor = 0xFFFFFF;
    gtKey[1].bytState = ksSigned;          // seat (1, 1) bright green
    gtKey[2].bytState = ksPressedUnsigned; // seat (1, 2) blue
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    utlSeatMap* map = w->seatMap();
    ASSERT_EQ(w->size(), QSize(1280, 1024));
    const QRect grid = map->CellRect(15, 1).united(map->CellRect(1, 20));
    const double share = double(grid.width()) * grid.height() / (w->width() * w->height());
    EXPECT_GE(share, 0.65) << "the seats take " << share * 100 << "% of the window";
    // the map ends above the bottom panel and beside the legend
    const QRect mapRect(map->mapTo(w, QPoint(0, 0)), map->size());
    EXPECT_LE(mapRect.bottom(), w->findChild<QWidget*>(QStringLiteral("picControl"))->y());
    EXPECT_GE(mapRect.left(), w->findChild<QWidget*>(QStringLiteral("picTest1"))->geometry().right());

    // white captions on the bright green seat turn dark; on blue they stay white
    auto inkOf = [&](int col) {
        const QRect cell = map->CellRect(1, col).adjusted(2, 2, -2, -2);
        int light = 0, dark = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor p = map->Surface().pixelColor(x, y);
                light += p.lightness() > 235 ? 1 : 0;
                dark += p.lightness() < 40 ? 1 : 0;
            }
        return std::pair{light, dark};
    };
    ASSERT_EQ(w->seatColor(1, 1), kGreen);
    EXPECT_EQ(inkOf(1).first, 0);
    EXPECT_GT(inkOf(1).second, 20);
    ASSERT_EQ(w->seatColor(1, 2), kBlue);
    EXPECT_GT(inkOf(2).first, 20);
}

TEST_F(ScanWatchTest, FailureWhileFillingUnloadsAndLeavesTheConsoleUsable)
{
    Hall(2);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    frmScanWatch::fillProbe = [] { throw std::runtime_error("fill"); };
    Watch(1, QStringLiteral("签到"));
    EXPECT_FALSE(frmScanWatch::exists());
    EXPECT_FALSE(gbScanWatchOpen);
    EXPECT_TRUE(modal.isEmpty());
    EXPECT_TRUE(c->optNetState(2)->isEnabled());
    EXPECT_TRUE(c->stabContorl()->isEnabled());
    EXPECT_FALSE(Boxes().boxes.empty());
}

TEST_F(ScanWatchTest, CardSignInListsSeatlessDelegatesByCard)
{
    frmScanWatch* w = CardSignIn();
    ASSERT_TRUE(w);
    EXPECT_EQ(ListRows(w), QStringList{QStringLiteral("2|代表2|未签到")});
}

TEST_F(ScanWatchTest, CorrectionsByKeyPress)
{
    Hall(3);
    gtVoteMan[3].iSignRight = false;
    GetScanManCount(0);
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->chkSetValue()->isVisibleTo(w));
    EXPECT_FALSE(w->picSetKey()->isVisibleTo(w));

    // Without the check box nothing happens.
    w->untSeatNo()->setValue(2);
    w->cmdSetValue_Click();
    EXPECT_EQ(gtKey[2].bytState, ksNone);

    Correct(w, 2, 1);
    EXPECT_TRUE(w->picSetKey()->isVisibleTo(w));
    EXPECT_EQ(gtKey[2].bytState, ksSigned);
    EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty());
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_EQ(w->seatColor(1, 2), kGreen);
    EXPECT_TRUE(frmScanWatch::mbSetChanged);

    // Cancelling leaves the keypad as pressed without signing in: blue, listed "未按键".
    Correct(w, 2, 0);
    EXPECT_EQ(gtKey[2].bytState, ksPressedUnsigned);
    EXPECT_TRUE(gtVoteMan[2].ry_signTime.isEmpty());
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(w->seatColor(1, 2), kBlue);
    EXPECT_TRUE(ListRows(w).contains(QStringLiteral("2|代表2|未按键")));

    Boxes().clear();
    Correct(w, 3, 1);
    Correct(w, 9, 1);
    EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("该代表无签到权"), QStringLiteral("请输入有效座位编号")}));
    // Delegate 3 has no sign-in right, so his keypad is not in the scan table at all.
    const int16_t key3 = FindKeyIndex(gtVoteMan[3].KeyTag);
    ASSERT_LT(size_t(std::max<int16_t>(key3, 0)), gtKey.size());
    EXPECT_TRUE(key3 <= 0 || gtKey[size_t(key3)].bytState == ksNone);

    // Seat 0 disables the panel.
    w->untSeatNo()->setValue(0);
    w->untSeatNo_Change();
    EXPECT_FALSE(w->cmdSetValue()->isEnabled());
}

// A correction the file refuses leaves the seat, its keypad and the count as
// the file has them, and marks nothing to push.
TEST_F(ScanWatchTest, CorrectionRefusedByTheFileLeavesTheSeatAsItWas)
{
    Hall(3);
    GetScanManCount(0);
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    Correct(w, 2, 1);
    ASSERT_EQ(gtKey[2].bytState, ksSigned);
    ASSERT_GE(AdoConnExecute(
                  "Create Trigger lockry Before Update On T_RY Begin Select Raise(Abort, 'locked'); End"),
              0);
    frmScanWatch::mbSetChanged = false;
    Boxes().clear();
    Correct(w, 3, 1);
    EXPECT_EQ(gtKey[3].bytState, ksNone);
    EXPECT_TRUE(gtVoteMan[3].ry_signTime.isEmpty());
    EXPECT_NE(w->seatColor(1, 3), kGreen);
    EXPECT_EQ(BoxTexts().value(1), QStringLiteral("座位编号为3,补签未完成，签到数据没有改变。"));
    // The file's reason first, titled as the box after it, never with the place it failed.
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("locked"));
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示"));
    Correct(w, 2, 0);
    EXPECT_EQ(gtKey[2].bytState, ksSigned);
    EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty());
    EXPECT_EQ(w->seatColor(1, 2), kGreen);
    EXPECT_EQ(SignedInRows(), 1);
    EXPECT_FALSE(frmScanWatch::mbSetChanged);

    // 设置全部 either way, written in one transaction: no seat, keypad or count changes.
    for (int a : {1, 0}) {
        SCOPED_TRACE(a);
        w->cboItem()->setCurrentIndex(a);
        Boxes().clear();
        w->cmdAutoSign_Click();
        EXPECT_EQ(BoxTexts().value(1), QStringLiteral("设置全部未完成，签到数据没有改变。"));
        EXPECT_EQ(gtKey[1].bytState, ksNone);
        EXPECT_EQ(gtKey[2].bytState, ksSigned);
        EXPECT_EQ(gtKey[3].bytState, ksNone);
        EXPECT_TRUE(gtVoteMan[1].ry_signTime.isEmpty());
        EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty());
        EXPECT_EQ(SignedInRows(), 1);
        EXPECT_FALSE(frmScanWatch::mbSetChanged);
    }
}

// Card sign-in on the operator console with another program holding the
// meeting file's write lock: 补签 and 销报 of a seat and 设置全部 either way
// change nothing, in memory, on the monitor, the console or the hall, say
// that they were not done, and mark nothing to push. Once the lock has gone,
// the stop of the sign-in writes no sign-in time without its seat.
TEST_F(ScanWatchTest, CardCorrectionsTheFileRefusesChangeNothing)
{
    gSysPar.BackupEnabled = true;
    frmControl* c = CardSignInRunning(3);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    // Delegate 1's card on seat 1, delegate 3's on seat 3; delegate 2 has no seat.
    f->ShowPress(QStringLiteral("1"), QStringLiteral("1,1"));
    f->ShowPress(QStringLiteral("3"), QStringLiteral("1,3"));
    Second(f);
    ASSERT_EQ(gtVoteMan[1].ry_seat, 1);
    ASSERT_EQ(gtVoteMan[2].ry_seat, 0);
    ASSERT_EQ(f->labRevKey()->text(), QStringLiteral("2/3"));
    frmScanWatch* w = Watch(1, QStringLiteral("签到"), true);
    ASSERT_TRUE(w);

    auto memory = [] {
        QStringList out;
        for (int i = 1; i <= giVoteManCount; ++i)
            out << gtVoteMan[size_t(i)].ry_signTime << QString::number(gtVoteMan[size_t(i)].ry_seat)
                << gtVoteMan[size_t(i)].KeyTag;
        for (size_t k = 1; k < gtKey.size(); ++k)
            out << QString::number(gtKey[k].bytState);
        return out << QString::number(gtMeetInfo.iPresentCount);
    };
    auto screens = [&] {
        QStringList out;
        for (int s = 1; s <= 3; ++s)
            out << QString::number(w->seatColor(1, s));
        return out << ListRows(w) << f->labRevKey()->text() << Cell(c->mshSign(), 1, 1)
                   << frmSign::instance()->sign()->BoxPic(2)->tag();
    };
    const QStringList file = StoredSignTimes();
    const QStringList before = memory(), shown = screens();

    std::unique_ptr<SqliteDb> lock = HoldWriteLock();
    const struct {
        const char* name;
        std::function<void()> act;
        QString said;
    } cases[] = {
        {"补签 of a seatless delegate's card", [&] { Correct(w, 2, 1, 2); },
         QStringLiteral("座位编号为2,补签未完成，签到数据没有改变。")},
        {"补签 of a card that moves its delegate", [&] { Correct(w, 2, 1, 3); },
         QStringLiteral("座位编号为2,补签未完成，签到数据没有改变。")},
        {"销报 of a seat", [&] { Correct(w, 1, 0); },
         QStringLiteral("座位编号为1,销报未完成，签到数据没有改变。")},
        {"设置全部 补签",
         [&] {
             w->cboItem()->setCurrentIndex(1);
             Boxes().answers = {vbYes};
             w->cmdAutoSign_Click();
         },
         QStringLiteral("设置全部未完成，签到数据没有改变。")},
        {"设置全部 销报",
         [&] {
             w->cboItem()->setCurrentIndex(0);
             Boxes().answers = {vbYes};
             w->cmdAutoSign_Click();
         },
         QStringLiteral("设置全部未完成，签到数据没有改变。")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Boxes().clear();
        frmScanWatch::mbSetChanged = false;
        k.act();
        Second(f);
        const QStringList texts = BoxTexts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), k.said);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("文件正被其他程序使用"));
        })) << texts.join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(memory(), before);
        EXPECT_EQ(screens(), shown);
        EXPECT_FALSE(frmScanWatch::mbSetChanged);
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_EQ(StoredSignTimes(), file);
    }
    lock.reset();

    frmScanWatch::Unload();
    backup.clear();
    f->cmdScan_Click(0);
    EXPECT_FALSE(gbKeyScanning);
    SqlStatement st = gAdoConn->prepare("Select Count(*) From T_RY Where ry_signtime<>'' And ry_seat=0");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("0")) << "a sign-in time without its seat";
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(backup, QStringList{QStringLiteral("data 0")});
}

TEST_F(ScanWatchTest, CorrectionsByCard)
{
    frmScanWatch* w = CardSignIn();
    ASSERT_TRUE(w);
    Boxes().clear();
    Correct(w, 2, 1, 44);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请输入有效IC卡号")});

    // The seatless delegate's card on seat 2 signs it in on that seat's keypad.
    Correct(w, 2, 1, 2);
    const int16_t key = FindKeyIndex(QStringLiteral("2"));
    ASSERT_GT(key, 0);
    EXPECT_EQ(gtKey[key].bytState, ksSigned);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 2);
    EXPECT_FALSE(gtVoteMan[2].ry_signTime.isEmpty());
    EXPECT_TRUE(ListRows(w).isEmpty());

    // Cancelling takes the delegate off the seat; its keypad ends at 0 and it is listed again.
    Correct(w, 2, 0);
    EXPECT_EQ(gtKey[key].bytState, ksNone);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 0);
    EXPECT_EQ(ListRows(w), QStringList{QStringLiteral("2|代表2|未签到")});
}

// Card sign-in: 设置全部 销报 takes the seats with the sign-ins in memory as
// in the file, and the cards read again afterwards are stored as they are
// counted.
TEST_F(ScanWatchTest, CardsReadAgainAfterSettingAllOutAreStoredAsTheyAreCounted)
{
    frmControl* c = CardSignInRunning(3);
    ASSERT_TRUE(c);
    frmFlowScan* f = frmFlowScan::instance();
    for (int k = 1; k <= 3; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
    Second(f);
    ASSERT_EQ(SignedInRows(), 3);
    frmScanWatch* w = Watch(1, QStringLiteral("签到"), true);
    ASSERT_TRUE(w);
    w->cboItem()->setCurrentIndex(0);
    Boxes().answers = {vbYes};
    w->cmdAutoSign_Click();
    Second(f);
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
    frmScanWatch::Unload();

    for (int k = 1; k <= 3; ++k)
        f->ShowPress(QString::number(k), QStringLiteral("1,%1").arg(k));
    Second(f);
    EXPECT_EQ(SignedInRows(), 3);
    EXPECT_EQ(f->labRevKey()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(Cell(c->mshSign(), 1, 1), QStringLiteral("3"));
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
    f->cmdScan_Click(0);
    EXPECT_EQ(SeatsAndTimesInMemory(), SeatsAndTimesInFile());
}

TEST_F(ScanWatchTest, SetAllInCardModeWithMoreSeatsThanDelegates)
{
    Hall(3);
    gtMeetInfo.hy_icvote = 1;
    ASSERT_EQ(gAdoConn->execute("Delete From T_RY Where ry_no='3'"), 1);
    ASSERT_EQ(gAdoConn->execute("Update T_RY Set ry_seat=0"), 2);
    LoadVoteMan();
    GetScanManCount(0);
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    w->cboItem()->setCurrentIndex(1);

    Boxes().answers = {vbNo};
    w->cmdAutoSign_Click();
    EXPECT_EQ(SignedInRows(), 0);
    EXPECT_FALSE(QApplication::overrideCursor());

    Boxes().answers = {vbYes};
    w->cmdAutoSign_Click();
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(SignedInRows(), 2);
    EXPECT_EQ(gtVoteMan[1].ry_seat, 1);
    EXPECT_EQ(gtVoteMan[2].ry_seat, 2);
    EXPECT_EQ(gtKey[FindKeyIndex(QStringLiteral("2"))].bytState, ksSigned);
    EXPECT_EQ(gtKey[FindKeyIndex(QStringLiteral("3"))].bytState, ksNone);
    EXPECT_TRUE(frmScanWatch::mbSetChanged);
}

TEST_F(ScanWatchTest, SignInTimesArePushedOnlyAfterACorrection)
{
    gSysPar.BackupEnabled = true;
    Hall(2);
    frmControl* c = Open(1);
    ASSERT_TRUE(c);
    GetScanManCount(0);
    frmScanWatch* w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(c->optNetState(0)->isEnabled());
    backup.clear();
    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(backup.isEmpty());
    EXPECT_TRUE(c->optNetState(0)->isEnabled());
    frmScanWatch::Unload();

    w = Watch(1, QStringLiteral("签到"));
    ASSERT_TRUE(w);
    Correct(w, 1, 1);
    frmScanWatch::Unload();
    EXPECT_EQ(backup, QStringList{QStringLiteral("data 0")});
    // The flag lasts for the run: the next close pushes again.
    backup.clear();
    Watch(1, QStringLiteral("签到"));
    frmScanWatch::Unload();
    EXPECT_EQ(backup, QStringList{QStringLiteral("data 0")});
}

TEST(ScanWatchBits, SetAppointValue)
{
    struct Case {
        QString bits;
        int max;
        QString pos, expected;
    };
    const QString z31 = QString(31, QLatin1Char('0'));
    const Case cases[] = {
        {QStringLiteral("1"), 2, QStringLiteral("1"), QStringLiteral("1") + QString(30, QLatin1Char('0')) + QStringLiteral("1")},
        // at the maximum the M-th set bit from the left is cleared first
        {QStringLiteral("101"), 2, QStringLiteral("1"), QStringLiteral("1") + QString(28, QLatin1Char('0')) + QStringLiteral("100")},
        {QStringLiteral("11"), 1, QStringLiteral("0"), z31.left(30) + QStringLiteral("01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits.toStdString());
        EXPECT_EQ(frmScanWatch::SetAppointValue(c.bits, c.max, c.pos), c.expected);
    }
}

} // namespace
} // namespace vt::test
