#pragma once
// The item-type picker "新增议案": the item types the keypad model offers,
// the current item's type preselected; its OK starts a new item of the
// chosen type in the agenda editor.
#include <QDialog>
#include <cstdint>

class QPushButton;
class QTreeWidget;

namespace vt {

class frmFlowAdd : public QDialog {
    Q_OBJECT
public:
    // Shows the picker modally with the type preselected (34 counts as 2).
    static void ShowEdit(int16_t iStyle, QWidget* owner);
    // The open picker, or null.
    static frmFlowAdd* current();

    QTreeWidget* list() const { return lvRecord_; }
    int16_t style() const { return mStyle_; }
    // 0 "取消", 1 "确定".
    void cmdEdit_Click(int index);

private:
    explicit frmFlowAdd(int16_t iStyle, QWidget* owner);
    void FillStyleList();
    void RowClick(int row);

    int16_t mStyle_ = 0;
    QTreeWidget* lvRecord_ = nullptr;
    QPushButton* cmdEdit_[2] = {};
};

} // namespace vt
