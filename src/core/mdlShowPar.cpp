#include "core/mdlShowPar.h"

namespace vt {

// Placeholder until the option-name record lands: nothing to read yet.
bool LoadShowPar() { return true; }

} // namespace vt
