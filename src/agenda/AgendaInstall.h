#pragma once
namespace vt {

// Makes the agenda editor reachable: screen 12 of the switcher (the main
// window's "议案编辑") and the calls of the operator console, the keypad
// download dialog and the text-block editor.
void InstallAgenda();

} // namespace vt
