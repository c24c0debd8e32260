#pragma once
// The show-parameter dialog of evaluation templates; its caption follows
// the configured name of evaluations.
#include "templates/TemParDialog.h"

namespace vt {

class frmDisTemPar : public TemParScreen<frmDisTemPar> {
public:
    frmDisTemPar() : TemParScreen(QStringLiteral("frmDisTemPar"), 1, QStringLiteral("模板参数-评议")) {}
};

} // namespace vt
