#pragma once
// The show-parameter dialog of vote templates.
#include "templates/TemParDialog.h"

namespace vt {

class frmVoteTemPar : public TemParScreen<frmVoteTemPar> {
public:
    frmVoteTemPar() : TemParScreen(QStringLiteral("frmVoteTemPar"), 0, QStringLiteral("模板参数-表决")) {}
};

} // namespace vt
