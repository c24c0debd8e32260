#pragma once
// Named answers: every keypad's answers of a named item kept in T_AJ, tied to
// the delegate whose seat has the keypad.
// (Part of the database module; reports carry the "mdlDbPrivate_" location.)
#include <QString>

#include <cstdint>
#include <vector>

namespace vt
{

// Replaces the item's T_AJ rows by one row per keypad that may vote; mode -1
// only deletes them. All in one transaction: on any failure the earlier rows
// stay and the result is False.
bool SaveVoteKey(int32_t yaId, int16_t mode);
// One row of T_AJ: a keypad's answers under the delegate on its seat.
struct NamedAnswer {
    int32_t ryId = 0;
    QString key;
    QString time;
};
// The rows SaveVoteKey would write now, kept so that the same answers can be
// stored later whatever the keypad table holds by then.
std::vector<NamedAnswer> NamedAnswersNow();
// Replaces the item's T_AJ rows by these, in one transaction, as SaveVoteKey does.
bool SaveNamedAnswers(int32_t yaId, const std::vector<NamedAnswer>& rows);
// Fills sKeyValue and sKeyTime of the keypad table from the item's rows.
void LoadVotekeys(int32_t yaId);
// ry_id of the first delegate on that seat; 0 for a seat of 0 or less or none.
int32_t GetManIdBySeat(int16_t seatNo);
// Position in the keypad table of the keypad at that delegate's seat; 0 when
// there is none.
int16_t GetKeyIndexByManId(int32_t ryId);

} // namespace vt
