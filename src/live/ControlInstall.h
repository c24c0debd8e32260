#pragma once
namespace vt
{
// Registers the operator console for sign-in, agenda control and projection
// in dual-screen mode, the keypad status monitor for the live console, and
// the display-change watch. The program calls it at start-up.
void InstallControl();
} // namespace vt
