/*
 * Gives field counts and field positions for each template kind's show parameters, where sign-in
 * (99) has one flag fewer.
 */
#include "data/ShowParFields.h"

namespace vt {

namespace {
bool IsSignIn(int16_t kind) { return kind == 99; }
} // namespace

int ShowParFieldCount(int16_t kind)
{
    switch (kind) {
    case 99:
        return 9;
    case 0:
    case 1:
        return 10;
    case 2:
    case 30:
    case 34:
        return 11;
    default:
        return 0;
    }
}

int ShowParFlagCount(int16_t kind) { return IsSignIn(kind) ? 5 : 6; }

// Traced: for sign-in, style, background kind, colour and picture are fields 5 to 8, the last of
// its 9 fields; for other kinds they are 6 to 9, which leaves field 10 for page rows.
int ShowParStyleField(int16_t kind) { return IsSignIn(kind) ? 5 : 6; }

int ShowParBackKindField(int16_t kind) { return ShowParStyleField(kind) + 1; }

int ShowParBackColorField(int16_t kind) { return ShowParStyleField(kind) + 2; }

int ShowParBackPictureField(int16_t kind) { return ShowParStyleField(kind) + 3; }

} // namespace vt
