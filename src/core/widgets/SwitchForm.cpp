#include "core/widgets/SwitchForm.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vt {

void SwitchForm(FormIdx idx, QWidget* caller)
{
    QPointer<QWidget> callerGuard(caller);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QObject* shown = ShowFormByIdx(idx);
    // Hidden only after the target is up, so the desktop never goes empty;
    // never when the target is the caller itself (a screen not built yet).
    if (shown && callerGuard && shown != callerGuard.data())
        callerGuard->hide();
    QApplication::restoreOverrideCursor();
}

} // namespace vt
