#pragma once
// Scan lists: which keypads take part in a scan (from the seat map or the
// delegates), made the keypad table with their sign-in states, and the scan
// kinds of sign-in and the keypad test.
// (Part of the answer module; reports carry the "mdlScanKey_" location.)
#include <cstdint>

namespace vt
{

// Builds the scan list of a scope (0 all seats, 1 sign-in, 2 voting) and mode,
// makes it the keypad table and, for sign-in and voting, sets the sign-in states.
void IniScanKey(int16_t scope, int16_t mode);
// Every keypad of the table: signed in when a delegate with its key tag has a
// sign-in time.
void IniKeyReady();
// Prepares the keypad table for sign-in (kind 0) or voting (kind 1) and gives
// the number of delegates expected to answer, also stored as the present
// count. Any other kind changes nothing and gives kind - 1.
int16_t GetScanManCount(int16_t kind);
void SetSingleScanMode(int32_t kind);
// Prepares the keypad table (sign-in or voting) and checks it against the
// expected attendance; False with a message when it holds more keypads.
bool JudgeMan(bool signIn);

} // namespace vt
