#include "agenda/dialogs/FlowParDialogs.h"

#include "agenda/dialogs/FlowParDialog.h"
#include "data/mdlFlowPar.h"

#include <QApplication>

namespace vt
{

bool ShowFlowParDialog(int16_t mode)
{
    switch (gtFVYA.ya_style) {
    case isVote:
        ShowVoteEdit(mode);
        return true;
    case isEvaluation:
        ShowDiscussEdit(mode);
        return true;
    case isElection:
    case isListElection:
        ShowElectionEdit(mode);
        return true;
    case isBatchVote:
        ShowBatchVoteEdit(mode);
        return true;
    default:
        if (gFlowEditForDialogs.EnabledForm)
            gFlowEditForDialogs.EnabledForm(true);
        return false;
    }
}

QWidget* OpenFlowParDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FlowParDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace vt
