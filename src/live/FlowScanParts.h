#pragma once
// Small helpers the live console's source files share.
#include "links/ScreenReceivers.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

namespace vt::flowscan
{

// Keeps the operator's clicks and keys out while a start or stop runs, and
// gives them back at every exit.
class WindowLock
{
public:
    explicit WindowLock(QWidget* w) : w_(w) { w_->setEnabled(false); }
    ~WindowLock()
    {
        if (w_)
            w_->setEnabled(true);
    }
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

private:
    QPointer<QWidget> w_;
};

// A link member, dropped when unset.
template <typename F, typename... A> void Call(const F& fn, A&&... args)
{
    if (fn)
        fn(std::forward<A>(args)...);
}

// The operator console's members, only while it is open.
template <typename F, typename... A> void Control(const F& fn, A&&... args)
{
    if (gbControlOpen && fn)
        fn(std::forward<A>(args)...);
}

inline QString Num(double v) { return QString::number(v); }

// The shift state of a key as the hot keys take it: 1 Shift, 2 Ctrl, 4 Alt.
inline int ShiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

inline const QString kHint = QStringLiteral("提示");

} // namespace vt::flowscan
