#pragma once
// The operator accounts screen: lists the operators of T_YF and lets a
// system administrator (level 3) add, change, disable and delete them; every
// other operator may only change his own password. Passwords are stored as
// hashes only, and the screen never shows one: the password boxes hold a
// mask text until the operator types a new password.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class frmOperator : public QWidget {
    Q_OBJECT
public:
    // The one screen, created and loaded on first use.
    static frmOperator* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the screen as a modal dialog of the caller.
    static void ShowDialog(QWidget* caller);

    // 0 browse, 1 new, 2 modify.
    int editMode() const { return mode_; }

    // Validates and writes the edit fields: 0 stay, 1 saved, 2 nothing saved
    // and leaving is allowed. ask: asks before saving (leaving a row or the screen).
    int SaveOperator(bool ask);
    // Deletes the selected operator after a question.
    void DelOperator();
    void SetEditMode(int mode);
    // Applies the rights rules; enabled while a new or changed operator is entered.
    void SetEditEnabled(bool enabled);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmOperator();
    void Form_Load();
    void lvRecord_ItemClick(QTreeWidgetItem* item);
    void cmdEdit_Click(int index);
    void cboJurisdiction_Click();
    void txtPassword_Change(int index);
    void txtPassword_Edited(int index);
    // The row shown is the logged-in operator's own.
    bool isOwnRow() const;
    int saveEntries(bool ask);
    bool isOwnName(const QString& name) const;
    void setMaskText();
    int rowIndex(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* selectedRow() const;

    // The operator whose data the edit fields show.
    struct Shown {
        QString name;
        QString pwdHash; // as stored; never shown
        int16_t forbid = 0;
        int16_t level = 0;
    };

    static inline QPointer<frmOperator> self_;
    QTreeWidget* lvRecord_ = nullptr;
    QGroupBox* fraEdit_ = nullptr;
    QLabel* labTitle_[6] = {};
    QLineEdit* txtName_ = nullptr;
    QComboBox* cboJurisdiction_ = nullptr;
    QLineEdit* txtPassword_[2] = {};
    QCheckBox* chkStopUse_ = nullptr;
    QLabel* slabInfo_ = nullptr;
    QPushButton* cmdEdit_[6] = {};

    int mode_ = 0;
    int shownRow_ = 0;
    Shown shown_;
    // The operator typed in a password box since the boxes were last filled.
    bool pwdTyped_ = false;
    // A keyboard move in the list is taken as a click on the row it reaches.
    bool keyMove_ = false;
    bool closing_ = false;
};

} // namespace vt
