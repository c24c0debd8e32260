// Keypad downloads from the progress dialog and the full download screen to
// simulated keypads: seat states, progress, verdicts, the record of the last
// run and the commands that stop or repeat a run.
#include "FlashFixture.h"

#include "core/CodePage.h"
#include "core/mdlIniFile.h"
#include "core/mdlShowPar.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlowEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

namespace vt::test {
namespace {

class FlashDownload : public FlashFixture {
protected:
    void SetUp() override
    {
        FlashFixture::SetUp();
        Hall(5, 6);
        Table(ftElection, {QStringLiteral("张三"), QStringLiteral("李四")});
        ASSERT_TRUE(Online());
    }
    static QStringList KeyFileLines(const QString& name = QStringLiteral("Election.ini"))
    {
        QFile f(gSysPath.FlashRecordKey + name);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        return CodePage::FromGbk(f.readAll()).split(QStringLiteral("\r\n"));
    }
    // A full download from the dialog, to its end.
    void RunFromDialog()
    {
        // Button 2 of the dialog starts a full download; the assertion only ends this helper, so
        // the test body goes on even if the run never ends.
        ClickDialog(2);
        ASSERT_TRUE(RunEnds());
    }
};

// Five keypads are set to fail. The test makes a full run, then a retry from the screen that goes
// only to the failed keypads, then a retry with nothing left to send.
TEST_F(FlashDownload, ThirtyKeypadsWithFiveFailingThenOnlyTheFiveThenNothing)
{
    // Keypad k sits at row (k-1)/6+1, column (k-1)%6+1 of the 5 by 6 hall, so keypad 3 is seat
    // (1,3), the failing seat checked below.
    const QList<int> failing{3, 8, 13, 21, 30};
    for (int k : failing)
        sim.setFailDownload(k, true);
    frmFlashProcess* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(Screen(), nullptr);
    // Opening the dialog builds the full screen but leaves it hidden until it is asked for.
    EXPECT_FALSE(Screen()->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("数据下载 - 单个选举名单 选举主任"));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("无下载记录"));
    // Collects, from here on, the tag of each keypad the SDK reports as begun.
    Heard heard(frmSDK::instance());

    RunFromDialog();
    // Failing keypads are begun too, so all 30 are heard, while only 25 succeed.
    EXPECT_EQ(heard.began.size(), 30);
    EXPECT_EQ(Flashed(), 25);
    EXPECT_EQ(Screen()->GetSuccCount(), 25);
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("25/30"));
    EXPECT_EQ(RecordKey(), QStringLiteral("25/30"));
    EXPECT_TRUE(DialogText("labRecordMsg").endsWith(QStringLiteral("  下载个数25/30")));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("还有键盘未下载成功,点击详细信息可进行单独下载."));
    EXPECT_TRUE(In<QWidget>(dlg, QStringLiteral("fraRecord"))->isVisibleTo(dlg));
    // Seats show the outcome: green for a success, the answered colour for a failure.
    EXPECT_GT(SeatShare(1, 1, 0x00FF00), 0.3);
    EXPECT_GT(SeatShare(1, 3, 0xFF0000), 0.3);
    EXPECT_LT(SeatShare(1, 3, 0x00FF00), 0.05);
    const QStringList keys = KeyFileLines();
    EXPECT_EQ(keys.size(), 26); // 25 tags and the closing line break
    // The key file lists successes only, so failed keypad 3 has no line in it.
    EXPECT_FALSE(keys.contains(QStringLiteral("3")));
    EXPECT_EQ(sim.keypad(1)->electionTable, (QStringList{"张三", "李四"}));

    // "下载未成功的键盘" from the full screen: only the five are sent to.
    for (int k : failing)
        sim.setFailDownload(k, false);
    // The dialog's button 3 brings up the full screen, which the retry is clicked on.
    In<QPushButton>(dlg, QStringLiteral("cmdMenu3"))->click();
    EXPECT_TRUE(Screen()->isVisible());
    // Cleared so that only the retry's keypads are compared below.
    heard.began.clear();
    ClickScreen(4);
    // During the run only button 1 of the dialog stays usable, and the record frame is hidden.
    EXPECT_FALSE(In<QPushButton>(dlg, QStringLiteral("cmdMenu0"))->isEnabled());
    EXPECT_FALSE(In<QPushButton>(dlg, QStringLiteral("cmdMenu2"))->isEnabled());
    EXPECT_TRUE(In<QPushButton>(dlg, QStringLiteral("cmdMenu1"))->isEnabled());
    EXPECT_FALSE(In<QWidget>(dlg, QStringLiteral("fraRecord"))->isVisibleTo(dlg));
    ASSERT_TRUE(RunEnds());
    // The retry goes to the failed keypads in ascending order and to no other.
    EXPECT_EQ(heard.began, (QStringList{"3", "8", "13", "21", "30"}));
    // The 25 earlier successes are kept, so five more make 30 and not five.
    EXPECT_EQ(Flashed(), 30);
    // Progress counts against the keypad table of the last full run.
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("30/30"));
    EXPECT_EQ(RecordKey(), QStringLiteral("30/30"));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("下载完成"));
    EXPECT_TRUE(In<QPushButton>(dlg, QStringLiteral("cmdMenu2"))->isEnabled());

    // Everything succeeded: the box, nothing sent, the controls stay usable.
    heard.began.clear();
    Boxes().clear();
    ClickScreen(4);
    // The box is read only after pending events have run.
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("所有键盘都已下载成功"));
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示:如需重新下载请点击开始下载"));
    EXPECT_TRUE(heard.began.isEmpty());
    // No keypad is left, so no run starts and the screen is not flashing.
    EXPECT_FALSE(Screen()->flashing());
    EXPECT_TRUE(In<QPushButton>(Screen(), QStringLiteral("cmdMenu3"))->isEnabled());
}

// A tag in the target box limits the screen's single download (button 3) to that keypad's seat.
TEST_F(FlashDownload, OneTargetKeypadClearsAndSendsOnlyItsSeat)
{
    OpenDialog();
    RunFromDialog();
    ASSERT_EQ(Flashed(), 30);
    Heard heard(frmSDK::instance());
    In<QLineEdit>(Screen(), QStringLiteral("txtFlashKeyTag"))->setText(QStringLiteral("7"));
    ClickScreen(3);
    // Only keypad 7's seat (row 2, column 1) was cleared for the run.
    EXPECT_EQ(Screen()->flashState(2, 1), fsCleared);
    EXPECT_EQ(Screen()->flashState(2, 2), fsFlashed);
    // Clearing keypad 7's seat takes one off the count (30 to 29) until its run succeeds and
    // brings it back to 30.
    EXPECT_EQ(Screen()->GetSuccCount(), 29);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(heard.began, QStringList{"7"});
    EXPECT_EQ(Screen()->GetSuccCount(), 30);

    // A start from the dialog empties the box and goes to every keypad again.
    heard.began.clear();
    ClickDialog(2);
    // The target box is emptied when the run starts, so the run is not limited to keypad 7.
    EXPECT_TRUE(In<QLineEdit>(Screen(), QStringLiteral("txtFlashKeyTag"))->text().isEmpty());
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(heard.began.size(), 30);
}

// Events are fed straight to the receiver: a success for keypad 0 counts no seat and does not end
// the run. FAIL and BEGIN only update the message, and END from keypad 0 ends it.
TEST_F(FlashDownload, KeypadZeroSuccessOnlyRefreshesOtherEventsEndTheRun)
{
    OpenDialog();
    // The base is taken off line so that only the events below arrive.
    sim.setOnline(false);
    ClickDialog(2);
    ASSERT_TRUE(Screen()->flashing());
    // STOP with the first flag set counts as a success: keypad 5 makes the count 1/30.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("5"), QStringLiteral("STOP"), true, false);
    // Keypad 0 shows its state with no keypad prefix and leaves the count and the run as they are.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("0"), QStringLiteral("STOP"), true, false);
    EXPECT_TRUE(Screen()->flashing());
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("1/30"));
    EXPECT_EQ(DialogText("labFlashMsg"), QStringLiteral("停止"));
    gFlashReceiver.ShowFlashStatus(QStringLiteral("6"), QStringLiteral("BEGIN"), false, false);
    EXPECT_EQ(DialogText("labFlashMsg"), QStringLiteral("键盘6 - 开始"));
    gFlashReceiver.ShowFlashStatus(QStringLiteral("6"), QStringLiteral("FAIL"), false, false);
    EXPECT_EQ(DialogText("labFlashMsg"), QStringLiteral("键盘6 - 失败"));
    EXPECT_TRUE(Screen()->flashing());
    // END from keypad 0 ends the run, re-enables the start button and saves the 1/30 record.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("0"), QStringLiteral("END"), false, false);
    EXPECT_FALSE(Screen()->flashing());
    EXPECT_EQ(DialogText("labFlashMsg"), QStringLiteral("结束"));
    EXPECT_TRUE(In<QPushButton>(frmFlashProcess::instance(), QStringLiteral("cmdMenu2"))->isEnabled());
    EXPECT_EQ(RecordKey(), QStringLiteral("1/30"));
}

// Seat 4 is hatched. A success on it is counted and stored but not painted, while tag 99 has no
// seat and is not counted at all.
TEST_F(FlashDownload, HatchedSeatCountsSeatlessKeypadDoesNot)
{
    Hall(5, 6, {4});
    OpenDialog();
    sim.setOnline(false);
    ClickDialog(2);
    gFlashReceiver.ShowFlashStatus(QStringLiteral("4"), QStringLiteral("STOP"), true, false);
    // A tag no seat carries leaves the count at 1.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("99"), QStringLiteral("STOP"), true, false);
    EXPECT_EQ(Screen()->GetSuccCount(), 1);
    EXPECT_EQ(Screen()->flashState(1, 4), fsFlashed);
    // The hatched seat is not painted over.
    EXPECT_LT(SeatShare(1, 4, 0x00FF00), 0.05);
    // After the dialog's button 1 the key file holds tag 4 and the empty entry left by its closing
    // line break.
    ClickDialog(1);
    EXPECT_EQ(KeyFileLines(), (QStringList{"4", ""}));
    EXPECT_EQ(RecordKey(), QStringLiteral("1/30"));
}

// With keypad model 1 the election file itself is sent instead of the list. No BEGIN is heard, but
// the run still ends on its own with every keypad counted.
TEST_F(FlashDownload, KeypadModelOneSendsTheElectionFileItself)
{
    gSysPar.keyboardtype = 1;
    OpenDialog();
    Heard heard(frmSDK::instance());
    ClickDialog(2);
    // Keypad 30 is the last to be sent to, so once it has the file every keypad has been reached.
    ASSERT_TRUE(WaitUntil([&] { return sim.keypad(30)->fileName == QLatin1String("Election.ini"); }));
    QFile table(gSysPath.ElectionIni);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // The keypad receives the file byte for byte as it is on disk.
    EXPECT_EQ(sim.keypad(1)->file, table.readAll());
    EXPECT_TRUE(sim.keypad(1)->electionTable.isEmpty());
    EXPECT_TRUE(heard.began.isEmpty());
    // The file download's events reach the screen as a list download's do: the run ends by itself.
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(Screen()->GetSuccCount(), 30);
    EXPECT_EQ(DialogText("labCntFlash1"), QStringLiteral("30/30"));
    EXPECT_EQ(RecordKey(), QStringLiteral("30/30"));
}

// Seats are named by SN. Keypad 2 fails, so the batch-vote record is 29/30 and its key file lists
// SNs rather than numbers.
TEST_F(FlashDownload, BatchVoteRowsReachKeypadsKnownBySn)
{
    // Seats name their keypads by SN; the host sets the base to match.
    gSysPar.seatshowkeytag = 1;
    // The hall is rebuilt after the SN setting so that its seats take SN names.
    Hall(5, 6);
    frmSDK::instance()->SetBaseAddConfig();
    // The delay timer's handler is called directly, so the base setup does not wait for the timer
    // to fire.
    frmSDK::instance()->tmrDelay_Timer();
    ASSERT_TRUE(WaitUntil([this] { return sim.bySN(); }));
    Table(ftBatchVote, {QStringLiteral("甲项"), QStringLiteral("乙项")});
    sim.setFailDownload(2, true);
    // Argument 1 opens the dialog on the batch-vote table, whose name the screen's title then
    // shows.
    OpenDialog(1);
    EXPECT_EQ(In<QLabel>(Screen(), QStringLiteral("labFlashTitle"))->text(), QStringLiteral("批次表决"));
    RunFromDialog();
    const QList<QStringList> rows = sim.keypad(3)->batchTable;
    ASSERT_EQ(rows.size(), 2);
    // Row 1 is the second item; its field 1 holds the item's name.
    EXPECT_EQ(rows[1].value(1), QStringLiteral("乙项"));
    EXPECT_EQ(RecordKey(QStringLiteral("BatchVote")), QStringLiteral("29/30"));
    const QStringList keys = KeyFileLines(QStringLiteral("BatchVote.ini"));
    // 29 SNs plus the empty entry after the last line break make 30 entries.
    EXPECT_EQ(keys.size(), 30);
    EXPECT_EQ(keys.value(0), SimBaseStation::SnFor(1));
    EXPECT_FALSE(keys.contains(SimBaseStation::SnFor(2)));
}

// With the record folder gone, saving the record fails with a box titled by the saving routine's
// name. The labels then show no count and no record.
TEST_F(FlashDownload, MissingRecordFolderFailsTheSaveWithItsBox)
{
    OpenDialog();
    ASSERT_TRUE(QDir(gSysPath.FlashRecordKey).removeRecursively());
    Boxes().clear();
    RunFromDialog();
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes.back().title, QStringLiteral("frmFlash_RecordFlash"));
    EXPECT_EQ(In<QLabel>(Screen(), QStringLiteral("labRecordMsg"))->text(), QStringLiteral("  下载个数"));
    EXPECT_EQ(DialogText("labFlashResult"), QStringLiteral("无下载记录"));
}

// Keypads 1 to 12 succeed, giving a 12/30 record. Reopening shows that record only while the
// keypad model and the table are unchanged.
TEST_F(FlashDownload, RecordShowsOnlyForTheSameModelAndTable)
{
    for (int k = 13; k <= 30; ++k)
        sim.setFailDownload(k, true);
    OpenDialog();
    RunFromDialog();
    ASSERT_EQ(RecordKey(), QStringLiteral("12/30"));
    frmFlashProcess::instance()->close();
    // Deferred deletes are flushed so the closed windows are really destroyed before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frmFlash::exists());
    // Closing the dialog re-enabled the editor exactly once.
    EXPECT_EQ(editorEnabled, std::vector<bool>{true});

    // The changes pile up: after the second case the model differs from the record, so every later
    // case is also expected not to show it.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool shown;
    } cases[] = {
        {"same model and table", [] {}, true},
        {"another keypad model", [] { gSysPar.keyboardtype = 3; }, false},
        {"a changed table",
         [] {
             Table(ftElection, {QStringLiteral("张三"), QStringLiteral("王五")});
         },
         false},
    };
    for (const Case& c : cases) {
        c.change();
        OpenDialog();
        ASSERT_NE(Screen(), nullptr) << c.what;
        // A shown record restores its 12 successes on the seats; otherwise all seats start
        // cleared.
        EXPECT_EQ(Flashed(), c.shown ? 12 : 0) << c.what;
        EXPECT_EQ(Screen()->flashState(1, 1), c.shown ? fsFlashed : fsCleared) << c.what;
        EXPECT_EQ(DialogText("labFlashResult"),
                  c.shown ? QStringLiteral("还有键盘未下载成功,点击详细信息可进行单独下载.")
                          : QStringLiteral("无下载记录"))
            << c.what;
        if (c.shown) {
            // The recorded successes are kept: only the other seats are sent to.
            for (int k = 13; k <= 30; ++k)
                sim.setFailDownload(k, false);
            Heard heard(frmSDK::instance());
            ClickScreen(4);
            ASSERT_TRUE(RunEnds());
            // Only seats 13 to 30 are sent to, starting with 13, because the 12 recorded successes
            // are kept.
            EXPECT_EQ(heard.began.size(), 18) << c.what;
            EXPECT_EQ(heard.began.value(0), QStringLiteral("13"));
            // Back to the 12 of the earlier record for the next cases.
            for (int k = 13; k <= 30; ++k)
                sim.setFailDownload(k, true);
            // A full run with 13 to 30 failing again writes the same 12/30 record, so the next
            // case starts from it.
            RunFromDialog();
        }
        frmFlashProcess::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The verdict comes from the count in the record key. A count below the total means keypads are
// left, a count equal to or above it means done, and an empty key means no record. The label stays
// visible in each case.
TEST_F(FlashDownload, VerdictOfARecord)
{
    frmFlashProcess* dlg = OpenDialog();
    const struct {
        const char* key;
        const char* verdict;
    } cases[] = {
        {"12/30", "还有键盘未下载成功,点击详细信息可进行单独下载."},
        {"30/30", "下载完成"},
        {"31/30", "下载完成"},
        {"", "无下载记录"},
    };
    for (const auto& c : cases) {
        dlg->ShowFlashRecord(QStringLiteral("2026-12-12  10:00:00"), QString::fromUtf8(c.key));
        EXPECT_EQ(DialogText("labFlashResult"), QString::fromUtf8(c.verdict)) << c.key;
        EXPECT_TRUE(In<QLabel>(dlg, QStringLiteral("labFlashResult"))->isVisibleTo(dlg));
    }
}

// Closing the dialog during a run asks first. No leaves the run going on the screen, and Yes, from
// the screen's return or from the dialog's close box, stops it and keeps the successes so far as
// the record.
TEST_F(FlashDownload, ClosingDuringARunAsksAndYesStops)
{
    OpenDialog();
    sim.setOnline(false);
    ClickDialog(2);
    ASSERT_TRUE(Screen()->flashing());
    // No: the dialog goes, the run goes on, and its screen is shown so it can be stopped.
    Boxes().clear();
    Boxes().answers = {vbNo};
    frmFlashProcess::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("正在下载数据，是否停止退出"));
    // The style is checked by its Yes/No bits only, so other style flags do not affect the check.
    EXPECT_EQ(Boxes().boxes[0].style & vbYesNo, vbYesNo);
    EXPECT_FALSE(frmFlashProcess::exists());
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(Screen()->flashing());
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(editorEnabled, std::vector<bool>{true});
    // Events still reach the screen; calls to the closed dialog are dropped.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("2"), QStringLiteral("STOP"), true, false);
    // The closed dialog no longer takes the event, but the screen still counts it.
    EXPECT_EQ(Screen()->GetSuccCount(), 1);

    Boxes().answers = {vbYes};
    ClickScreen(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFlash::exists());
    // Stopping unhooks the receiver's callback, so later events reach nothing.
    EXPECT_FALSE(bool(gFlashReceiver.ShowFlashStatus));
    // The record holds the one success reported before the stop.
    EXPECT_EQ(RecordKey(), QStringLiteral("1/30"));

    // Yes from the dialog's close box (its "返回" is disabled): both windows go.
    OpenDialog();
    ClickDialog(2);
    ASSERT_FALSE(In<QPushButton>(frmFlashProcess::instance(), QStringLiteral("cmdMenu0"))->isEnabled());
    // One success in the new run, so the record below is again 1/30.
    gFlashReceiver.ShowFlashStatus(QStringLiteral("3"), QStringLiteral("STOP"), true, false);
    Boxes().clear();
    Boxes().answers = {vbYes};
    frmFlashProcess::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_FALSE(frmFlashProcess::exists());
    EXPECT_FALSE(frmFlash::exists());
    // The editor is re-enabled once more, by this second stop.
    EXPECT_EQ(editorEnabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(RecordKey(), QStringLiteral("1/30"));
}

// The screen lists the loaded table and maps a click on the seat map to that seat's keypad tag. A
// click outside the seats empties the target box.
TEST_F(FlashDownload, ScreenShowsTheTableAndPicksTheTargetFromASeat)
{
    OpenDialog();
    frmFlash* f = Screen();
    auto* kinds = In<QComboBox>(f, QStringLiteral("cboFlashType"));
    ASSERT_EQ(kinds->count(), 1);
    EXPECT_EQ(kinds->itemText(0), QStringLiteral("选举名单"));
    auto* grid = In<QTableWidget>(f, QStringLiteral("mshEdit"));
    // Row 0 is the header, so one record gives two rows; its second column is the candidate count,
    // 2.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("1 名单式选举"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("2"));
    auto* items = In<QTableWidget>(f, QStringLiteral("mshItem"));
    // Header plus one row per candidate; row 2 is the second candidate, with its mark in column 4.
    ASSERT_EQ(items->rowCount(), 3);
    ASSERT_NE(items->item(2, 4), nullptr);
    EXPECT_EQ(items->item(2, 3)->text(), QStringLiteral("李四"));
    EXPECT_EQ(items->item(2, 4)->text(), QStringLiteral("√"));
    EXPECT_EQ(gCurFormIdx, FormNo::Flash);

    // The screen must be shown for clicks on the seat map to land on its cells.
    f->show();
    auto* map = In<utlSeatMap>(f, QStringLiteral("utlSeatMap"));
    auto* target = In<QLineEdit>(f, QStringLiteral("txtFlashKeyTag"));
    // Cell rectangles are inside the contents area, so its top-left corner is added to turn them
    // into widget points.
    const QPoint origin = map->contentsRect().topLeft();
    QTest::mouseClick(map, Qt::LeftButton, {}, map->CellRect(2, 3).center() + origin);
    // Row 2, column 3 of six columns is keypad (2-1)*6+3 = 9.
    EXPECT_EQ(target->text(), QStringLiteral("9"));
    // Point (1,1) hits cell (0,0), where there is no seat, so the click clears the target.
    ASSERT_EQ(map->HitTestCell(1, 1), QPoint(0, 0));
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(1, 1) + origin);
    EXPECT_TRUE(target->text().isEmpty());
    // Return hides the screen and brings the dialog back.
    ClickScreen(0);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(frmFlashProcess::instance()->isVisible());

    // A table record short of its nine fields leaves its row empty.
    frmFlashProcess::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Three fields where nine are needed: the row is left without text.
    gsFlashTable.at(1, 1) = QStringLiteral("1|2|3");
    OpenDialog();
    grid = In<QTableWidget>(Screen(), QStringLiteral("mshEdit"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(!grid->item(1, 0) || grid->item(1, 0)->text().isEmpty());
}

// For each rule kind, the edit grid's headers and a chosen row are checked, and so is the entry
// grid, which is hidden when a kind has none. The key-set counts are saved, set to 1, 1 and 2 for
// the naming checks, and put back at the end.
TEST_F(FlashDownload, EvaluationGradingAndShieldTablesHaveTheirGrids)
{
    OpenDialog();
    frmFlash* f = Screen();
    auto* grid = In<QTableWidget>(f, QStringLiteral("mshEdit"));
    auto* items = In<QTableWidget>(f, QStringLiteral("mshItem"));
    const auto headers = [](QTableWidget* g) {
        QStringList h;
        for (int c = 0; c < g->columnCount(); ++c)
            h << g->horizontalHeaderItem(c)->text();
        return h;
    };
    // A cell with no item reads as an empty string, so missing and empty cells compare alike.
    const auto row = [](QTableWidget* g, int r) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return cells;
    };
    const auto rec = [](const QStringList& fields) { return JoinEsc(fields, QLatin1Char('|')); };
    const auto list = [](const QStringList& names, char sep) { return JoinEsc(names, QLatin1Char(sep)); };
    // The name used in the evaluation rows' labels, taken as it stands for the expected texts.
    const QString e = GetItemKeyName(1);
    const int16_t voteSets = giVoteKeySets, evalSets = giDiscussKeySets, allSets = giAllKeySets;
    giVoteKeySets = 1;
    giDiscussKeySets = 1;
    giAllKeySets = 2;
    // row is the edit-grid row checked against editRow. itemRows and itemRow2 give the entry
    // grid's row count and its row 2.
    struct Case {
        int32_t kind;
        QStringList records;
        QStringList editHeaders;
        int row;
        QStringList editRow;
        QStringList itemHeaders; // empty: no entry grid
        int itemRows;
        QStringList itemRow2;
    };
    // Evaluation: three records give 4 rows; the entry grid has a header plus the first record's
    // three options. Grading: a default of -1 shows as an empty cell. Shield: 256 items plus the
    // header make 257 rows, and item 2 is in the list, so it is not marked valid.
    const Case cases[] = {
        {ftEvaluatRule,
         {rec({"3", "0", list({"赞成", "反对", "弃权"}, '/')}), rec({"2", "1", list({"优", "差"}, '/')}),
          rec({"2", "0", list({"好", "坏"}, '/')})},
         {"名称", "项数", "默认值", "各项内容"},
         3,
         {"自定义" + e + "1", "2", "0", list({"好", "坏"}, '/')},
         {"序号", "姓名" + GetMaxCharsTip(false)},
         4,
         {"2", "反对"}},
        {ftGradeRule,
         {rec({"分", "2", "1", "-1", "0.5", "10.5"})},
         {"序号", "评分单位", "整数位", "小数位", "默认分值", "下限分值", "上限分值"},
         1,
         {"1", "分", "2", "1", "", "0.5", "10.5"},
         {},
         0,
         {}},
        {ftVoidItem,
         {rec({"1", "2,5"})},
         {"表号", "项数", "屏蔽项"},
         1,
         {"1", "2", "2,5"},
         {"序号", "有效"},
         257,
         {"2", ""}},
    };
    // Row 1 of the table holds the record count in field 0 and the records after it. IniFlashType
    // then rebuilds both grids for the kind.
    const auto show = [&](const Case& c) {
        gsFlashTable.clear();
        gsFlashTable.resize(1, int(c.records.size()));
        gsFlashTable.at(1, 0) = QString::number(c.records.size());
        for (int i = 0; i < c.records.size(); ++i)
            gsFlashTable.at(1, i + 1) = c.records[i];
        f->IniFlashType(c.kind);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        show(c);
        EXPECT_EQ(f->currentKind(), c.kind);
        // The title keeps the loaded election table's name whatever kind the grids show.
        EXPECT_EQ(In<QLabel>(f, QStringLiteral("labFlashTitle"))->text(), QStringLiteral("选举名单"));
        EXPECT_EQ(headers(grid), c.editHeaders);
        // One row per record plus the header.
        ASSERT_EQ(grid->rowCount(), c.records.size() + 1);
        EXPECT_EQ(row(grid, c.row), c.editRow);
        EXPECT_EQ(In<QWidget>(f, QStringLiteral("fraItem"))->isVisibleTo(f), !c.itemHeaders.isEmpty());
        if (c.itemHeaders.isEmpty())
            continue;
        EXPECT_EQ(headers(items), c.itemHeaders);
        ASSERT_EQ(items->rowCount(), c.itemRows);
        EXPECT_EQ(row(items, 2), c.itemRow2);
    }
    // the first rows name the built-in rules
    show(cases[0]);
    // With one vote set and one evaluation set, rows 1 and 2 are built-in and row 3 is the first
    // custom rule.
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("内置表决1"));
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("内置") + e + QStringLiteral("1"));
    // an item the shield list names is not valid, the others are
    show(cases[2]);
    EXPECT_EQ(items->item(3, 1)->text(), QStringLiteral("√"));
    // Item 5 is named in the list 2,5, so its valid cell is empty like item 2's.
    EXPECT_EQ(items->item(5, 1)->text(), QString());
    EXPECT_EQ(items->item(256, 0)->text(), QStringLiteral("256"));
    // back to the candidate list: its own layout again
    Table(ftElection, {QStringLiteral("张三"), QStringLiteral("李四")});
    f->IniFlashType(ftElection);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("1 名单式选举"));
    EXPECT_TRUE(In<QWidget>(f, QStringLiteral("fraItem"))->isVisibleTo(f));
    giVoteKeySets = voteSets;
    giDiscussKeySets = evalSets;
    giAllKeySets = allSets;
}

// Seat marking and the unflashed list: a failure on a seat sets its state to -1, while a tag
// without a seat changes nothing. The list helper replaces the list's contents and returns false
// when the list comes out empty.
TEST_F(FlashDownload, FailedSeatsUnflashedCellsAndSlashSwaps)
{
    OpenDialog();
    frmFlash* f = Screen();
    // keypad 9 sits at row 2, column 3
    f->MarkSeatFlashFailed(QStringLiteral("9"));
    EXPECT_EQ(f->flashState(2, 3), -1);
    f->MarkSeatFlashFailed(QStringLiteral("99")); // on no seat: nothing
    EXPECT_EQ(f->GetSuccCount(), 0);

    FlashRun run;
    std::vector<int16_t> list{7};
    EXPECT_TRUE(run.GetUnflashedList(list));
    // The earlier content {7} is replaced; a fresh run gives 30 entries, each 0.
    EXPECT_EQ(list, std::vector<int16_t>(30, 0));
    run.SetSeatFlashState(QStringLiteral("1"), fsFlashed);
    run.MarkSeatFlashFailed(QStringLiteral("2"));
    EXPECT_TRUE(run.GetUnflashedList(list));
    // With one seat flashed and one failed, 28 entries remain.
    EXPECT_EQ(list.size(), 28u);
    for (int k = 1; k <= 30; ++k)
        run.SetSeatFlashState(QString::number(k), fsFlashed);
    EXPECT_FALSE(run.GetUnflashedList(list));
    EXPECT_TRUE(list.empty());

    // To true, every slash becomes a carriage return, doubled slashes included.
    EXPECT_EQ(FlashRun::SwapSlashCr(QStringLiteral("甲/乙//丙"), true), QStringLiteral("甲\r乙\r\r丙"));
    // To false, every carriage return becomes a slash, even the one in CRLF, and the line feed is
    // kept.
    EXPECT_EQ(FlashRun::SwapSlashCr(QStringLiteral("甲\r乙\r\n丙"), false), QStringLiteral("甲/乙/\n丙"));
    EXPECT_EQ(FlashRun::SwapSlashCr(QStringLiteral("甲/乙"), false), QStringLiteral("甲/乙"));
}

// On each monitor size the screen after a download spans the full width, keeps every visible
// button inside itself, and shows the whole record line without overlapping the state legend.
TEST_F(FlashDownload, ScreenFitsTheOperatorsMonitor)
{
    // The screen fills the operator's monitor: on a narrow one its buttons, the whole record of
    // the download just made and its legend must still be whole and apart.
    for (const QRect monitor : {QRect(0, 0, 1024, 768), QRect(0, 0, 1280, 1024)}) {
        SCOPED_TRACE(monitor.width());
        // Only a main monitor is reported, with no second one.
        SetMonitorsProbe([monitor] { return MonitorSet{monitor, std::nullopt}; });
        OpenDialog();
        RunFromDialog();
        // The dialog's button 3 brings up the full screen after the run.
        ClickDialog(3);
        frmFlash* f = Screen();
        ASSERT_TRUE(f && f->isVisible());
        ASSERT_EQ(f->width(), monitor.width());
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->isVisibleTo(f)) {
                const QRect r(b->mapTo(f, QPoint(0, 0)), b->size());
                EXPECT_TRUE(f->rect().contains(r)) << b->text().toStdString();
            }
        const QLabel* recordMsg = In<QLabel>(f, QStringLiteral("labRecordMsg"));
        ASSERT_TRUE(recordMsg->text().endsWith(QStringLiteral("  下载个数30/30")))
            << recordMsg->text().toStdString();
        // The time, the count and the seats all show, inside the screen.
        EXPECT_GE(recordMsg->width(), recordMsg->sizeHint().width()) << recordMsg->text().toStdString();
        const QRect record = recordMsg->geometry();
        EXPECT_TRUE(f->rect().contains(record));
        for (const QLabel* l : f->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^labState"))))
            if (l->isVisibleTo(f)) {
                EXPECT_FALSE(record.intersects(l->geometry())) << l->text().toStdString();
            }
        // With VT_SHOTS_DIR, the screen as the operator sees it after the download.
        if (const QString shots = qEnvironmentVariable("VT_SHOTS_DIR"); !shots.isEmpty() && QDir().mkpath(shots)) {
            // Lets painting settle before the screen is grabbed.
            QTest::qWait(200);
            f->grab().save(QStringLiteral("%1/frmFlash-after-download-%2.png").arg(shots).arg(monitor.width()));
        }
        // Yes answers any stop question the close may raise, so the loop's next monitor starts
        // with no windows left.
        Boxes().answers = {vbYes};
        frmFlashProcess::instance()->close();
        frmFlash::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An empty probe restores the default for the tests that follow.
    SetMonitorsProbe({});
}

} // namespace
} // namespace vt::test
