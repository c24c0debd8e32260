// The device maintenance screen: opening and closing, the layout tools, the
// seat table and storing the seat map.
#include "MapEditFixture.h"

#include "core/IniFile.h"
#include "core/widgets/SwitchForm.h"
#include "seating/SeatingStart.h"
#include "seating/devices/MapEditCommon.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>

namespace vt::test {
namespace {

using MapEdit = MapEditFixture;

// One seat's stored values in the open seat array.
struct SeatVals {
    int seatNo, baseNo, keyNo;
};
// Copies the seat, base and keypad numbers of cell (r, c) so a test can compare them as plain
// ints.
SeatVals At(int r, int c)
{
    const SeatType& s = gtSeatMap(r, c);
    return {s.iSeatNo, s.iBaseNo, s.iKeyNo};
}

TEST_F(MapEdit, OpensInTestModeWithOnlyTheDetailPanelUnfolded)
{
    StoreGrid(2, 3);
    gSysPar.seatshowtxt = 7; // out of range
    // The main window's "设备维护" switches to screen 1.
    InstallSeating();
    // Opened through the form switcher, as the main window's menu entry does, instead of through
    // ShowScreen.
    SwitchForm(FormNo::MapEdit, nullptr);
    ASSERT_TRUE(frmMapEdit::exists());
    frmMapEdit* f = frmMapEdit::instance();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(gCurFormIdx, FormNo::MapEdit);
    EXPECT_TRUE(gbMapEditOpen);
    EXPECT_TRUE(bool(gMapEditReceiver.ShowPress));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Ctl<utlXPGroup>(QStringLiteral("utlXPGroup%1").arg(i).toLatin1())->Expand(), i == 3) << i;
    EXPECT_TRUE(Ctl<QRadioButton>("optType1")->isChecked());
    EXPECT_FALSE(Ctl<QFrame>("fraScan")->isHidden());
    EXPECT_EQ(Ctl<QComboBox>("cboSeatShow")->currentIndex(), 0);
    EXPECT_EQ(Ctl<QComboBox>("cboScanStyle")->currentText(), "在线检测");
    EXPECT_EQ(Ctl<QLabel>("sLabScanSign2")->text(), "弱电");
    EXPECT_EQ(Ctl<utlNumText>("untRows")->Value(), 2);
    EXPECT_EQ(Ctl<utlNumText>("untCols")->Value(), 3);
    // The map opens outside edit mode.
    EXPECT_FALSE(Ctl<utlSeatMap>("utlSeatMap")->EditMode());
    // No base reported yet.
    EXPECT_EQ(Ctl<QLabel>("lblBaseOnline")->text(), "基站连接失败");
    EXPECT_EQ(Ctl<QLabel>("lblBaseOnline")->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Unfolding the keypad panel empties its status line and folds the others.
    Ctl<QLabel>("labKey")->setText("x");
    auto* g1 = Ctl<utlXPGroup>("utlXPGroup1");
    // The group's timer step is driven once by hand after each expand change.
    g1->ExpandGroup(true, true);
    emit g1->ExpandChange();
    g1->Timer1Tick();
    EXPECT_TRUE(Ctl<QLabel>("labKey")->text().isEmpty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Ctl<utlXPGroup>(QStringLiteral("utlXPGroup%1").arg(i).toLatin1())->Expand(), i == 1) << i;
    // Folding it again leaves every group folded.
    g1->ExpandGroup(false, true);
    emit g1->ExpandChange();
    g1->Timer1Tick();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Ctl<utlXPGroup>(QStringLiteral("utlXPGroup%1").arg(i).toLatin1())->Expand()) << i;
}

TEST_F(MapEdit, LowBatteryThresholdFollowsTheKeypadModel)
{
    const struct {
        int model;
        double volts;
    } cases[] = {{2, 2.3}, {3, 3.2}, {4, 3.6}, {5, 3.3}, {0, 3.3}, {99, 3.3}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LowVoltageOf(c.model), c.volts) << c.model;
    gSysPar.keyboardtype = 4;
    // The open screen uses the threshold of the model set before it opened.
    EXPECT_DOUBLE_EQ(Open()->lowVoltage(), 3.6);
}

TEST_F(MapEdit, LevelOneOperatorOnlyTestsAndLooks)
{
    StoreGrid(2, 2);
    gOperatorLevel = 1;
    Open();
    for (const char* name : {"utlXPGroup0", "utlXPGroup1", "utlXPGroup2"})
        EXPECT_FALSE(Ctl<utlXPGroup>(name)->isEnabled()) << name;
    EXPECT_FALSE(Ctl<utlSeatMap>("utlSeatMap")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu2")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu3")->isEnabled());
    for (const char* name : {"cmdMenu0", "cmdMenu1", "cmdMenu4", "cmdScan1", "cmdNoScan", "cmdExport"})
        EXPECT_TRUE(Ctl<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(Ctl<utlXPGroup>("utlXPGroup3")->isEnabled());
    EXPECT_TRUE(Ctl<QComboBox>("cboSeatShow")->isEnabled());
}

TEST_F(MapEdit, ClosingAsksOnlyAboutChangesAndAlwaysWritesTheCaptionKeys)
{
    StoreGrid(2, 2);
    ASSERT_TRUE(Online());
    // Unchanged: no question; both keys written, the main window comes back.
    frmMapEdit* f = Open();
    // Caption mode 2 is chosen so the value written on close can be told apart from 0.
    Ctl<QComboBox>("cboSeatShow")->setCurrentIndex(2);
    Boxes().clear();
    // With nothing changed, closing asks no question. The screen is deleted, its receiver is
    // cleared and the form index returns to Main.
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_FALSE(frmMapEdit::exists());
    EXPECT_FALSE(gbMapEditOpen);
    EXPECT_FALSE(bool(gMapEditReceiver.ShowPress));
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "syspar", "seatshowtxt", "x"), "2");
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "syspar", "seatshowkeytag", "x"), "0");

    // Changed, with a test running: Cancel keeps the screen but stops the test.
    f = Open();
    gtSeatMap(1, 1).iZoneNo = 5;
    f->ScanBoxKey(1);
    Boxes().clear();
    Boxes().answers = {vbYes}; // the save question of the start
    // The second start, with Yes queued for its save question, gets the test running.
    f->ScanBoxKey(1);
    ASSERT_TRUE(f->testRunning());
    gtSeatMap(1, 2).iZoneNo = 6;
    Boxes().answers = {vbCancel};
    // Cancel on the closing save question keeps the screen open, but still stops the test and
    // releases the scan.
    f->close();
    EXPECT_TRUE(frmMapEdit::exists());
    EXPECT_FALSE(f->testRunning());
    EXPECT_EQ(LastBox(), "是否保存座位设置?");
    EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);

    // A late answer after the close neither opens the screen nor moves the screen number.
    Boxes().answers = {vbNo};
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frmMapEdit::exists());
    // Answering No reloads the stored map, so the unsaved zone 6 is gone.
    EXPECT_EQ(gtSeatMap(1, 2).iZoneNo, 0) << "No discards the change";
    ASSERT_TRUE(sim.holdConfig(3, true));
    // A keypad configuration answer that arrives after the screen is gone must not bring the
    // screen back.
    frmSDK::instance()->keypadManage()->WriteConfig(9, 10, 1);
    Deliver();
    EXPECT_FALSE(frmMapEdit::exists());
    EXPECT_EQ(gCurFormIdx, FormNo::Main);
}

TEST_F(MapEdit, NewGridsNumberSeatsAndAddressKeypadsInMapOrder)
{
    Open();
    // Seats and keypads are numbered along each row in turn: row 1 holds 1 to 4, and cell (3,4) is
    // 12.
    NewGrid(3, 4);
    EXPECT_EQ(gtSeatMap.rows(), 3);
    EXPECT_EQ(gtSeatMap.cols(), 4);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(At(1, c).seatNo, c);
        EXPECT_EQ(At(1, c).keyNo, c);
        EXPECT_EQ(At(1, c).baseNo, 1);
    }
    EXPECT_EQ(At(3, 4).seatNo, 12);
    EXPECT_EQ(At(3, 4).keyNo, 12);

    NewGrid(100, 100);
    const struct {
        int row, col, baseNo, keyNo;
    } cases[] = {{1, 1, 1, 1},      {41, 96, 1, 4096}, {41, 97, 2, 1},
                 {82, 92, 2, 4096}, {82, 93, 3, 1},    {100, 100, 3, 1808}};
    for (const auto& c : cases) {
        EXPECT_EQ(At(c.row, c.col).baseNo, c.baseNo) << c.row << "," << c.col;
        EXPECT_EQ(At(c.row, c.col).keyNo, c.keyNo) << c.row << "," << c.col;
    }
    EXPECT_EQ(At(100, 100).seatNo, 10000);
}

TEST_F(MapEdit, AnAisleMidRowIsSkippedByBothNumberings)
{
    StoreGrid(1, 5);
    frmMapEdit* f = Open();
    auto* map = Ctl<utlSeatMap>("utlSeatMap");
    // Layout entry 1 puts the map in edit mode and shows panel 1 instead of panel 0.
    Ctl<QListWidget>("lstSeatSet")->setCurrentRow(1);
    EXPECT_TRUE(map->EditMode());
    EXPECT_FALSE(Ctl<QWidget>("picSeatSet1")->isHidden());
    EXPECT_TRUE(Ctl<QWidget>("picSeatSet0")->isHidden());
    map->setCellSelect(1, 3, true);
    Ctl<QRadioButton>("optSeatState1")->setChecked(true);
    Click("cmdSeatSet");
    // Marking a cell as an aisle clears its seat number and SN.
    EXPECT_EQ(gtSeatMap(1, 3).lSeatState, ssAisle);
    EXPECT_EQ(At(1, 3).seatNo, 0);
    EXPECT_TRUE(gtSeatMap(1, 3).sKeySN.isEmpty());

    // Entry 2 with chkSeatNumber renumbers the seats and entry 3 with chkAutoBoxKeyNo renumbers
    // the keypads. Both skip the aisle, so the cells read 1, 2, 0, 3, 4.
    f->SeatSetClick(2);
    Ctl<QCheckBox>("chkSeatNumber")->setChecked(true);
    Click("cmdSeatSet");
    f->SeatSetClick(3);
    Ctl<QCheckBox>("chkAutoBoxKeyNo")->setChecked(true);
    Click("cmdSeatSet");
    const int seats[] = {1, 2, 0, 3, 4}, keys[] = {1, 2, 0, 3, 4};
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(At(1, c).seatNo, seats[c - 1]) << c;
        EXPECT_EQ(At(1, c).keyNo, keys[c - 1]) << c;
    }
}

TEST_F(MapEdit, AddressesCollideOnlyOnOneBaseStation)
{
    StoreGrid(1, 4);
    // Seat 4 sits on base 2, seat 3 on no base.
    gtSeatMap(1, 4).iBaseNo = 2;
    gtSeatMap(1, 3).iBaseNo = 0;
    for (int c = 1; c <= 4; ++c)
        gtSeatMap(1, c).sKeySN = QStringLiteral("SN000000000%1").arg(c);
    StoreMap(LetSeatMap());
    frmMapEdit* f = Open();
    // Keypad numbers and SNs clash only within one base, and base 0 clashes with nothing by
    // address. A seat never clashes with its own values, while seat numbers clash whatever the
    // base.
    const struct {
        const char* name;
        int row, col, seatNo, baseNo, keyNo;
        const char* sn;
        bool ok;
        const char* box;
    } cases[] = {
        {"same base and keypad", 1, 2, 0, 1, 1, "", false, "座位地址不唯一\n键盘编号=1\n键盘SN="},
        {"own keypad again", 1, 1, 0, 1, 1, "", true, ""},
        {"keypad of another base", 1, 1, 0, 1, 4, "", true, ""},
        {"equal SN on the same base", 1, 1, 0, 1, 77, "SN0000000002", false,
         "座位地址不唯一\n键盘编号=77\n键盘SN=SN0000000002"},
        {"equal SN on another base", 1, 4, 0, 2, 77, "SN0000000001", true, ""},
        {"base 0 takes anything", 1, 3, 0, 0, 1, "SN0000000001", true, ""},
        {"seat number of another seat", 1, 1, 2, 0, 0, "", false, "座位编号2不唯一"},
        {"own seat number", 1, 2, 2, 0, 0, "", true, ""},
    };
    for (const auto& c : cases) {
        Boxes().clear();
        EXPECT_EQ(f->JudgeSeatSet(c.row, c.col, int16_t(c.seatNo), int16_t(c.baseNo), int16_t(c.keyNo),
                                  QString::fromLatin1(c.sn), false),
                  c.ok)
            << c.name;
        // A refused value leaves exactly one message box, and an accepted value leaves none.
        EXPECT_EQ(LastBox(), QString::fromUtf8(c.box)) << c.name;
    }
    // Addressing on the map stops at the first clash, in map order.
    auto* map = Ctl<utlSeatMap>("utlSeatMap");
    // Entry 3 addresses the selected cells from utlSeatKeyNo upward. Cell (1,2) would get keypad
    // 1, which seat (1,1) on base 1 already has, so the walk stops with both selected cells
    // unchanged.
    f->SeatSetClick(3);
    map->setCellSelect(1, 2, true);
    map->setCellSelect(1, 3, true);
    Ctl<utlNumText>("utlSeatKeyNo")->setValue(1);
    Boxes().clear();
    Click("cmdSeatSet");
    EXPECT_EQ(LastBox(), "座位地址不唯一\n键盘编号=1\n键盘SN=");
    EXPECT_EQ(At(1, 2).keyNo, 2);
    EXPECT_EQ(At(1, 3).keyNo, 3) << "the walk stopped before it";
    // An SN must be exactly 12 characters or empty, so a five-character SN is refused.
    Ctl<QLineEdit>("txtKeySN")->setText("ABCDE");
    Click("cmdSeatSet");
    EXPECT_EQ(LastBox(), "键盘SN长度须为12或不填！");
}

TEST_F(MapEdit, AVotedMeetingLocksTheMap)
{
    StoreGrid(2, 2);
    // A motion with state 1 locks the map, both for the layout tools and for the seat table.
    ASSERT_EQ(AdoConnExecute("Insert Into T_YA(ya_name, ya_state) Values('x', 1)"), 1);
    frmMapEdit* f = Open();
    const QString before = LetSeatMap();
    for (const char* cmd : {"cmdSeatSet", "cmdMenu3"}) {
        Boxes().clear();
        Click(cmd);
        EXPECT_EQ(LastBox(), "已有议案表决，不能修改座席图") << cmd;
    }
    EXPECT_TRUE(Ctl<QFrame>("picSeatTable")->isHidden());
    EXPECT_EQ(LetSeatMap(), before);
    EXPECT_FALSE(f->JudgeMapLocked() == false);
}

TEST_F(MapEdit, TableListsCellsInMapOrderAndFiltersKeystrokes)
{
    StoreGrid(2, 3);
    frmMapEdit* f = Open();
    Click("cmdMenu3");
    ASSERT_FALSE(Ctl<QFrame>("picSeatTable")->isHidden());
    auto* grid = Ctl<QTableWidget>("mshSeatTable");
    // There is one table row per cell, 2 × 3.
    ASSERT_EQ(grid->rowCount(), 6);
    const char* positions[] = {"1行 1列", "1行 2列", "1行 3列", "2行 1列", "2行 2列", "2行 3列"};
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(Cell(r, 0), QString::fromUtf8(positions[r - 1]));

    auto* editor = Ctl<QLineEdit>("txtInputValue");
    // Each case types into data row 1. Letters are dropped from numbers ("12a" gives 12) and a
    // pasted negative becomes 0. Keypad 5000 is cut to 4096, a state other than 0 or 1 becomes 0,
    // and SN text is kept as typed. "40000" in column 3 overflows, so the last keystroke is
    // refused, leaving 4000, and a message is shown.
    const struct {
        int col;
        const char* typed;
        const char* cell;
    } cases[] = {
        {1, "12a", "12"}, {2, "", "0"},        {6, "5000", "4096"},  {8, "7", "0"},
        {8, "1", "1"},    {7, "AB,C", "AB,C"}, {3, "40000", "4000"}, // the overflow keeps the cell
    };
    for (const auto& c : cases) {
        // The cell is reset to 0 first, so each case starts from a known value.
        SetCell(1, c.col, "0");
        grid->setCurrentCell(0, c.col);
        emit grid->cellDoubleClicked(0, c.col);
        ASSERT_TRUE(editor->isVisible());
        editor->clear();
        Boxes().clear();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // The empty case pastes instead of typing.
        if (!*c.typed)
            editor->setText("-5"); // pasted
        EXPECT_EQ(Cell(1, c.col), QString::fromLatin1(c.cell)) << c.typed;
    }
    EXPECT_FALSE(Boxes().boxes.empty()) << "the overflow is reported";
    // Enter opens the editor one row down in the same column; Up goes back.
    emit grid->cellDoubleClicked(0, 2);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(grid->currentRow(), 0);
    // Moving the current cell elsewhere hides the editor.
    grid->setCurrentCell(3, 3);
    EXPECT_FALSE(editor->isVisible());

    // Cancel leaves the seat array, and the table shows it again when reopened.
    Click("cmdSeatExit");
    EXPECT_EQ(At(1, 1).seatNo, 1);
    Click("cmdMenu3");
    EXPECT_EQ(Cell(1, 1), "1");
    (void)f;
}

TEST_F(MapEdit, TheConfirmChecksEveryRowBeforeTakingAny)
{
    StoreGrid(2, 3);
    frmMapEdit* f = Open();
    Click("cmdMenu3");
    auto* grid = Ctl<QTableWidget>("mshSeatTable");
    const QString before = LetSeatMap();
    // Each case edits the table and also makes an unrelated change in row 1. The confirm must
    // refuse, put the cursor on the row named in the message and take none of the edits. For
    // example, keypad 2 in row 4 clashes with row 2 on base 1, and the cursor goes to row 2.
    const struct {
        const char* name;
        std::vector<std::tuple<int, int, const char*>> edits;
        const char* box;
        int cursorRow; // data row
    } cases[] = {
        {"seat 3 twice", {{2, 1, "3"}, {5, 1, "3"}}, "座位编号3不唯一", 2},
        {"an aisle with a seat's number", {{6, 8, "1"}, {6, 1, "2"}}, "座位编号2不唯一", 6},
        {"keypad twice on one base", {{4, 6, "2"}}, "座位1-2地址不唯一", 2},
        {"a 16-bit overflow", {{6, 6, "70000"}}, "错误6，溢出", 6},
        {"an SN with a separator", {{5, 7, "AB/CD"}}, "第5行的键盘SN“AB/CD”含有“,”或“/”，不能保存！", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->FlashSeatTable(true);
        for (const auto& [r, col, text] : c.edits)
            SetCell(r, col, QString::fromUtf8(text));
        SetCell(1, 2, "9"); // a change that must not be taken either
        grid->setCurrentCell(0, 0);
        Boxes().clear();
        Click("cmdSeatSave");
        EXPECT_EQ(LastBox(), QString::fromUtf8(c.box));
        EXPECT_EQ(grid->currentRow() + 1, c.cursorRow);
        EXPECT_FALSE(Ctl<QFrame>("picSeatTable")->isHidden());
        EXPECT_EQ(LetSeatMap(), before);
    }
    // A clean table is taken, aisle included, and the map shows it.
    f->FlashSeatTable(true);
    // Row 3 becomes an aisle with seat 0, which leaves 5 seats; row 2's new SN is taken as well.
    SetCell(3, 8, "1");
    SetCell(3, 1, "0");
    SetCell(2, 7, "SN-CHANGED-1");
    Click("cmdSeatSave");
    EXPECT_TRUE(Ctl<QFrame>("picSeatTable")->isHidden());
    EXPECT_EQ(gtSeatMap(1, 3).lSeatState, ssAisle);
    EXPECT_EQ(gtSeatMap(1, 2).sKeySN, "SN-CHANGED-1");
    EXPECT_EQ(giSeatCount, 5);
}

TEST_F(MapEdit, SaveWritesBothDatabasesOrReportsAndKeepsTheScreen)
{
    StoreGrid(1, 3);
    frmMapEdit* f = Open();
    gtSeatMap(1, 1).iZoneNo = 4;
    const QString wanted = LetSeatMap();
    // SaveSeatMap returns 1 after writing both databases, and 2 when nothing changed since the
    // last save.
    EXPECT_EQ(f->SaveSeatMap(false), 1);
    EXPECT_EQ(StoredMaps(), (QStringList{wanted, wanted}));
    EXPECT_EQ(gsSeatMapPar, wanted);
    EXPECT_TRUE(f->mapSaved());
    EXPECT_EQ(f->SaveSeatMap(true), 2) << "nothing to save";

    // A system database that refuses the write: nothing changes and the screen stays.
    ASSERT_GE(gAdoConnSys->execute(
                  "Create Trigger no_up Before Update On T_ZX Begin Select Raise(Abort, 'no'); End"),
              0);
    gtSeatMap(1, 2).iZoneNo = 5;
    Boxes().clear();
    Boxes().answers = {vbYes};
    // Yes answers the save question. The failed save adds a second box titled after SaveSeatMap,
    // and the screen stays open.
    f->close();
    EXPECT_TRUE(frmMapEdit::exists());
    EXPECT_EQ(StoredMaps(), (QStringList{wanted, wanted}));
    EXPECT_EQ(gsSeatMapPar, wanted);
    ASSERT_EQ(Boxes().boxes.size(), 2u);
    EXPECT_EQ(Boxes().boxes[1].title, "frmMapEdit_SaveSeatMap");
    // The trigger is dropped so the system database accepts writes again.
    ASSERT_GE(gAdoConnSys->execute("Drop Trigger no_up"), 0);
}

} // namespace
} // namespace vt::test

namespace vt::test {

TEST_F(MapEdit, SeatAndKeypadNumbersOfALargeHallDoNotOverlap)
{
    gSysPar.seatshowtxt = 2; // seat number and keypad number
    frmMapEdit* f = Open();
    ASSERT_TRUE(f);
    // A 50 x 60 grid at 1280 x 1024 still leaves cells at least 15 pixels high.
    NewGrid(50, 60);
    // on a monitor of 1280 x 1024, as the screen opens
    f->resize(1280, 1024);
    f->show();
    QCoreApplication::processEvents();
    utlSeatMap* map = Ctl<utlSeatMap>("utlSeatMap");
    ASSERT_TRUE(map);
    ASSERT_GE(map->CellHeight(), 15);
    // Without antialiasing, every text pixel is exactly its set colour, so exact colour matches
    // find all of it.
    map->FontText().setStyleStrategy(QFont::NoAntialias);
    map->FontNote().setStyleStrategy(QFont::NoAntialias);
    map->setColorSeatText(0x00FFFF); // yellow seat numbers
    map->setColorNote(0xFFFFFF);     // white keypad numbers
    map->DrawMap();
    const QImage& img = map->Surface();
    const QRgb yellow = qRgb(255, 255, 0), white = qRgb(255, 255, 255);
    // The last, a middle and the first cell, each given as (column, row).
    for (const QPoint& at : {QPoint(60, 50), QPoint(30, 25), QPoint(1, 1)}) {
        SCOPED_TRACE(testing::Message() << "row " << at.y() << " col " << at.x());
        const QRect cell = map->CellRect(at.y(), at.x());
        QRect seat, key;
        // Border pixels are skipped, and the pixels of each colour are merged into one bounding
        // box.
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x) {
                // Alpha is forced to opaque so only the colour is compared.
                const QRgb p = img.pixel(x, y) | 0xFF000000u;
                if (p == yellow)
                    seat |= QRect(x, y, 1, 1);
                else if (p == white)
                    key |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(seat.isEmpty()) << "the seat number shows";
        // a keypad number too small to read is left out, never drawn over the seat number
        if (!key.isEmpty()) {
            EXPECT_FALSE(seat.intersects(key));
        }
    }
}

} // namespace vt::test
