#pragma once
// The login screen: the first screen of every run. A successful login records
// the operator and shows the main window; closing it any other way ends the
// program through ExitSystem.
#include "data/mdlSysDB.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vt
{

// Set just before the login screen closes after a successful login.
inline bool gbLoginDone = false;

class frmLogin : public QWidget
{
    Q_OBJECT
public:
    // The one login screen, created and loaded on first use.
    static frmLogin* instance();
    static bool exists() { return !self_.isNull(); }

    // Checks one login; on success sets gOperatorName and gOperatorLevel.
    bool CheckPassword(const QString& name, const QString& password);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmLogin();
    void Form_Load();
    void FillUserList();
    void EnterMain();
    void cmdOK_Click();

    static inline QPointer<frmLogin> self_;
    QLabel* imgTitle_ = nullptr;
    QLabel* imgFreeTitle_ = nullptr;
    QComboBox* cboName_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool exiting_ = false;
};

} // namespace vt
