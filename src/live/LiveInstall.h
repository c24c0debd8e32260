#pragma once
namespace vt
{
// Registers the live console with the screen switcher (sign-in and agenda
// control) and fills the main window's agenda and attendance checks. The
// program calls it at start-up; the shell cannot, since it links before us.
void InstallLive();
// Closes the live console as its 返回 does (the operator console in
// dual-screen mode, the console within it); false while it stays. The main
// window's close runs it before anything else.
bool CloseLiveConsole();
} // namespace vt
