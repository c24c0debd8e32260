#pragma once
// Screens opened by name from a lower layer than their own (the main window
// opens the reports, the settings dialog and the delegates screen). Each
// screen's layer registers how it is opened; a name nobody registered opens
// nothing, so the caller stays as it is.
#include <QString>
#include <functional>

class QWidget;

namespace vt
{

// Opens the screen: a modal dialog returns once it closed, a window once it
// is shown. caller is the screen that asked.
using ScreenOpenFn = std::function<void(QWidget* caller)>;

void RegisterScreen(const QString& name, ScreenOpenFn open);
void UnregisterScreen(const QString& name);
bool IsScreenRegistered(const QString& name);
// True when a screen of that name was opened.
bool OpenScreen(const QString& name, QWidget* caller);

} // namespace vt
