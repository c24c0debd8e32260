#include "agenda/dialogs/FlowParDialogs.h"

#include "data/mdlFlowPar.h"

namespace vt
{

bool ShowFlowParDialog(int16_t mode)
{
    (void)mode;
    if (gFlowEditForDialogs.EnabledForm)
        gFlowEditForDialogs.EnabledForm(true);
    return false;
}

QWidget* OpenFlowParDialog()
{
    return nullptr;
}

} // namespace vt
