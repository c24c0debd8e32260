#pragma once
// Named answers: every keypad's answers of a named item kept in T_AJ, tied to
// the delegate whose seat has the keypad.
// (Part of the database module; reports carry the "mdlDbPrivate_" location.)
#include <cstdint>

namespace vt
{

// Replaces the item's T_AJ rows by one row per keypad that may vote; mode -1
// only deletes them. All in one transaction: on any failure the earlier rows
// stay and the result is False.
bool SaveVoteKey(int32_t yaId, int16_t mode);
// Fills sKeyValue and sKeyTime of the keypad table from the item's rows.
void LoadVotekeys(int32_t yaId);
// ry_id of the first delegate on that seat; 0 for a seat of 0 or less or none.
int32_t GetManIdBySeat(int16_t seatNo);
// Position in the keypad table of the keypad at that delegate's seat; 0 when
// there is none.
int16_t GetKeyIndexByManId(int32_t ryId);

} // namespace vt
