#pragma once
// "表决参数": the parameters of a vote item (ya_style 0): key set and key mode,
// pass rule, percentage base, secrecy, press rule, time limit, no-key option
// and the keypad title.
#include "agenda/dialogs/FlowParDialog.h"

#include <QPointer>

class QLabel;
class QLineEdit;

namespace vt {

class utlNumText;

class frmVoteEdit : public FlowParDialog {
    Q_OBJECT
public:
    static frmVoteEdit* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the dialog afresh on gtFVYA in the mode.
    static void Open(int16_t mode);

protected:
    void ShowDefaults() override;
    void ShowInfo() override;
    void BuildItem(YaType& item) override;
    void SetEditEnabled(bool enabled) override;

private:
    frmVoteEdit();

    static inline QPointer<frmVoteEdit> self_;
    QList<QAbstractButton*> optVoteKeyMode;
    QCheckBox* chkKeyTitle = nullptr;
    QLineEdit* txtKeyTitle = nullptr;
};

} // namespace vt
