#pragma once
// "投票选举": the candidates, the number to elect and the options of an
// election item, stored as ya_style 34; the candidate list can be read from
// and written to a workbook.
#include "agenda/dialogs/FlowParDialog.h"

#include <QPointer>

namespace vt {

class CellEditGrid;
class utlNumText;

class frmElectionEdit : public FlowParDialog {
    Q_OBJECT
public:
    static frmElectionEdit* instance();
    static bool exists() { return !self_.isNull(); }
    static void Open(int16_t mode);

    CellEditGrid* grid() const { return mshEdit; }
    // Bytes an imported name is cut to: 20 with keypad model 1, else twice the line width.
    int nameBytes() const { return nameBytes_; }
    bool LoadNameFile(bool import) override;

protected:
    void ShowDefaults() override;
    void ShowInfo() override;
    void BuildItem(YaType& item) override;
    void SetEditEnabled(bool enabled) override;

private:
    frmElectionEdit();
    void IniMshEdit();
    void untCntEdit_Change();
    int candidates() const;
    bool importNames();
    bool exportNames();

    static inline QPointer<frmElectionEdit> self_;
    utlNumText* untEleCount = nullptr;
    QCheckBox* chkLessSel = nullptr;
    QCheckBox* chkOtherName = nullptr;
    QCheckBox* chkAddItemNo = nullptr;
    QList<QAbstractButton*> optSort;
    int nameBytes_ = 14;
    bool otherNameChangeable_ = false;
};

} // namespace vt
