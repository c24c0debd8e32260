#pragma once
// "批次表决": the sub-items of a batch vote (ya_style 30) with their names and
// keypad texts, the key set and the pass rules; the sub-items can be read
// from and written to a workbook.
#include "agenda/dialogs/FlowParDialog.h"

#include <QPointer>

namespace vt {

class CellEditGrid;

class frmBatchVoteEdit : public FlowParDialog {
    Q_OBJECT
public:
    static frmBatchVoteEdit* instance();
    static bool exists() { return !self_.isNull(); }
    static void Open(int16_t mode);

    CellEditGrid* grid() const { return mshEdit; }
    bool LoadNameFile(bool import) override;

protected:
    void ShowDefaults() override;
    void ShowInfo() override;
    void BuildItem(YaType& item) override;
    void SetEditEnabled(bool enabled) override;

private:
    frmBatchVoteEdit();
    void untCntEdit_Change();
    // The key-set row named by ya_flash, and its keypad texts.
    void selectFromFlash();
    bool importItems();
    bool exportItems();

    static inline QPointer<frmBatchVoteEdit> self_;
    QCheckBox* chkLessSel = nullptr;
    QCheckBox* chkAddShowNo = nullptr;
};

} // namespace vt
