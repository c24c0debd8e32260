// Device maintenance against the simulated base: base-station and keypad
// configuration, the keypad tests with their fault list, key tags and fonts.
#include "MapEditFixture.h"

#include "core/IniFile.h"
#include "data/mdlKeyTable.h"

#include <QCheckBox>
#include <QFile>

namespace vt::test {
namespace {

// Tests drive the screen through its controls and the simulated base sim. WaitUntil waits for the
// simulator's replies, and Deliver flushes the events those replies post.
class MapEditDevices : public MapEditFixture {
protected:
    // Opens the screen on a row of five seats (keypads 1 to 5) with the base online.
    frmMapEdit* OpenOnline(int16_t model = 0)
    {
        // The model is set before Open, since the screen takes its battery threshold from the
        // model in force when it opens.
        gSysPar.keyboardtype = model;
        StoreGrid(1, 5);
        EXPECT_TRUE(Online());
        return Open();
    }
    // The colour the seat's cell is painted in, read beside its captions.
    static QColor SeatColour(int row, int col)
    {
        auto* map = Ctl<utlSeatMap>("utlSeatMap");
        const QRect r = map->CellRect(row, col);
        // The sample is taken 4 pixels inside the cell's top-left corner, clear of the captions,
        // so it reads the fill colour.
        return map->Surface().pixelColor(r.left() + 4, r.top() + 4);
    }
    static QStringList FaultRows()
    {
        QStringList out;
        auto* lv = Ctl<QTreeWidget>("LvScan");
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(0) + QLatin1Char('/') + lv->topLevelItem(i)->text(1);
        return out;
    }
};

TEST_F(MapEditDevices, BaseIsWrittenOnlyAfterARead)
{
    OpenOnline();
    EXPECT_EQ(Ctl<QLabel>("lblBaseOnline")->text(), "基站 1 连接成功");
    // Both write buttons stay disabled until a configuration has been read from the base.
    EXPECT_FALSE(Ctl<QPushButton>("cmdBaseIni2")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>("cmdBaseIni3")->isEnabled());

    Click("cmdBaseIni1");
    // The read answer arrives asynchronously, and labBase is filled when it does.
    ASSERT_TRUE(WaitUntil([] { return !Ctl<QLabel>("labBase")->text().isEmpty(); }));
    EXPECT_EQ(Ctl<QLabel>("labBase")->text(), "收到基站1配置 ");
    EXPECT_EQ(Ctl<QComboBox>("cboBaseID3")->currentText(), "8");
    EXPECT_EQ(Ctl<utlNumText>("untBaseZoneMax")->Value(), 4096);
    ASSERT_TRUE(Ctl<QPushButton>("cmdBaseIni2")->isEnabled());

    // "自动换频" from 32 wraps to 1 and writes it with the range the base holds.
    Ctl<QComboBox>("cboBaseID3")->setCurrentIndex(31);
    Click("cmdBaseIni3");
    EXPECT_EQ(Ctl<QComboBox>("cboBaseID3")->currentText(), "1");
    EXPECT_EQ(sim.channel(), 1);
    EXPECT_EQ(sim.keyIdMin(), 1);
    EXPECT_EQ(sim.keyIdMax(), 4096);
    Ctl<QComboBox>("cboBaseID3")->setCurrentIndex(4);
    Click("cmdBaseIni2");
    EXPECT_EQ(sim.channel(), 5);

    // With no channel chosen nothing is sent.
    Ctl<QComboBox>("cboBaseID3")->setCurrentIndex(-1);
    Boxes().clear();
    Click("cmdBaseIni2");
    EXPECT_EQ(sim.channel(), 5);
    EXPECT_EQ(LastBox(), "请先选择基站频点！");

    // An answer shows what the base holds, and a later write keeps its range.
    frmMapEdit::instance()->baseManageBaseConfig(2, 5, 1, 120, 3);
    EXPECT_EQ(Ctl<utlNumText>("untBaseID0")->Value(), 2);
    EXPECT_EQ(Ctl<QComboBox>("cboBaseID3")->currentText(), "5");
    EXPECT_EQ(Ctl<QLabel>("labBase")->text(), "收到基站2配置 ");
    // Channel 40 has no entry in the combo, so the selection is cleared to -1.
    frmMapEdit::instance()->baseManageBaseConfig(1, 40, 1, 120, 3);
    EXPECT_EQ(Ctl<QComboBox>("cboBaseID3")->currentIndex(), -1);
    // BaseOnline with state 0 shows the connection as failed.
    frmMapEdit::instance()->BaseOnline(3, 0);
    EXPECT_EQ(Ctl<QLabel>("lblBaseOnline")->text(), "基站连接失败");
}

TEST_F(MapEditDevices, AutomaticWritingNumbersKeypadsOneAfterAnother)
{
    frmMapEdit* f = OpenOnline();
    // Keypads 11, 12 and 13 are held in configuration mode, so each one takes the next number
    // written.
    for (int k : {11, 12, 13})
        ASSERT_TRUE(sim.holdConfig(k, true));
    Ctl<utlNumText>("untID0")->setValue(7);
    // Write mode 1 is the automatic run. It keeps the menu and test buttons disabled and
    // cmdStopWrite enabled until it ends.
    Ctl<QRadioButton>("optKeyIniWr1")->setChecked(true);
    Click("cmdWrite");
    EXPECT_TRUE(f->autoSetKeyRunning());
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu0")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>("cmdScan1")->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>("cmdStopWrite")->isEnabled());
    for (int n : {7, 8, 9}) {
        // Each accepted write moves untID0 on by one, and the timer tick is run by hand to send
        // the next write. Number 7 goes to keypad 11, 8 to 12 and 9 to 13, which leaves 10.
        ASSERT_TRUE(WaitUntil([n] { return Ctl<utlNumText>("untID0")->Value() == n + 1; })) << n;
        EXPECT_EQ(Ctl<QLabel>("labKey")->text(), QStringLiteral("收到键盘配置 %1").arg(n));
        f->tmrAutoSetKey_Timer();
    }
    for (int n : {7, 8, 9}) {
        // Keypads that took a number leave configuration mode.
        ASSERT_NE(sim.keypad(n), nullptr) << n;
        EXPECT_FALSE(sim.keypad(n)->inConfig);
    }
    // Nobody takes 10: the number waits for the next keypad.
    f->tmrAutoSetKey_Timer();
    Deliver();
    // A tick with no keypad in configuration mode leaves the number at 10.
    EXPECT_EQ(Ctl<utlNumText>("untID0")->Value(), 10);

    // The highest number ends it.
    Ctl<utlNumText>("untID0")->setValue(4096);
    ASSERT_TRUE(sim.holdConfig(14, true));
    f->tmrAutoSetKey_Timer();
    ASSERT_TRUE(WaitUntil([f] { return !f->autoSetKeyRunning(); }));
    EXPECT_TRUE(Ctl<QPushButton>("cmdMenu0")->isEnabled());
    // Keypad 14 took 4096 before the run stopped.
    EXPECT_NE(sim.keypad(4096), nullptr);

    // Write mode 0: one write, no timer.
    Ctl<QRadioButton>("optKeyIniWr0")->setChecked(true);
    ASSERT_TRUE(sim.holdConfig(15, true));
    Ctl<utlNumText>("untID0")->setValue(30);
    Click("cmdWrite");
    // In mode 0 the write is sent once, no timer runs, and untID0 is not advanced.
    EXPECT_FALSE(f->autoSetKeyRunning());
    ASSERT_TRUE(WaitUntil([] { return Ctl<QLabel>("labKey")->text() == "收到键盘配置 30"; }));
    EXPECT_EQ(Ctl<utlNumText>("untID0")->Value(), 30);
}

TEST_F(MapEditDevices, PowerOffAndShowNumbersReachEveryKeypad)
{
    OpenOnline();
    Ctl<QRadioButton>("optType0")->click();
    EXPECT_TRUE(Ctl<QFrame>("fraScan")->isHidden());
    // cmdMenu4 sends every keypad its own number to show. The loop then checks every simulated
    // keypad, not only keypad 20.
    Click("cmdMenu4");
    ASSERT_TRUE(WaitUntil([this] { return sim.keypad(20)->display == "20"; }));
    for (const auto& k : sim.keypads())
        EXPECT_EQ(k.display, QString::number(k.keyId));
    // cmdMenu1 powers every keypad off.
    Click("cmdMenu1");
    ASSERT_TRUE(WaitUntil([this] { return !sim.keypad(20)->powered; }));
    for (const auto& k : sim.keypads())
        EXPECT_FALSE(k.powered) << k.keyId;
}

TEST_F(MapEditDevices, OnlineTestMarksWeakBatteriesByTheModelsThreshold)
{
    frmMapEdit* f = OpenOnline(4);
    // With model 4 the threshold is 3.6 V, so 3.55 is weak and 3.6 is not. Keypad 5 is powered off
    // and never answers.
    sim.setBattery(1, 3.55);
    sim.setBattery(2, 3.6);
    sim.setPower(5, false);
    Click("cmdScan1");
    ASSERT_TRUE(f->testRunning());
    EXPECT_EQ(gScanType, skHardwareTest);
    EXPECT_FALSE(Ctl<QPushButton>("cmdMenu2")->isEnabled());
    // Seat 4 is the last seat that answers, so its value marks the end of the round.
    ASSERT_TRUE(WaitUntil([] { return !gtSeatMap(1, 4).sTestValue.isEmpty(); }));
    Deliver();
    EXPECT_EQ(gtSeatMap(1, 1).sTestValue, "1");
    EXPECT_EQ(gtSeatMap(1, 2).sTestValue, "3.6");
    EXPECT_TRUE(gtSeatMap(1, 5).sTestValue.isEmpty());
    // Red marks the weak seat and blue a seat that answered normally; the seat that never answered
    // is not blue.
    EXPECT_EQ(SeatColour(1, 1), QColor(Qt::red));
    EXPECT_EQ(SeatColour(1, 2), QColor(Qt::blue));
    EXPECT_NE(SeatColour(1, 5), QColor(Qt::blue));
    // Keypad 2's entry in gtKey is marked pressed by its answer.
    EXPECT_TRUE(gtKey[size_t(FindKeyIndex("2"))].bPressed);
    Click("cmdScan0");
    EXPECT_FALSE(f->testRunning());
    // Once stopped, the scan owner reads SdkTarget::Count, the same value seen after every stop in
    // these tests.
    EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);
    // Only weak keypads are listed; one that never answered is not.
    Click("cmdNoScan");
    EXPECT_EQ(FaultRows(), QStringList{"1/1"});
    EXPECT_EQ(Ctl<QLabel>("slabNoKey")->text(), "1");
    // Four seats answered; keypad 5 did not.
    EXPECT_EQ(f->GetPressedCount(), 4);

    // Folding the layout or detail panel stops a running test; the keypad panel does not.
    Click("cmdScan2");
    emit Ctl<utlXPGroup>("utlXPGroup1")->ExpandChange();
    EXPECT_TRUE(f->testRunning());
    emit Ctl<utlXPGroup>("utlXPGroup3")->ExpandChange();
    EXPECT_FALSE(f->testRunning());
    EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);
}

TEST_F(MapEditDevices, SignInTestListsSeatsWithoutAKeyAcrossStopAndContinue)
{
    frmMapEdit* f = OpenOnline();
    auto* style = Ctl<QComboBox>("cboScanStyle");
    Click("cmdNoScan");
    // Index 1 of cboScanStyle selects the sign-in test, which switches the legend and empties the
    // fault list.
    style->setCurrentIndex(1);
    EXPECT_EQ(f->testLegend(), 0);
    EXPECT_EQ(Ctl<QLabel>("sLabScanSign2")->text(), "有按键");
    EXPECT_EQ(Ctl<QTreeWidget>("LvScan")->topLevelItemCount(), 0);

    Click("cmdScan1");
    ASSERT_EQ(sim.scanOwner(), SdkTarget::Signin);
    // Key "3" paints seat 1 green and key "0" paints seat 2 blue. As the list below shows, seat 2
    // still counts as a seat without a key.
    ASSERT_TRUE(sim.pressKey(1, "3"));
    ASSERT_TRUE(sim.pressKey(2, "0"));
    ASSERT_TRUE(WaitUntil([] { return !gtSeatMap(1, 2).sTestValue.isEmpty(); }));
    EXPECT_EQ(SeatColour(1, 1), QColor(Qt::green));
    EXPECT_EQ(SeatColour(1, 2), QColor(Qt::blue));
    Click("cmdScan0");
    Click("cmdNoScan");
    EXPECT_EQ(FaultRows(), (QStringList{"2/2", "3/3", "4/4", "5/5"}));

    Click("cmdScan2"); // continue keeps the earlier answers
    ASSERT_TRUE(sim.pressKey(3, "1"));
    ASSERT_TRUE(WaitUntil([] { return !gtSeatMap(1, 3).sTestValue.isEmpty(); }));
    Click("cmdScan0");
    Click("cmdNoScan");
    // Seat 3 pressed "1" during the continued test, so it drops out, and seats 2, 4 and 5 remain.
    EXPECT_EQ(FaultRows(), (QStringList{"2/2", "4/4", "5/5"}));
    Click("cmdScan1"); // start empties them
    Click("cmdScan0");
    Click("cmdNoScan");
    EXPECT_EQ(FaultRows().size(), 5);

    // A tag no seat carries changes nothing; the stop reaches the test that runs.
    f->ShowPress("999", "1");
    style->setCurrentIndex(0);
    // Style 0 starts a hardware test. Switching the combo back to sign-in while it runs must not
    // redirect the stop.
    Click("cmdScan1");
    ASSERT_EQ(sim.scanOwner(), SdkTarget::HardwareTest);
    style->setCurrentIndex(1);
    Click("cmdScan0");
    EXPECT_EQ(sim.scanOwner(), SdkTarget::Count);
}

TEST_F(MapEditDevices, IdentificationBySNCorrectsTheBaseOnce)
{
    OpenOnline();
    ASSERT_EQ(sim.matchMode(), 1);
    frmSDK* host = frmSDK::instance();
    auto* tag = Ctl<QComboBox>("cbSeatShowKeyTag");
    tag->setCurrentIndex(0);
    // Emitted by hand, because setCurrentIndex alone does not emit activated. Choosing the entry
    // already in force schedules nothing.
    emit tag->activated(0);
    EXPECT_FALSE(host->delayPending()) << "the identification in force asks nothing";

    tag->setCurrentIndex(1);
    emit tag->activated(1);
    EXPECT_EQ(gSysPar.seatshowkeytag, 1);
    // Choosing index 1 stores it and schedules a delayed step. Running tmrDelay_Timer by hand
    // switches the base to match mode 4, and it is still 4 after Deliver, so the change is made
    // once.
    ASSERT_TRUE(WaitUntil([host] { return host->delayPending(); }));
    host->tmrDelay_Timer();
    ASSERT_TRUE(WaitUntil([this] { return sim.matchMode() == 4; }));
    Deliver();
    EXPECT_EQ(sim.matchMode(), 4);
    // Seats now answer by SN.
    auto* map = Ctl<utlSeatMap>("utlSeatMap");
    map->setRow(1);
    map->setCol(2);
    // The seat's right footnote now shows the keypad SN; seat 2 carries SnFor(2).
    EXPECT_EQ(map->SeatRightFootnote(), SimBaseStation::SnFor(2));
    Click("cmdScan1");
    ASSERT_TRUE(WaitUntil([] { return !gtSeatMap(1, 2).sTestValue.isEmpty(); }));
    Click("cmdScan0");
    // Closing the screen writes the key-tag choice into the ini file.
    CloseScreen();
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "syspar", "seatshowkeytag", "x"), "1");
}

TEST_F(MapEditDevices, SeatFontsAreStoredWholeAndACancelWritesNothing)
{
    OpenOnline();
    std::optional<FontDialogResult> answer;
    // The handler returns whatever answer holds at call time, and an empty answer is a cancelled
    // dialog. previous is kept so it can be restored.
    const FontDialogHandler previous = SetFontDialogHandler([&](const FontDialogRequest&) { return answer; });
    const auto iniText = [] {
        QFile f(gSysPath.VoteIni);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = iniText();
    Click("cmdMenu5");
    // A cancelled dialog leaves the ini file byte for byte unchanged.
    EXPECT_EQ(iniText(), before);

    QFont chosen(QStringLiteral("Noto Sans CJK SC"));
    chosen.setPointSizeF(10.5);
    chosen.setBold(true);
    // Colour 0x0000FF is stored as its decimal value 255, and size 10.5 is stored as 10.
    answer = FontDialogResult{chosen, 0x0000FF};
    Click("cmdMenu5");
    // Restored right after the click, before any assertion can end the test.
    SetFontDialogHandler(previous);
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "seattxtfont", "size", "none"), "10");
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "seattxtfont", "bold", "none"), "1");
    EXPECT_EQ(IniFile::read(gSysPath.VoteIni, "seattxtfont", "forecolor", "none"), "255");
    EXPECT_EQ(Ctl<utlSeatMap>("utlSeatMap")->FontText().pointSize(), 10);
    EXPECT_EQ(Ctl<utlSeatMap>("utlSeatMap")->ColorSeatText(), 255);

    // Caption mode 1 shows the key tags only.
    auto* show = Ctl<QComboBox>("cboSeatShow");
    show->setCurrentIndex(1);
    // Emitted by hand, because setCurrentIndex does not emit activated.
    emit show->activated(1);
    EXPECT_EQ(Ctl<utlSeatMap>("utlSeatMap")->VisibleSeatTxt(), 4);
    EXPECT_TRUE(Ctl<QLabel>("labSeatTxt0")->isHidden());
    EXPECT_FALSE(Ctl<QLabel>("labSeatTxt1")->isHidden());
}

} // namespace
} // namespace vt::test
