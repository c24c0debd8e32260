#pragma once
// The show-parameter dialog of sign-in templates.
#include "templates/TemParDialog.h"

namespace vt {

class frmSignTemPar : public TemParScreen<frmSignTemPar> {
public:
    frmSignTemPar() : TemParScreen(QStringLiteral("frmSignTemPar"), 99, QStringLiteral("模板参数-签到")) {}
};

} // namespace vt
