#pragma once
// The keypad status monitor "状态监视": the hall's seat map with one colour
// per seat for its keypad's state in the current sign-in or keypad scan, a
// legend, the delegates who have not signed in or answered, and the panel
// with which the operator corrects a seat's sign-in.
#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vt
{

class utlNumText;
class utlSeatMap;

class frmScanWatch : public QDialog
{
    Q_OBJECT
public:
    static frmScanWatch* instance();
    static bool exists() { return !self_.isNull(); }
    static void Unload();
    ~frmScanWatch() override;

    void DrawSeat();
    // Fills the monitor for a scan kind (1 sign-in, else the item's scan type)
    // and shows it modally.
    void ShowWatchScan(int32_t iMode, bool bScan, const QString& sPar);
    void SetSeatKeyTag(int16_t iRow, int16_t iCol, const QString& sSeatKeyTag);
    // The not-answered list afresh (the hidden "刷新").
    void cmdNoVote_Click();
    // The list brought up to date in place: rows of delegates still listed
    // stay (their status follows), new ones are added, the rest go.
    void RefreshNoVote();

    // Correction panel.
    void chkSetValue_Click();
    void cmdSetValue_Click();
    void cmdAutoSign_Click();
    void untSeatNo_Change();
    void utlSeatMap_MouseDown(int16_t row, int16_t col);
    // A 32-position bit text with position pos set, the M-th set bit from the
    // left cleared first when M bits are set already.
    static QString SetAppointValue(const QString& bits, int M, const QString& pos);

    // Kept while the monitor is closed.
    static inline int32_t mlWatchMode = 0;
    static inline bool mbSetChanged = false;
    bool mbScreen2 = false;
    // Runs inside the fill of ShowWatchScan; tests make it fail.
    static inline std::function<void()> fillProbe;

    int32_t seatColor(int row, int col) const;
    int paintCount() const { return paints_; }
    utlSeatMap* seatMap() const { return utlSeatMap_; }
    QTreeWidget* lvNoVote() const { return lvNoVote_; }
    QLabel* labNoKey() const { return labNoKey_; }
    QLabel* labNoKeyTitle() const { return labNoKeyTitle_; }
    QLabel* labControl() const { return labControl_; }
    QLabel* slabSign2() const { return slabSign2_; }
    QCheckBox* chkSetValue() const { return chkSetValue_; }
    utlNumText* untSeatNo() const { return untSeatNo_; }
    utlNumText* untValue() const { return untValue_; }
    QComboBox* cboItem() const { return cboItem_; }
    QComboBox* cboValue() const { return cboValue_; }
    QLabel* slabItem() const { return slabItem_; }
    QLabel* slabValue() const { return slabValue_; }
    QWidget* picSetKey() const { return picSetKey_; }
    QPushButton* cmdSetValue() const { return cmdSetValue_; }
    QPushButton* cmdAutoSign() const { return cmdAutoSign_; }
    QPushButton* cmdMenu0() const { return cmdMenu0_; }
    QWidget* picNoSign() const { return picNoSign_; }

    // Legend colours (red in the low byte).
    static constexpr int32_t kNotScanned = 0x000000;
    static constexpr int32_t kScanned = 0xFF0000;
    static constexpr int32_t kAnswered = 0x00FF00;
    static constexpr int32_t kNoSign = 0xC0C0C0;
    static constexpr int32_t kNoRight = 0x808080;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Places the panels and the seat map for the window's size.
    void Layout();

private:
    frmScanWatch();
    void BuildUi();
    void Form_Load();
    void Form_Unload();
    void IniWatchSeatMap(int iRows, int iCols);
    void SetSeatFont(int iKind);
    void DrawSeatRigth(int iKind);
    void ResetSeatColors();
    void PreparePanel(int32_t iMode, const QStringList& par);
    // The not-answered rows of the current mode: key column, name, status.
    std::vector<QStringList> NoVoteRows() const;
    void Paint(int16_t row, int16_t col, int32_t colour);
    void IndexSeats();
    int32_t Legend(QWidget* box) const;
    // Tells the operator a correction of a seat the file refused was not made.
    static void NotDone(int16_t seat, bool sign);

    static inline QPointer<frmScanWatch> self_;

    QWidget* picNoSign_ = nullptr;
    QLabel* slabNoSign_ = nullptr;
    QWidget* picSign_[4] = {};
    QLabel* slabSign2_ = nullptr;
    QWidget* picNoRight_ = nullptr;
    QLabel* labNoKeyTitle_ = nullptr;
    QLabel* labNoKey_ = nullptr;
    QTreeWidget* lvNoVote_ = nullptr;
    utlSeatMap* utlSeatMap_ = nullptr;
    QWidget* picControl_ = nullptr;
    QWidget* picTest_[2] = {};
    QLabel* labControl_ = nullptr;
    QPushButton* cmdScreen2_ = nullptr;
    QPushButton* cmdMenu0_ = nullptr;
    QCheckBox* chkSetValue_ = nullptr;
    QLabel* labSeatNo_ = nullptr;
    utlNumText* untSeatNo_ = nullptr;
    QWidget* picSetKey_ = nullptr;
    QLabel* slabItem_ = nullptr;
    QComboBox* cboItem_ = nullptr;
    QLabel* slabValue_ = nullptr;
    QComboBox* cboValue_ = nullptr;
    utlNumText* untValue_ = nullptr;
    QPushButton* cmdSetValue_ = nullptr;
    QPushButton* cmdAutoSign_ = nullptr;

    std::vector<int32_t> mlSeatColor_;
    int mapCols_ = 0;
    // Key tag to its seat's cell, first in row order, as the look-up finds it.
    QHash<QString, QPoint> seatOfKey_;
    // The rows last put in the list: key column, name, status.
    std::vector<QStringList> listRows_;
    bool listFilled_ = false;
    int paints_ = 0;
    bool unloaded_ = false;
};

} // namespace vt
