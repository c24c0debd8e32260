#pragma once
namespace vt
{
// Registers the live console with the screen switcher (sign-in and agenda
// control) and fills the main window's agenda and attendance checks. The
// program calls it at start-up; the shell cannot, since it links before us.
void InstallLive();
} // namespace vt
