#pragma once
namespace vt {

// Makes the display screens reachable from the layers below: the background
// screen for the main window and the result picture for the chairman screen.
void InstallDisplayScreens();

} // namespace vt
