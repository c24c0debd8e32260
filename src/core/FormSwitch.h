#pragma once
// Screen numbers and the registry behind SwitchForm. Screens join the
// registry when they exist; a number with no screen shows the main window.
#include <cstdint>
#include <functional>

class QObject;

namespace vt {

using FormIdx = int32_t;

namespace FormNo {
inline constexpr FormIdx Previous = -1; // the screen of gPrevFormIdx
inline constexpr FormIdx Main = 0;
inline constexpr FormIdx MapEdit = 1;
inline constexpr FormIdx Sign = 2;
inline constexpr FormIdx FlowControl = 3;
inline constexpr FormIdx Flash = 4;
inline constexpr FormIdx MeetInfo = 6;
inline constexpr FormIdx TVEdit = 7;
inline constexpr FormIdx TV = 8;
inline constexpr FormIdx VoteTemplet = 9;
inline constexpr FormIdx Control = 10; // only marks the operator console as caller
inline constexpr FormIdx MeetMan = 11;
inline constexpr FormIdx FlowEdit = 12;
inline constexpr FormIdx TJSign = 80;
inline constexpr FormIdx TJVote = 81;
inline constexpr FormIdx TJVoteKey = 82;
inline constexpr FormIdx FlowScan = 90;
inline constexpr FormIdx Operators = 91; // only marks: operator accounts, sign-in report
inline constexpr FormIdx Login = 100;    // only marks: the login screen at start-up
} // namespace FormNo

// The current screen (also picks who receives keypad sign-in answers) and
// the one before the last switch.
inline FormIdx gCurFormIdx = FormNo::Login;
inline FormIdx gPrevFormIdx = FormNo::Main;

// Shows a screen and returns it; nullptr when it could not be shown.
using FormShowFn = std::function<QObject*()>;

// The show of a number in every screen mode.
void RegisterForm(FormIdx idx, FormShowFn show);
// The show of a number in dual-screen mode (2, 3 and 8 open the operator
// console there); falls back to the main window while none is registered.
void RegisterDualForm(FormIdx idx, FormShowFn show);
void UnregisterForm(FormIdx idx);
void ClearFormRegistry();

// True when the screen mode is dual screen. Only a control value of 1 is;
// any other value counts as single screen so that some screen is shown.
bool IsDualScreenMode();

// Records the numbers and shows the screen of idx; returns the screen shown
// or nullptr. -1 means gPrevFormIdx; an unknown number shows the main window.
QObject* ShowFormByIdx(FormIdx idx);

} // namespace vt
