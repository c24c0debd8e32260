#pragma once

namespace vt {
// Installs the Qt dialogs behind MsgBox and InputBox.
void InstallWidgetMsgBox();
} // namespace vt
