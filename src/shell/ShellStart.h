#pragma once
// Wiring of the shell at program start: the exit routine's steps and the
// main window as screen number 0 of the switcher, the meeting files' window,
// the About box and the dialogs the main window opens by name.
namespace vt
{

// Sets the steps of ExitSystem (unload every screen, release the sounds,
// close both databases), registers the main window with SwitchForm, lets the
// meeting-file operations update the main window, registers the About box and
// the operator and settings dialogs by name, and applies keypad models.
void InstallShell();
// InstallShell, then the login screen.
void StartShell();

} // namespace vt
