#pragma once
// The report column chooser "自定义表格": which of the 17 delegate columns a
// report shows, stored in Vote.ini [stattable]. The sign-in report opens it
// with kind 0 and applies a confirmed choice at once.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vt
{

class frmTJFieldSet : public QDialog
{
    Q_OBJECT
public:
    static frmTJFieldSet* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the chooser for kind 0 (sign-in), 1 (vote) or 2 (named vote),
    // modal, and returns once it has closed.
    static void ShowForm(int iType, QWidget* caller = nullptr);

    // The 17 delegate columns, in flag order.
    static QStringList FieldNames();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmTJFieldSet();
    void prepare(int iType);
    void InitFieldList();
    bool SetIniPar();
    void chkSelField_Click();
    void cmdOK_Click();

    static inline QPointer<frmTJFieldSet> self_;
    int type_ = 0;
    QListWidget* lstField_ = nullptr;
    QCheckBox* chkSelField_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

} // namespace vt
