/*
 * Enables or disables the controls held in a form's group boxes, finding every frame among all of
 * the form's descendant widgets. Each chosen frame gets two passes over the same list: first its
 * direct child frames, then all of its direct children, so nested frames are set twice. A null
 * form is reported in a message box titled with the procedure's name.
 */
#include "core/widgets/mdlSys.h"

#include "core/MsgBox.h"

#include <QGroupBox>
#include <QWidget>

namespace vt {

void EnabledFrameControls(QWidget* form, bool enabled, QWidget* frame)
{
    if (!form) {
        MsgBox(QStringLiteral("对象变量或 With 块变量未设置"), vbInformation,
               QStringLiteral("mdlSys_EnabledFrameControls"));
        return;
    }
    // findChildren searches at any depth, so nested frames are visited too. The list is taken once
    // and shared by both inner passes.
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* box : controls) {
        // Widgets that are not group boxes are skipped, and with a frame given every other group
        // box is skipped as well.
        if (!qobject_cast<QGroupBox*>(box) || (frame && box != frame))
            continue;
        // Frames inside this one first, then every control it holds.
        for (QWidget* w : controls) {
            if (qobject_cast<QGroupBox*>(w) && w->parentWidget() == box)
                w->setEnabled(enabled);
        }
        for (QWidget* w : controls) {
            if (w->parentWidget() == box)
                w->setEnabled(enabled);
        }
    }
}

} // namespace vt
