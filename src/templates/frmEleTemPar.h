#pragma once
// The show-parameter dialog of election templates (kinds 2 and 34).
#include "templates/TemParDialog.h"

namespace vt {

class frmEleTemPar : public TemParScreen<frmEleTemPar> {
public:
    frmEleTemPar() : TemParScreen(QStringLiteral("frmEleTemPar"), 2, QStringLiteral("模板参数-投票选举")) {}
};

} // namespace vt
