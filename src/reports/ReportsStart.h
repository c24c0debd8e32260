#pragma once
// Registers the report windows by name, so that the main window's commands open them.
namespace vt
{

void InstallReports();

} // namespace vt
