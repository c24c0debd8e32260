#pragma once
// The parameters of an evaluation item (ya_style 1), captioned with the
// evaluation name: the built-in key set, whether the result judgement is
// shown, percentage base, secrecy, press rule, time limit and no-key option.
#include "agenda/dialogs/FlowParDialog.h"

#include <QPointer>

namespace vt {

class frmDiscussEdit : public FlowParDialog {
    Q_OBJECT
public:
    static frmDiscussEdit* instance();
    static bool exists() { return !self_.isNull(); }
    static void Open(int16_t mode);

    void lvRecord_ItemClick(int row) override;
    void optVoteBase_Click();

protected:
    void ShowDefaults() override;
    void ShowInfo() override;
    void BuildItem(YaType& item) override;
    void SetEditEnabled(bool enabled) override;
    void SetDefVote(int16_t keySet) override;

private:
    frmDiscussEdit();
    void SetShowPassEnabled(bool enabled);
    void ShowResultTip();

    static inline QPointer<frmDiscussEdit> self_;
    QLabel* lblResultTip = nullptr;
};

} // namespace vt
