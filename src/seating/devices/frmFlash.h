#pragma once
// The keypad download screen: the kind and the tables to download, a seat map
// showing each keypad's download state, the target keypad, the commands of a
// download run and the record of the last one. The progress dialog loads it
// hidden and shows it on "详细信息"; the device host hands it the download
// events through gFlashReceiver while it is loaded.
#include "seating/devices/FlashRun.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vt {

class utlNumText;
class utlSeatMap;

class frmFlash : public QWidget {
    Q_OBJECT
public:
    static frmFlash* instance();
    static bool exists() { return !self_.isNull(); }
    // Stores the download type (0 election, 1 batch vote) and loads the
    // screen hidden; the load shows the last record.
    static void ShowFlash(int16_t eType);
    // The screen switcher's show of screen 4 (download type 0 when not loaded).
    static QObject* ShowScreen();
    // Unloads the screen when loaded; while a run goes on it asks first.
    // True when the screen is gone.
    static bool Unload();

    // ---- The run ----
    // 0 stop, 1 start, 2 start keeping every state, 3 only the keypads not yet succeeded.
    void RunFlashCommand(int16_t iCmd);
    // Sends kind eType (1 or 5) to the keypads of the keypad list.
    void FlashMorePack(int32_t eType);
    // One download event of the device host.
    void ShowFlashStatus(const QString& sKeyTag, const QString& sStatus, bool bOver, bool bReadState);
    // bSelf false: the progress dialog starts (bFlash) or stops the run;
    // bSelf true: this screen's own notice to the dialog.
    void SetScanFlash(bool bSelf, bool bFlash);
    int16_t GetSuccCount() const;
    // Shows (save false) or writes and shows the record of the last run.
    bool RecordFlash(bool bSave);
    void cmdMenu_Click(int index);

    // Lays the grids out for a table kind and fills them from the download
    // table. Only kinds 1 and 5 are offered; kinds 2 to 4 (evaluation rules,
    // grading rules, item shield list) have their layouts all the same.
    void IniFlashType(int32_t kind);
    // Sets the seat of a keypad to the failed state (painted grey).
    void MarkSeatFlashFailed(const QString& keyTag);

    bool flashing() const { return mbFlashing; }
    int32_t flashState(int row, int col) const;
    int32_t currentKind() const { return miFlashType; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    frmFlash();
    ~frmFlash() override;
    void BuildFrame();
    void Form_Load();
    void IniSeatMap();
    void LayoutGrids(int32_t kind);
    void FillTableRow(int row, const QString& record);
    static QString EvalRuleName(int row);
    void cboTable_Click();
    void ChangMshEdit(int count, bool initial);
    void mshEdit_Click();
    void ChangItem(int count, bool initial);
    void utlSeatMap_Click();
    void EnableFlashControls(bool enabled);
    void FlashNextTable(bool first);
    void CommonStart();
    void PaintSeatState(const QPoint& cell, int32_t state);
    void ShowRecordMsg(const QString& time, const QString& key);
    void ShowStatus(const QString& text);

    // Form state.
    int16_t miFlashDownType = 0; // 0 election, 1 batch vote
    QList<int32_t> mOfferedKinds;
    QList<int32_t> mFlashKinds;
    int miFlashPos = 0;
    int32_t miFlashType = 0;
    int miSelTable = 0;
    QStringList mItems;
    bool mbChangeEvents = false;
    bool mbUnflashedOnly = false;
    bool mbFlashing = false;
    bool mbNotifyProgress = true;
    bool mbLoaded = false;
    bool mbPressOnSeat = false;
    std::unique_ptr<FlashRun> mRun;
    // The frames of the kind shown, in twips: table frame height, how much
    // shorter its grid is, the gap above the entry frame, and that frame shown.
    struct EditLayout {
        int editH = 4200;
        int gridLess = 400;
        int itemGap = 100;
        bool itemShown = true;
    } mEditLayout;
    // The shield list's entry grid: the header row and one row per keypad item.
    static constexpr int kVoidItemRows = 257;

    // Controls.
    QGroupBox* fraBack0 = nullptr;
    std::array<QLabel*, 3> labTitle{};
    QComboBox* cboFlashType = nullptr;
    QGroupBox* fraEdit = nullptr;
    QTableWidget* mshEdit = nullptr;
    QLabel* labCntItem = nullptr;
    utlNumText* untCntEdit = nullptr;
    QLabel* labTable = nullptr;
    QComboBox* cboTable = nullptr;
    QGroupBox* fraItem = nullptr;
    QTableWidget* mshItem = nullptr;
    QLabel* labItems = nullptr;
    utlNumText* untItems = nullptr;
    utlSeatMap* seatMap = nullptr;
    QFrame* fraControl = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtFlashKeyTag = nullptr;
    std::array<QPushButton*, 5> cmdMenu{};
    QLabel* labFlashTitle = nullptr;
    QLabel* labFlashTable = nullptr;
    QLabel* labMulPage = nullptr;
    QLabel* labRecordMsg = nullptr;
    std::array<QLabel*, 4> labState{};

    static inline QPointer<frmFlash> self_;
};

} // namespace vt
