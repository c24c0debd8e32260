#pragma once
// Restores the settings record and the option key sets a test changes.
#include "core/SysPar.h"
#include "core/mdlShowPar.h"

namespace vt::test {

struct SettingsGuard {
    SysParType sysPar = gSysPar;
    ShowParType showPar = gShowPar;
    ~SettingsGuard()
    {
        gSysPar = sysPar;
        gShowPar = showPar;
    }
};

} // namespace vt::test
