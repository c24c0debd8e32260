#pragma once
// The device maintenance screen: the seat map of the open meeting with its
// layout tools and seat table, the base-station and keypad configuration and
// the keypad test. Opened by the main window through the screen switcher;
// the device host hands it the SDK's answers through gMapEditReceiver.
#include "data/mdlMeetMap.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace vt {

struct SeatConflict;
class utlNumText;
class utlSeatMap;
class utlXPGroup;

class frmMapEdit : public QWidget {
    Q_OBJECT
public:
    static frmMapEdit* instance();
    static bool exists() { return !self_.isNull(); }
    // The screen switcher's show of screen 1.
    static QObject* ShowScreen();

    // ---- Answers from the device host ----
    void BaseOnline(int16_t BaseID, int16_t BaseState);
    void baseManageBaseConfig(int16_t BaseID, int16_t BaseChannel, int16_t KeyIDMin, int16_t KeyIDMax,
                              int16_t RFPower);
    void KeyConfig(int32_t KeyID, int32_t OffTime);
    void ShowPress(const QString& sKeyTag, const QString& sKey);
    void ShowScanID(const QString& text);

    // ---- Frame ----
    void ShowKeyInfo(const QString& text);
    void ShowBaseInfo(const QString& text);
    void MenuClick(int index);
    void ExpandChange(int index);
    void ExpandTick(int index);
    void TypeClick(int index);

    // ---- Layout editing ----
    void SeatSetClick(int index);
    void ApplySeatSet();
    void SeatMapClick();
    void FlashSeatMap(int rows, int cols, bool reinit);
    bool JudgeMapLocked();
    bool JudgeSeatSet(int row, int col, int16_t seatNo, int16_t baseNo, int16_t keyNo, const QString& sn,
                      bool onTable);
    void AutoSetSeat(int kind, bool onTable);

    // ---- Seat table ----
    void FlashSeatTable(bool show);
    bool SaveSeatTable();
    // 0 cancelled, 1 saved, 2 nothing to save or changes discarded.
    int SaveSeatMap(bool ask);
    bool SeatTableSheet(bool import);
    void SeatTableSave();
    void SeatTableExit();
    // The editor's filter, as each keystroke runs it (public for the tests).
    void InputValueChanged();

    // ---- Base station and keypads ----
    void BaseRead();
    void BaseWrite();
    void BaseAutoChannel();
    void KeyRead();
    void KeyWrite();
    void KeyStopWrite();
    // One 2000 ms repeat of automatic keypad writing.
    void tmrAutoSetKey_Timer();
    bool autoSetKeyRunning() const;
    void SetKeyButtons(bool enabled);

    // ---- Keypad test ----
    void ScanBoxKey(int iCmd);
    void ApplyTestLegend(int index);
    void IniLvScan();
    void RefreshFaultList();
    bool ExportFaultList();
    int GetPressedCount() const;

    // ---- Captions and fonts ----
    void SeatShowKeyTagClick();
    void SeatShowClick();
    void SetSeatFont(int iType, bool bShowDlg);

    bool testRunning() const { return mbTestRunning; }
    bool mapSaved() const { return mbMapSaved; }
    double lowVoltage() const { return mdLowVoltage; }
    int testLegend() const { return miTestLegend; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    frmMapEdit();
    ~frmMapEdit() override;
    void BuildFrame();
    void BuildLayoutPanel(QWidget* p);
    void BuildKeyPanel(QWidget* p);
    void BuildBasePanel(QWidget* p);
    void BuildScanPanel(QWidget* p);
    void BuildSeatTable();
    void Form_Load();
    void Form_Unload();
    // What the close keeps without asking: the seat captions chosen, in the settings.
    void KeepSeatShow();
    void InstallReceivers();
    void StackPanels();
    void ApplyCaptionMode(int index, bool redraw);
    void EditCell(int row, int col);
    void InputKey(int key);
    // Seat positions of the test answers by key tag, rebuilt with the map.
    void RebuildTagIndex();
    // Copies the seat array into the control and draws it.
    void FillMapControl();
    // Shows the refusal of a clash found for the cell (row, col); false when there is one.
    bool ReportConflict(const SeatConflict& c, int row, int col, int16_t seatNo, int16_t baseNo,
                        int16_t keyNo, const QString& sn, bool onTable);
    int32_t LegendColor(int index) const;
    // The colour of a seat's test value under the running scan kind; false for none.
    bool TestColour(const QString& value, int32_t& colour) const;

    // Form state.
    bool mbFormReady = false;
    int miMaxKeyNo = 4096;
    bool mbMeetVoted = false;
    bool mbMapSaved = false;
    double mdLowVoltage = 3.3;
    int miTestLegend = 1;
    bool mbTestRunning = false;
    // The scan style of the test that is running, so the stop reaches it.
    int miRunningStyle = -1;
    int miSeatSetMode = 0;
    int miSelRow = 0, miSelCol = 0;
    SeatGrid mtTableSeat;
    bool mbInputBusy = false;
    QHash<QString, int> mTagIndex; // key tag -> map-order position of its first seat

    // Controls.
    QFrame* picTest = nullptr;
    std::array<QLabel*, 3> picSign{};
    std::array<QLabel*, 3> sLabScanSign{};
    std::array<QRadioButton*, 3> optTest{};
    QComboBox* cbSeatShowKeyTag = nullptr;
    QComboBox* cboSeatShow = nullptr;
    QWidget* picGroup = nullptr;
    std::array<utlXPGroup*, 4> xpGroup{};
    utlSeatMap* seatMap = nullptr;
    QFrame* picBottom = nullptr;
    QLabel* lblBaseOnline = nullptr;

    QListWidget* lstSeatSet = nullptr;
    std::array<QWidget*, 4> picSeatSet{};
    utlNumText *untRows = nullptr, *untCols = nullptr, *utlSeatNumber = nullptr, *utlSeatBoxNo = nullptr,
               *utlSeatKeyNo = nullptr;
    std::array<QRadioButton*, 2> optSeatState{};
    QCheckBox *chkSeatNumber = nullptr, *chkAutoBoxKeyNo = nullptr, *chkSeatBoxNo = nullptr,
              *chkSeatKeyNo = nullptr;
    QLineEdit* txtKeySN = nullptr;
    QPushButton* cmdSeatSet = nullptr;
    QFrame* picCell = nullptr;
    std::array<QLabel*, 2> labSeatTxt{};
    std::array<QPushButton*, 7> cmdMenu{};

    utlNumText *untID0 = nullptr, *untID1 = nullptr;
    std::array<QRadioButton*, 2> optKeyIniWr{};
    QPushButton *CmdRead = nullptr, *cmdWrite = nullptr, *cmdStopWrite = nullptr;
    QLabel* labKey = nullptr;
    QTimer* tmrAutoSetKey = nullptr;

    utlNumText *untBaseID0 = nullptr, *untBaseZoneMin = nullptr, *untBaseZoneMax = nullptr;
    QComboBox* cboBaseID3 = nullptr;
    QPushButton *cmdBaseIni1 = nullptr, *cmdBaseIni2 = nullptr, *cmdBaseIni3 = nullptr;
    QLabel* labBase = nullptr;

    QLabel *labScan = nullptr, *slabNoKey = nullptr;
    QTreeWidget* LvScan = nullptr;
    QPushButton *cmdNoScan = nullptr, *cmdExport = nullptr;

    std::array<QRadioButton*, 2> optType{};
    QFrame* fraScan = nullptr;
    QComboBox* cboScanStyle = nullptr;
    std::array<QPushButton*, 3> cmdScan{};
    QLineEdit* txtScanID = nullptr;

    QFrame* picSeatTable = nullptr;
    QTableWidget* mshSeatTable = nullptr;
    QLineEdit* txtInputValue = nullptr;
    std::array<QPushButton*, 2> cmdAutoSet{};
    std::array<QPushButton*, 2> cmdEdit{};
    QPushButton *cmdSeatSave = nullptr, *cmdSeatExit = nullptr;

    static inline QPointer<frmMapEdit> self_;
};

} // namespace vt
