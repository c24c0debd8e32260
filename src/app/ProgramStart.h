#pragma once
// Everything the program sets up at start, in main()'s order, so that tests
// start the program the way main() does.
#include <QString>

namespace vt
{

// The desktop stand-ins the screens draw and ask through: font names, message
// and common dialogs, pictures loaded into controls, Qt's own texts and the
// program's icon. Run once the application object exists.
void InstallStandIns();
// The links between the screens, once the settings are read.
void InstallScreens();
// The whole start: the stand-ins, the checks and settings of Main, the links
// of the screens and the login screen. False when the program is to end.
bool StartProgram(const QString& appPath);

} // namespace vt
