#pragma once
// The one window of a kind that a screen keeps in a QPointer: made on first
// use by make (a lambda of the class, so a private constructor serves) and
// deleted by DropWindow.
#include <QPointer>

namespace vt {

template <class W, class Make> W* OneWindow(QPointer<W>& self, Make make)
{
    if (self.isNull())
        self = make();
    return self.data();
}

template <class W> void DropWindow(QPointer<W>& self)
{
    if (!self.isNull())
        delete self.data();
}

} // namespace vt
