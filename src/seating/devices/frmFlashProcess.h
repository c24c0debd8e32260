#pragma once
// The keypad download progress dialog: opened by the agenda editor, it loads
// the download screen hidden, starts and stops the download, shows its
// progress, the last status text and the record of the last download, and
// opens the full download screen on "详细信息". Its unload unloads the
// download screen and enables the agenda editor again.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vt {

class frmFlashProcess : public QWidget {
    Q_OBJECT
public:
    static frmFlashProcess* instance();
    static bool exists() { return !self_.isNull(); }
    // eType 0 election candidate lists, 1 batch-vote item lists; the caption
    // becomes "数据下载 - " and sTip; shown without owner, not modal.
    static void ShowFlash(int16_t eType, const QString& sTip);

    // Running (start) or idle; with notify the download screen starts or stops the run.
    void RunFlash(bool bNotify, bool bStart);
    void ShowFlashMsg(const QString& AMsg);
    void ShowFlashRecord(const QString& sTime, const QString& sKey);
    void ShowFlashProgress(int16_t iIndex, int32_t iValue, int32_t iMax);
    // The download screen's notice that a run started or stopped.
    void SetScanFlash(bool bStart);
    void cmdMenu_Click(int index);

    int16_t downloadType() const { return miFlashDownType; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmFlashProcess();
    ~frmFlashProcess() override;
    void Form_Load();

    int16_t miFlashDownType = 0;
    bool mbUnloading = false;
    QFrame* fraRecord = nullptr;
    QLabel* labRecordMsg = nullptr;
    QLabel* labFlashResult = nullptr;
    std::array<QLabel*, 2> labFlash{};
    std::array<QProgressBar*, 2> ProBar{};
    std::array<QLabel*, 2> labCntFlash{};
    QLabel* labFlashMsg = nullptr;
    std::array<QPushButton*, 4> cmdMenu{};

    static inline QPointer<frmFlashProcess> self_;
};

} // namespace vt
