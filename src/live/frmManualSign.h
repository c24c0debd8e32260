#pragma once
// The manual sign-in dialog "手动补签" of dual-screen mode: signs the
// delegate on a seat in ("补签") or out ("销报") when the keypad did not,
// then brings the display the delegates see up to date.
#include <QDialog>
#include <QPoint>

class QComboBox;
class QPushButton;

namespace vt
{

class utlNumText;

class frmManualSign : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog modally with its top-left corner at that screen point.
    static void ShowFrom(const QPoint& at);
    // The dialog while ShowFrom runs; null otherwise.
    static frmManualSign* current() { return current_; }

    frmManualSign();
    ~frmManualSign() override;
    void cmdOK_Click();
    bool changed() const { return changed_; }
    utlNumText* untSeatNo() const { return untSeatNo_; }
    QComboBox* cboItem() const { return cboItem_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    utlNumText* untSeatNo_ = nullptr;
    QComboBox* cboItem_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool changed_ = false;
    static inline frmManualSign* current_ = nullptr;
};

} // namespace vt
