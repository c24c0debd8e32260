#pragma once
// Every modal screen is shown through ShowModal, so that one place decides how
// the caller waits for it. The program waits in a local event loop until the
// screen has closed; tests put in a runner that only shows the screen and
// returns, and then drive it without a nested loop.
#include <functional>

class QWidget;

namespace vt {

// Shows the screen modally; returns when it has closed, been hidden or
// destroyed. owner is the calling screen (may be null).
void ShowModal(QWidget* screen, QWidget* owner);

// Centres the screen on its caller's window, kept within the caller's
// monitor; on the primary monitor without a caller.
void CentreOnCaller(QWidget* screen, const QWidget* caller);

using ModalRunner = std::function<void(QWidget* screen, QWidget* owner)>;
// Replaces how ShowModal waits; an empty runner restores the local event
// loop. Returns the one it replaces.
ModalRunner SetModalRunner(ModalRunner runner);

} // namespace vt
