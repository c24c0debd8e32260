#pragma once
// The agenda list "议案列表": every agenda item in order with a mark for the
// items already voted; the chosen one becomes the live console's current item.
// Opened modeless from the console (F9).
#include <QPointer>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace vt
{

class frmFlowItem : public QWidget
{
    Q_OBJECT
public:
    static frmFlowItem* instance();
    static bool exists() { return !self_.isNull(); }
    // Loads and fills the list when it is not open, and shows it.
    static frmFlowItem* ShowForm();
    static void Unload();

    // Makes the selected row's item current in the console and closes; with
    // no row selected nothing happens.
    void ChooseFlowItem();
    // Esc, Ctrl+H and Enter; true when the key was taken.
    bool KeyDown(int keyCode, int shift);

    QTreeWidget* lvRecord() const { return lvRecord_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmFlowItem();
    void Form_Load();
    void Form_Unload();

    static inline QPointer<frmFlowItem> self_;
    QTreeWidget* lvRecord_ = nullptr;
    QPushButton* cmdMenu_[2] = {};
    QWidget* picHelp_ = nullptr;
    bool unloaded_ = false;
};

} // namespace vt
