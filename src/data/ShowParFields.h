#pragma once
// The field rules of a display template's show parameters (mb_showpar): how
// many fields each template kind stores and where its flags, result style,
// background and page rows sit. The display screens, the counting module and
// the template dialogs read them here.
#include <cstdint>

namespace vt {

// 9 for sign-in (99), 10 for votes and evaluations (0, 1), 11 for elections
// (2, 34) and batch votes (30); 0 for a kind without show parameters.
int ShowParFieldCount(int16_t kind);
// The number of show flags at the front: 5 for sign-in, 6 for the others.
int ShowParFlagCount(int16_t kind);
// Field numbers that differ between sign-in and the other kinds.
int ShowParStyleField(int16_t kind);
int ShowParBackKindField(int16_t kind);
int ShowParBackColorField(int16_t kind);
int ShowParBackPictureField(int16_t kind);
// Field 10: elections and batch votes only.
inline constexpr int kShowParPageRowsField = 10;

} // namespace vt
