#include "core/widgets/SwitchForm.h"

#include "core/GeneralHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vt {

void SwitchForm(FormIdx idx, QWidget* caller)
{
    QPointer<QWidget> callerGuard(caller);
    // At the program's end nobody sees the wait; its cursor, made for the
    // display, is what would meet a display gone.
    const bool wait = !EventProcessingStopped();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    QObject* shown = ShowFormByIdx(idx);
    // Hidden only after the target is up, so the desktop never goes empty;
    // never when the target is the caller itself (a screen not built yet),
    // nor when the target closed or stayed hidden while loading.
    const auto* target = qobject_cast<const QWidget*>(shown);
    const bool up = shown && (!target || target->isVisible());
    if (up && callerGuard && shown != callerGuard.data())
        callerGuard->hide();
    if (wait)
        QApplication::restoreOverrideCursor();
}

} // namespace vt
