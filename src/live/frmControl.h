#pragma once
// The operator console "综合控制" of dual-screen mode: it chooses what the
// display monitor shows, hosts the live console in its bottom strip, lists
// the projection items, the delegates and the agenda, and previews the
// picture sent to the chairman screen.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace vt
{

// What the display monitor shows.
enum NetShowMode : int32_t {
    nsBackground = 0,
    nsSign = 1,
    nsVote = 2,
    nsProjection = 3,
};

class frmControl : public QWidget
{
    Q_OBJECT
public:
    static frmControl* instance();
    static bool exists() { return !self_.isNull(); }
    // Closes the console (refused while a keypad scan runs); true when it closed.
    static bool Unload();
    ~frmControl() override;

    // Frame.
    void GetFrmFocus();
    void EnabledWatch(bool bShowWatch);
    // A display change: the display screens are placed again 100 ms later.
    void DisplayChanged();
    // The caption names the open meeting's file (again when the meeting goes
    // on in another file: 另存, a copy of a file gone from its place).
    void ShowMeetTitle();
    void trmDelayDisplayChanged_Timer();
    bool displayTimerOn() const;
    int layoutRuns() const { return layoutRuns_; }
    // Width in twips the preview took from the background screen's ratio.
    int32_t previewWidthTwips() const { return previewWidthTw_; }

    // Chairman screen.
    void ConnectState(int32_t ConnState);
    void SetSendChairmanScreenState(int32_t SendState);
    void ShowChairmanPreview(const QImage& picture);

    // Display modes.
    void ShowControl(int32_t eNetShow);
    int32_t CurrentShow() const { return eCurShow_; }
    void optNetState_Click(int index);
    bool showing() const { return bShowing_; }
    bool switching() const { return bSwitching_; }

    // Lists.
    void LoadTV(int16_t iShowItem, bool bTvEdit);
    void LoadYA(int16_t iShowItem, bool bEdit);
    void ShowTV(int16_t iNo, bool bSend);
    void ShowFlow(int16_t iNo, bool bSend);
    void ShowFlowInfo(bool bReload);
    void ShowVoteInfoTxt(int16_t iIndex, const QString& sTitle, int16_t iCol);
    void SetVoteSign(int16_t iNo, bool bSign);
    void SetScanSign(bool bScan);
    void SetScanVote(bool bScan);
    void DrawSign();
    void lvTV_Click(int row);
    void lvYA_Click(int row);
    void lvSign_Click(int row);
    int signTimeCol() const { return iSignTimeCol_; }

    // Commands.
    void cmdSet_Click();
    void menuSelPic_Click();
    void menuReplaceKeypad_Click();
    void menuManualSign_Click();
    void menuAllSignOut_Click();
    void PlayPageUpDown(bool bNext);
    void cmdTv_Click(int index);
    void cmdVote_Click();

    // The backup-link state shown in the mode frame's caption.
    QString backupCaption() const;
    void setBackupCaption(const QString& text, const QColor& colour = QColor());

    // Where the manual sign-in dialog opens (screen pixels): below "设置".
    QPoint manualSignPoint() const;
    // Opens a dialog modally; tests put a runner here that answers it.
    static inline std::function<void(QWidget* dialog)> runModal;
    // The picture file for "背景界面选择..."; tests answer it.
    static inline std::function<QString()> choosePicture;

    QAbstractButton* optNetState(int i) const { return i >= 0 && i < 4 ? opt_[i] : nullptr; }
    QTabWidget* stabContorl() const { return tab_; }
    QTreeWidget* lvYA() const { return lvYA_; }
    QTreeWidget* lvSign() const { return lvSign_; }
    QTreeWidget* lvTV() const { return lvTV_; }
    QTableWidget* mshSign() const { return mshSign_; }
    QTableWidget* mshVote() const { return mshVote_; }
    QPlainTextEdit* txtTitle() const { return txtTitle_; }
    QPlainTextEdit* txtPar() const { return txtPar_; }
    QPlainTextEdit* txtVoteResult() const { return txtVoteResult_; }
    QLabel* imgPhoto() const { return imgPhoto_; }
    QLabel* lblConnState() const { return lblConnState_; }
    QLabel* lblSendState() const { return lblSendState_; }
    QLabel* picChairmanScreen() const { return picChairmanScreen_; }
    QWidget* picControl() const { return picControl_; }
    QPushButton* cmdSet() const { return cmdSet_; }
    QPushButton* cmdVote0() const { return cmdVote_; }
    QPushButton* cmdTest() const { return cmdTest_; }
    QWidget* chkMoveScreen() const { return chkMoveScreen_; }
    QMenu* menuSet() const { return menuSet_; }
    QWidget* picSign() const { return picSign_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmControl();
    void BuildUi();
    void Form_Load();
    void Form_Unload();
    void Layout();
    void IniLv();
    void IniMsh();
    // Widens the delegation and sign-in time columns of the sign-in list to their texts.
    void FitSignColumns(double unit);
    void stabContorl_Click();
    void SelectTab(int tab);
    void ShowManPhoto(const QString& index);
    void PushNowState(bool bInit);
    void InstallLinks();
    // Gives the backup push its view of the console.
    void ConnectBackupPush();
    void ClearLinks();

    static inline QPointer<frmControl> self_;

    QGroupBox* fraGzt_ = nullptr;
    QAbstractButton* opt_[4] = {};
    QWidget* chkMoveScreen_ = nullptr;
    QPushButton* cmdSet_ = nullptr;
    QGroupBox* fraItemPath_ = nullptr;
    QTreeWidget* lvTV_ = nullptr;
    QWidget* picTVControl_ = nullptr;
    QPushButton* cmdTv_[3] = {};
    QWidget* picChairmanScreenBack_ = nullptr;
    QLabel* picChairmanScreen_ = nullptr;
    QWidget* picChairmanScreenState_ = nullptr;
    QLabel* lblConnState_ = nullptr;
    QLabel* lblSendState_ = nullptr;
    QTabWidget* tab_ = nullptr;
    QTreeWidget* lvSign_ = nullptr;
    QWidget* picSign_ = nullptr;
    QLabel* imgPhoto_ = nullptr;
    QTableWidget* mshSign_ = nullptr;
    QTreeWidget* lvYA_ = nullptr;
    QPlainTextEdit* txtTitle_ = nullptr;
    QPlainTextEdit* txtPar_ = nullptr;
    QPushButton* cmdVote_ = nullptr;
    QTableWidget* mshVote_ = nullptr;
    QPlainTextEdit* txtVoteResult_ = nullptr;
    QWidget* picControl_ = nullptr;
    QPushButton* cmdTest_ = nullptr;
    QTimer* trmDelayDisplayChanged_ = nullptr;
    QMenu* menuSet_ = nullptr;
    QAction* menuSelPic_ = nullptr;

    int32_t eCurShow_ = nsBackground;
    bool bShowing_ = false;
    bool bSwitching_ = false;
    bool bLoading_ = false;
    bool bLayout_ = false;
    bool unloaded_ = false;
    int iSignTimeCol_ = 0;
    int layoutRuns_ = 0;
    int testPage_ = 0;
    int32_t previewWidthTw_ = 0;
    QImage preview_;
};

} // namespace vt
