#pragma once
// A drag's mouse move, delivered to the widget holding the capture the way
// the window system delivers it (QTest moves only the cursor there).
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vt::test {

inline void DragMove(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace vt::test
