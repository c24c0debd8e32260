#pragma once
namespace vt
{

// Makes the projection screens reachable: the material editor as screen 7
// and the player as screen 8 of the switcher, the main window's check for
// projection items, the reset when a meeting opens, and the consoles' calls.
void InstallProjection();

} // namespace vt
