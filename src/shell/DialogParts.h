#pragma once
// Small pieces the shell's dialogs share: the hourglass while opening, placing
// a named control, and running a handler with its errors trapped and reported under its location.
#include "core/mdlGeneralSub.h"
#include "core/office/OfficeCommon.h"

#include <QApplication>
#include <QRect>
#include <QString>
#include <QWidget>
#include <exception>

namespace vt {

// Names and places a new control; returns it.
template <typename W> W* Placed(W* control, const QString& name, const QRect& rect)
{
    control->setObjectName(name);
    control->setGeometry(rect);
    return control;
}

// Runs the handler; an error it raises is reported through ShowErr under the
// location, with a box and a log line. False when it raised one.
template <typename F> bool RunTrapped(const QString& location, F&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& ex) {
        ShowErr(location, QString::fromLocal8Bit(ex.what()), true, true);
    } catch (...) {
        ShowErr(location, QString(), true, true);
    }
    return false;
}

} // namespace vt
