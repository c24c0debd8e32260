#pragma once
// The one window of a kind that a screen keeps in a QPointer: made on first
// use by make (a lambda of the class, so a private constructor serves) and
// deleted by DropWindow.
#include "core/widgets/OpenBox.h"

#include <QPointer>

namespace vt {

template <class W, class Make> W* OneWindow(QPointer<W>& self, Make make)
{
    if (self.isNull())
        self = make();
    return self.data();
}

// The kind has no window from now on; the window goes at once, or, while a
// box is open over it, once the box has closed (a use meanwhile makes a new one).
template <class W> void DropWindow(QPointer<W>& self)
{
    W* window = self.data();
    self.clear();
    DeleteWindow(window);
}

} // namespace vt
