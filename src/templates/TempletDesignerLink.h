#pragma once
// What the template chooser and the parameter dialogs ask of the template
// designer (frmVoteTemplet). The designer fills these when it loads and clears
// them when it unloads; a call that is not set is dropped.
#include <QString>
#include <cstdint>
#include <functional>

namespace vt {

struct TempletDesignerLink {
    // Shows the template of the kind and key set; sType names it in the designer.
    std::function<void(int16_t eType, int16_t iType2, const QString& sType)> ShowTemplet;
    // The current template's show parameters became sPar (already stored).
    std::function<void(int16_t eType, const QString& sPar)> SetShowPar;
};
inline TempletDesignerLink gTempletDesigner;

} // namespace vt
