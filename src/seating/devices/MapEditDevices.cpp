// Device maintenance: base-station and keypad configuration, the keypad
// test with its legend and fault list, and the seat captions and fonts.
#include "controls/utlSeatMap.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/VbColor.h"
#include "core/mdlIniFile.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/mdlDialog.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlSysDB.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "seating/devices/MapEditCommon.h"
#include "seating/devices/frmMapEdit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

namespace vt {

namespace {

constexpr int32_t kMenuTextColour = int32_t(0x80000007u);
constexpr int32_t kBlue = 0x00FF0000;
constexpr int32_t kGreen = 0x0000FF00;
constexpr int32_t kRed = 0x000000FF;

// Sets the label's background role to the converted colour.
void Paint(QLabel* box, int32_t colour)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, FromVbColor(colour));
    box->setPalette(pal);
}

} // namespace

// ---- Base station ---------------------------------------------------------

void frmMapEdit::BaseOnline(int16_t BaseID, int16_t BaseState)
{
    QPalette pal = lblBaseOnline->palette();
    // Only state 1 counts as connected; any other value is shown as a failure in red.
    if (BaseState == 1) {
        lblBaseOnline->setText(QStringLiteral("基站 ") + QString::number(BaseID) +
                               QStringLiteral(" 连接成功"));
        pal.setColor(QPalette::WindowText, Qt::black);
    } else {
        lblBaseOnline->setText(QStringLiteral("基站连接失败"));
        pal.setColor(QPalette::WindowText, FromVbColor(kRed));
    }
    lblBaseOnline->setPalette(pal);
}

void frmMapEdit::BaseRead()
{
    // This only sends the request; the fields are filled when the configuration arrives in
    // baseManageBaseConfig.
    ShowBaseInfo(QString());
    frmSDK::instance()->baseManage()->ReadConfig(0);
}

void frmMapEdit::BaseWrite()
{
    ShowBaseInfo(QString());
    if (cboBaseID3->currentIndex() < 0) {
        // Channel 0 would take the base off the air.
        ShowBaseInfo(QStringLiteral("请选择基站频点"));
        MsgBox(QStringLiteral("请先选择基站频点！"), vbInformation, QStringLiteral("提示"));
        return;
    }
    // The ID and zone values are rounded to the nearest integer. The channel is the leading number
    // of the combo text.
    frmSDK::instance()->baseManage()->WriteConfig(
        0, int(std::lround(untBaseID0->Value())), int(LeadingNumber(cboBaseID3->currentText())),
        int(std::lround(untBaseZoneMin->Value())), int(std::lround(untBaseZoneMax->Value())), 0);
}

void frmMapEdit::BaseAutoChannel()
{
    const int i = cboBaseID3->currentIndex();
    // Steps to the next channel and wraps to the first. With 10 entries, index 9 goes to 0, and so
    // does no selection; the new channel is then written.
    cboBaseID3->setCurrentIndex(i < 0 || i + 1 >= cboBaseID3->count() ? 0 : i + 1);
    BaseWrite();
}

void frmMapEdit::baseManageBaseConfig(int16_t BaseID, int16_t BaseChannel, int16_t KeyIDMin, int16_t KeyIDMax,
                                      int16_t)
{
    GuardedRun(QStringLiteral("frmMapEdit_BaseIni"), [&] {
        untBaseID0->setValue(BaseID);
        SetComboText(cboBaseID3, QString::number(BaseChannel));
        untBaseZoneMin->setValue(KeyIDMin);
        untBaseZoneMax->setValue(KeyIDMax);
        ShowBaseInfo(QStringLiteral("收到基站") + QString::number(BaseID) + QStringLiteral("配置 "));
        // The base's own range is known now, so a write keeps it.
        const bool canWrite = gOperatorLevel > 1;
        cmdBaseIni2->setEnabled(canWrite);
        cmdBaseIni3->setEnabled(canWrite);
    });
}

// ---- Keypads ----------------------------------------------------------------

void frmMapEdit::KeyRead()
{
    ShowKeyInfo(QString());
    frmSDK::instance()->keypadManage()->ReadConfig();
}

void frmMapEdit::KeyWrite()
{
    ShowKeyInfo(QString());
    // Choice 1 starts a repeating write; any other choice stops the timer, leaving a single write.
    if (optKeyIniWr[1]->isChecked()) {
        SetKeyButtons(false);
        tmrAutoSetKey->start();
    } else {
        tmrAutoSetKey->stop();
    }
    // The first write goes out at once, without waiting a timer period.
    tmrAutoSetKey_Timer();
}

void frmMapEdit::tmrAutoSetKey_Timer()
{
    frmSDK::instance()->keypadManage()->WriteConfig(int(std::lround(untID0->Value())),
                                                    int(std::lround(untID1->Value())), 1);
}

bool frmMapEdit::autoSetKeyRunning() const { return tmrAutoSetKey->isActive(); }

void frmMapEdit::KeyStopWrite()
{
    SetKeyButtons(true);
    tmrAutoSetKey->stop();
}

// Enables or disables the key and menu buttons together, with exceptions for layout buttons and a
// running test.
void frmMapEdit::SetKeyButtons(bool enabled)
{
    CmdRead->setEnabled(enabled);
    cmdWrite->setEnabled(enabled);
    for (QPushButton* b : cmdScan)
        b->setEnabled(enabled);
    for (int i = 0; i < int(cmdMenu.size()); ++i) {
        // Saving and the table stay off for a read-only operator and during a test.
        const bool layout = i == 2 || i == 3;
        cmdMenu[i]->setEnabled(enabled && !(layout && (gOperatorLevel <= 1 || mbTestRunning)));
    }
    // While a test runs, the two start buttons stay off even when the rest are enabled.
    if (enabled && mbTestRunning) {
        cmdScan[1]->setEnabled(false);
        cmdScan[2]->setEnabled(false);
    }
}

void frmMapEdit::KeyConfig(int32_t KeyID, int32_t OffTime)
{
    GuardedRun(QStringLiteral("frmMapEdit_ReceiveKeyIni"), [&] {
        untID0->setValue(KeyID);
        untID1->setValue(OffTime);
        ShowKeyInfo(QStringLiteral("收到键盘配置 ") + QString::number(KeyID));
        // Outside the automatic write, a received configuration is only displayed.
        if (!tmrAutoSetKey->isActive())
            return;
        // Each reply raises the ID for the next timer write, so a reply for 10 makes the next
        // write 11. At the field's maximum the automatic write stops.
        if (untID0->Value() < untID0->Max())
            untID0->setValue(untID0->Value() + 1);
        else
            KeyStopWrite();
    });
}

// ---- Keypad test --------------------------------------------------------------

int32_t frmMapEdit::LegendColor(int index) const
{
    // Index 0 and 1 have fixed colours. Any other index uses green for legend 0 and red for legend
    // 1.
    switch (index) {
    case 0:
        return kMenuTextColour;
    case 1:
        return kBlue;
    default:
        return miTestLegend == 0 ? kGreen : kRed;
    }
}

void frmMapEdit::ApplyTestLegend(int index)
{
    GuardedRun(QStringLiteral("frmMapEdit_optTest_Click"), [&] {
        // Only legends 0 and 1 are accepted; other indices change nothing.
        if (index != 0 && index != 1)
            return;
        miTestLegend = index;
        sLabScanSign[0]->setText(QStringLiteral("未扫描"));
        sLabScanSign[1]->setText(index == 0 ? QStringLiteral("已扫描") : QStringLiteral("正常"));
        sLabScanSign[2]->setText(index == 0 ? QStringLiteral("有按键") : QStringLiteral("弱电"));
        for (int i = 0; i < 3; ++i)
            Paint(picSign[i], LegendColor(i));
        labScan->setText(index == 0 ? QStringLiteral("未扫描") : QStringLiteral("弱电"));
        slabNoKey->move(TwipsToPx(index == 0 ? 825 : 685), slabNoKey->y());
        // The list is emptied because its rows belong to the previous legend.
        IniLvScan();
    });
}

void frmMapEdit::IniLvScan()
{
    LvScan->clear();
    LvScan->setColumnCount(2);
    LvScan->setHeaderLabels({QStringLiteral("座号"), QStringLiteral("键盘")});
    LvScan->setColumnWidth(0, TwipsToPx(550));
    LvScan->setColumnWidth(1, TwipsToPx(1600));
}

void frmMapEdit::ScanBoxKey(int iCmd)
{
    GuardedRun(QStringLiteral("frmMapEdit_ScanBoxKey"), [&] {
        frmSDK* host = frmSDK::instance();
        // Commands 1 and 2 start a test. 1 also redraws the map and clears earlier test values.
        if (iCmd == 1 || iCmd == 2) {
            const int saved = SaveSeatMap(true);
            // A result of 0 from saving the map cancels the start, and 2 requires a redraw.
            if (saved == 0)
                return;
            if (saved == 2)
                seatMap->DrawMap();
            seatMap->setEditMode(false);
            if (iCmd == 1) {
                seatMap->DrawMap();
                ClearSeatTestValue();
            }
            // The tag index is rebuilt before any press can arrive.
            RebuildTagIndex();
            // The style is remembered so the stop goes to the test that was started.
            miRunningStyle = cboScanStyle->currentIndex();
            // Style 0 runs the hardware test with battery reports; any other style runs sign-in.
            if (miRunningStyle == 0) {
                SetSingleScanMode(skHardwareTest);
                HardwareTest* t = host->hardwareTest();
                t->SetTestMode(0);
                t->SetTestMode(0);
                t->SetRounds(0);
                t->SetReportBattery(1);
                t->Start();
            } else {
                SetSingleScanMode(skSignIn);
                Signin* s = host->signin();
                s->SetSignMode(0);
                s->SetReportOnce(0);
                s->SetNewSignin(0);
                s->Start();
            }
            mbTestRunning = true;
            cmdScan[0]->setEnabled(true);
            cmdScan[1]->setEnabled(false);
            cmdScan[2]->setEnabled(false);
            cmdMenu[2]->setEnabled(false);
            cmdMenu[3]->setEnabled(false);
        } else if (iCmd == 0) {
            // The stop reaches the test that was started, whatever the style shows now.
            const int style =
                mbTestRunning && miRunningStyle >= 0 ? miRunningStyle : cboScanStyle->currentIndex();
            if (style == 0)
                host->hardwareTest()->Stop();
            else
                host->signin()->Stop();
            mbTestRunning = false;
            miRunningStyle = -1;
            cmdScan[1]->setEnabled(true);
            cmdScan[2]->setEnabled(true);
            cmdMenu[2]->setEnabled(gOperatorLevel > 1);
            cmdMenu[3]->setEnabled(gOperatorLevel > 1);
            // Map editing returns only while the meeting has no vote.
            if (!mbMeetVoted)
                seatMap->setEditMode(true);
        }
    });
}

void frmMapEdit::ShowPress(const QString& sKeyTag, const QString& sKey)
{
    const auto hit = mTagIndex.constFind(sKeyTag);
    if (hit == mTagIndex.constEnd() || gtSeatMap.cols() < 1)
        return;
    // The index holds a 1-based position in row-major order. With 10 columns, position 23 gives
    // row 3, column 3.
    const int row = (*hit - 1) / gtSeatMap.cols() + 1, col = (*hit - 1) % gtSeatMap.cols() + 1;
    if (!gtSeatMap.contains(row, col))
        return;
    SeatType& seat = gtSeatMap(row, col);
    seat.sTestValue = sKey;
    int32_t colour = 0;
    // Outside both scan modes the value is stored, but the seat is not recoloured.
    if (TestColour(sKey, colour)) {
        // A weak battery is kept as "1", which the fault list of the online test lists.
        if (gScanType == skHardwareTest && float(mdLowVoltage) > float(LeadingNumber(sKey)))
            seat.sTestValue = QStringLiteral("1");
        seatMap->SetAvileSeatShow(int16_t(row), int16_t(col), colour);
    }
    SetKeyPressed(sKeyTag, true);
}

bool frmMapEdit::TestColour(const QString& value, int32_t& colour) const
{
    if (gScanType == skSignIn) {
        // In sign-in, a value above 0 takes legend colour 2, otherwise colour 1.
        colour = LegendColor(LeadingNumber(value) > 0 ? 2 : 1);
        return true;
    }
    if (gScanType == skHardwareTest) {
        // In the hardware test, a reading below the model's threshold takes colour 2.
        colour = LegendColor(float(mdLowVoltage) > float(LeadingNumber(value)) ? 2 : 1);
        return true;
    }
    return false;
}

void frmMapEdit::ShowScanID(const QString& text) { txtScanID->setText(text); }

void frmMapEdit::RefreshFaultList()
{
    GuardedRun(QStringLiteral("frmMapEdit_cmdNoScan_Click"), [&] {
        LvScan->clear();
        QList<QTreeWidgetItem*> items;
        for (int r = 1; r <= gtSeatMap.rows(); ++r)
            for (int c = 1; c <= gtSeatMap.cols(); ++c) {
                const SeatType& s = gtSeatMap(r, c);
                // Lists the seats whose leading number equals the legend index: 0 for legend 0,
                // and the weak-battery "1" for legend 1.
                if (s.lSeatState == ssSeat && LeadingNumber(s.sTestValue) == miTestLegend)
                    items << new QTreeWidgetItem(
                        QStringList{QString::number(s.iSeatNo), GetSeatKeyTag(int16_t(r), int16_t(c))});
            }
        LvScan->addTopLevelItems(items);
        slabNoKey->setText(QString::number(items.size()));
    });
}

bool frmMapEdit::ExportFaultList() { return ExportLVToExcel(LvScan->model()); }

int frmMapEdit::GetPressedCount() const
{
    int n = 0;
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const SeatType& s = gtSeatMap(r, c);
            // Counts seats whose test value is neither empty nor exactly "0".
            n += s.lSeatState == ssSeat && !s.sTestValue.isEmpty() && s.sTestValue != QStringLiteral("0");
        }
    return n;
}

// ---- Captions and fonts ---------------------------------------------------------

void frmMapEdit::SeatShowKeyTagClick()
{
    if (!mbFormReady)
        return;
    const int index = cbSeatShowKeyTag->currentIndex();
    // No selection, or the current setting, leaves everything unchanged.
    if (index < 0 || index == gSysPar.seatshowkeytag)
        return;
    gSysPar.seatshowkeytag = int16_t(index);
    // The new setting goes to the SDK before the map and the tags are redrawn.
    frmSDK::instance()->SetBaseAddConfig();
    FlashSeatMap(0, 0, false);
    RefreshManKeyTag();
}

void frmMapEdit::SeatShowClick() { ApplyCaptionMode(cboSeatShow->currentIndex(), mbFormReady); }

void frmMapEdit::ApplyCaptionMode(int index, bool redraw)
{
    // Combo index 0 to 2 selects the value passed to setVisibleSeatTxt. Index 0 hides the second
    // sample label, and index 1 hides the first.
    static const int modes[3] = {0, 4, 14};
    if (index < 0 || index > 2)
        return;
    seatMap->setVisibleSeatTxt(modes[index]);
    labSeatTxt[0]->setVisible(index != 1);
    labSeatTxt[1]->setVisible(index != 0);
    if (redraw)
        seatMap->DrawMap();
}

void frmMapEdit::SetSeatFont(int iType, bool bShowDlg)
{
    // Font changes are ignored while a test runs, and for any type other than 0 or 1.
    if (mbTestRunning || (iType != 0 && iType != 1))
        return;
    GuardedRun(QStringLiteral("frmMapEdit_SetSeatFont"), [&] {
        FontParType& f = iType == 0 ? gSysPar.seattxtfont : gSysPar.seatnotefont;
        if (bShowDlg) {
            std::optional<QFont> font = SeatFontOf(f);
            int32_t colour = f.ForeColor;
            if (!mdlDialog::ShowFont(font, colour) || !font)
                return;
            // Working on a copy lets fields the dialog does not set carry over and leaves f
            // unchanged until the save succeeds.
            FontParType chosen = f;
            chosen.Name = font->family();
            // For example, 10.5 points becomes 10 and 11.5 becomes 12.
            chosen.Size = int16_t(std::nearbyint(font->pointSizeF())); // halves go to the even size
            chosen.Bold = font->bold();
            chosen.Italic = font->italic();
            // A stored colour of -1 is kept, and the dialog's colour is ignored.
            if (chosen.ForeColor != -1)
                chosen.ForeColor = colour;
            const QString section =
                iType == 0 ? QStringLiteral("seattxtfont") : QStringLiteral("seatnotefont");
            const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
            // In one save of the file; a font the file does not take (said) is not used.
            if (!SetIniKeys({{section, QStringLiteral("name"), chosen.Name},
                             {section, QStringLiteral("size"), QString::number(chosen.Size)},
                             {section, QStringLiteral("bold"), flag(chosen.Bold)},
                             {section, QStringLiteral("italic"), flag(chosen.Italic)},
                             {section, QStringLiteral("forecolor"), QString::number(chosen.ForeColor)}},
                            gSysPath.VoteIni))
                return;
            f = chosen;
        }
        // The sample takes the bold, italic and colour settings, but keeps its own family and
        // size.
        QLabel* sample = labSeatTxt[iType];
        QFont sampleFont = sample->font();
        sampleFont.setBold(f.Bold);
        sampleFont.setItalic(f.Italic);
        sample->setFont(sampleFont);
        QPalette pal = sample->palette();
        pal.setColor(QPalette::WindowText, FromVbColor(f.ForeColor));
        sample->setPalette(pal);
        ApplySeatFont(*seatMap, iType);
        // The map is redrawn only after a change made through the dialog.
        if (bShowDlg)
            FlashSeatMap(0, 0, false);
    });
}

} // namespace vt
