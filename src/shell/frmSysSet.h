#pragma once
// The settings dialog: the base-station link, the keypad model, sounds, the
// countdown tip, the screen mode, the chairman screen and the backup link.
// OK writes each value into gSysPar and Vote.ini, applies sounds and screen
// mode at once and reopens the base-station connection.
#include <QList>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace vt {

// What the dialog asks of the device host; unset parts go to the host itself.
// Tests put fakes here.
struct SysSetLinks {
    std::function<bool()> reconnect;
    std::function<void()> leaveBase;
    std::function<QString()> localIP;
};
inline SysSetLinks gSysSetLinks;

class utlNumText;

class frmSysSet : public QWidget {
    Q_OBJECT
public:
    // The one dialog, created and loaded on first use.
    static frmSysSet* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the dialog modally for the caller.
    static void ShowDialog(QWidget* caller);

    // Kept for callers of the dialog; the serial ports are listed and not shown.
    void ShowCommPortInfo();
    // Takes the entries over into gSysPar and Vote.ini; false when refused
    // or when an error stopped it.
    bool SetIniPar();
    // The base, chairman-screen and backup addresses: false, with the field
    // focused and said why, when one in use is not a literal IPv4 address.
    bool CheckAddresses();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmSysSet();
    void Form_Load();
    void cboConnectType_Click();
    void optControl_Click(int index);
    void cmdMenu_Click(int index);

    static inline QPointer<frmSysSet> self_;
    QTabWidget* stabSys_ = nullptr;
    QComboBox* cboConnectType_ = nullptr;
    utlNumText* utlBaseID_ = nullptr;
    QLabel* lblBaseIP_ = nullptr;
    QLineEdit* txtBaseIP_ = nullptr;
    QLabel* slabCommPort_ = nullptr;
    QComboBox* cboKeyType_ = nullptr;
    QGroupBox* fraKeyFunction_ = nullptr;
    QLineEdit* txtKeyFunction_ = nullptr;
    QCheckBox* chkSound_ = nullptr;
    QTimeEdit* DTPicker_ = nullptr;
    // What the picker showed on loading: untouched, the stored tip time
    // (which may pass an hour the picker cannot show) is kept.
    QTime shownTip_;
    QFrame* fraControl_ = nullptr;
    QList<QAbstractButton*> optControl_;
    QCheckBox* chkChairmanScreen_ = nullptr;
    QLabel* labChairmanScreenIP_ = nullptr;
    QLineEdit* txtChairmanScreenIP_ = nullptr;
    QCheckBox* chkEnabledBackup_ = nullptr;
    QList<QAbstractButton*> optOperateMode_;
    QLineEdit* txtBackupIP_ = nullptr;
    QLineEdit* txtLocalIP_ = nullptr;
    QLineEdit* txtMainIP_ = nullptr;
    QPushButton* cmdMenu_[2] = {};
};

} // namespace vt
