#pragma once
// The show-parameter dialog of batch-vote templates; the style is always
// the batch table.
#include "templates/TemParDialog.h"

namespace vt {

class frmBatchVoteTemPar : public TemParScreen<frmBatchVoteTemPar> {
public:
    frmBatchVoteTemPar()
        : TemParScreen(QStringLiteral("frmBatchVoteTemPar"), 30, QStringLiteral("模板参数-批次表决"))
    {
    }
};

} // namespace vt
