#pragma once
// Wiring of the shell at program start: the exit routine's steps and the
// main window as screen number 0 of the switcher, the meeting files' window
// and the About box.
namespace vt
{

// Sets the steps of ExitSystem (unload every screen, release the sounds,
// close both databases), registers the main window with SwitchForm, lets the
// meeting-file operations update the main window and registers the About box.
void InstallShell();
// InstallShell, then the login screen.
void StartShell();

} // namespace vt
