#pragma once
namespace vt {

// Makes the template designer reachable as screen 9 of the switcher and the
// text-block editor from the agenda editor's preview.
void InstallTemplates();

} // namespace vt
