/*
 * Picks the parameter dialog for the current item's style from gtFVYA, and finds the parameter
 * dialog that is currently visible, so other code can reach it without knowing its type.
 */
#include "agenda/dialogs/FlowParDialogs.h"

#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/dialogs/frmBatchVoteEdit.h"
#include "agenda/dialogs/frmDiscussEdit.h"
#include "agenda/dialogs/frmElectionEdit.h"
#include "agenda/dialogs/frmVoteEdit.h"
#include "data/mdlFlowPar.h"

#include <QApplication>

namespace vt {

bool ShowFlowParDialog(int16_t mode)
{
    switch (gtFVYA.ya_style) {
    case isVote:
        frmVoteEdit::Open(mode);
        return true;
    case isEvaluation:
        frmDiscussEdit::Open(mode);
        return true;
    case isElection:
    case isListElection:
        frmElectionEdit::Open(mode);
        return true;
    case isBatchVote:
        frmBatchVoteEdit::Open(mode);
        return true;
    default:
        // No dialog opens for other styles, so nothing else would send it; the editor is
        // re-enabled here.
        if (gFlowEditForDialogs.EnabledForm)
            gFlowEditForDialogs.EnabledForm(true);
        return false;
    }
}

QWidget* OpenFlowParDialog()
{
    // Returns the first visible parameter dialog among the top-level windows, or nullptr when none
    // is open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FlowParDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace vt
