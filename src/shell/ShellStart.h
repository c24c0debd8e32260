#pragma once
// Wiring of the shell at program start: the exit routine's steps and the
// main window as screen number 0 of the switcher.
namespace vt
{

// Sets the steps of ExitSystem (unload every screen, release the sounds,
// close both databases) and registers the main window with SwitchForm.
void InstallShell();
// InstallShell, then the login screen.
void StartShell();

} // namespace vt
