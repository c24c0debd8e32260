#pragma once
// The main window: start-up checks, the last meeting, menus, toolbar and the
// ten large buttons that open every other screen, and the shutdown.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace vt
{

// Work of modules that land after the main window. An unset check passes and
// an unset step is skipped.
struct MainWindowHooks {
    // Applies a keypad model (item types, keypad line width, batch limit).
    std::function<void(int32_t model)> setKeyboardType;
    // Prepares the keypad list for sign-in (true) or voting and checks the
    // attendance rule, reporting a failure.
    std::function<bool(bool sign)> judgeMan;
    std::function<bool()> judgeYA; // the agenda has items
    std::function<bool()> judgeTY; // there are projection items
    // Shows the background screen with this picture on the display monitor.
    std::function<void(const QString& picture)> showBackPic;
    // Opens a document with the desktop's viewer; tests replace it.
    std::function<bool(const QString& file)> openDocument;
    // Closes the live console as its 返回 does; false while it stays.
    std::function<bool()> closeLiveConsole;
};
inline MainWindowHooks gMainHooks;

class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    static frmMain* instance();
    static bool exists() { return !self_.isNull(); }

    // The window's start-up, then shows it maximised. False when the start-up
    // ended the program (screen too small, dual-screen question answered No).
    bool LoadAndShow();

    // Opens a meeting file (through the open dialog when bShowCdlg); eOpen 0
    // open, 1 save as, 2 new. False when no meeting could be opened.
    bool OpenMeetFile(QString sFile, bool bShowCdlg, int32_t eOpen);
    void FlashMeetTitle();
    // Re-applies the keypad model; touches no control, so it may run before
    // the window exists (the device host calls it while the login loads).
    static void ShowMsg(const QString& sMsg);

    void EnableMeetMenu(bool enabled);
    // No meeting open: the meeting commands off and the design caption.
    void meetingClosed();
    bool startupDone() const { return startupDone_; }
    // The shutdown has begun, or the exit is closing the other screens: no
    // question of another moment is asked meanwhile.
    bool exiting() const { return exiting_ || closing_; }
    // The shutdown that follows "确认退出系统" answered 是 (the positions
    // written, the device host unloaded, the exit routine), without asking.
    // Without closing the screens when the display is gone midway through an
    // end (ExitSystem).
    static void EndProgram(bool closeScreens = true);
    // The backup window's delayed opening (the timer's work).
    void tmrDelayShow_Timer();
    bool delayShowPending() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmMain();
    void buildMenus();
    void buildToolbar();
    void buildPanels();
    bool Form_Load();
    bool CheckDualScreen();
    bool CheckBackupRecv();
    static void ApplyKeyboardType();
    void LayoutPanels();

    void runCommand(const QString& key);
    void tbarMenu_ButtonClick(const QString& key);
    void cmdMenu_Click(int index);
    void munMeetSign_Click();
    void munMeetVote_Click();
    void munTV_Click();
    void munSysSet_Click();
    void munHelp_Click();
    void munAbout_Click();
    void openDialog(const QString& name);

    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QString& command);

    static inline QPointer<frmMain> self_;
    std::map<QString, QAction*> items_; // menu items and toolbar buttons by object name
    QWidget* fraToolbar_ = nullptr;
    QToolBar* tbarMenu_ = nullptr;
    QWidget* picBack_ = nullptr;
    QWidget* picPanels_[3] = {};
    QToolButton* cmdMenu_[10] = {};
    QWidget* picBottom_ = nullptr;
    QLabel* imgBottom_ = nullptr;
    QLabel* imgTitle_ = nullptr;
    QLabel* imgFreeTitle_ = nullptr;
    QWidget* picVer_ = nullptr;
    QLabel* imgVer_ = nullptr;
    QLabel* labVersion_ = nullptr;
    QTimer* tmrDelayShow_ = nullptr;
    bool startupDone_ = false;
    bool exiting_ = false;
    bool closing_ = false;
};

// "major.minor.revision" of a version text, then "-" and the description when
// there is one; the design text "1.0" for an empty version.
QString VersionText(const QString& version, const QString& description);

} // namespace vt
