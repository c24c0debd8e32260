#pragma once
// Combo-box fillers shared by the item editors and the template designer.
#include <cstdint>

class QComboBox;

namespace vt
{

// The choice of the option given to keypads without an answer: the names of
// the key set (kinds 0 and 30 vote sets, 1 evaluation sets), kept with its
// selection when the combo already holds exactly them; other kinds "未按".
void RefreshCboNoKey(int16_t kind, int16_t setNo, QComboBox* combo);
// The result show styles, the entry's position being the style code: mode 1
// all five, mode 2 the caption alone, others all but the grid table.
void FillShowStyleCombo(QComboBox* combo, int16_t mode);

} // namespace vt
