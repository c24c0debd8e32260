#pragma once
// Small helpers shared by the source files of the device maintenance screen.
#include "core/mdlGeneralSub.h"

#include <QString>
#include <cstdint>
#include <exception>

namespace vt {

// Runs a handler; an escaping error is reported under its location.
template <class F> void GuardedRun(const QString& location, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        SetLastError(-1, QString::fromLocal8Bit(e.what()));
        ShowErr(location, QString(), true, true);
    } catch (...) {
        SetLastError(-1, QStringLiteral("未知错误"));
        ShowErr(location, QString(), true, true);
    }
}

// The low-battery threshold of the online test for a keypad model, in volts.
inline double LowVoltageOf(int32_t keyboardType)
{
    switch (keyboardType) {
    case 2:
        return 2.3;
    case 3:
        return 3.2;
    case 4:
        return 3.6;
    default:
        return 3.3;
    }
}

// A number that a 16-bit field cannot hold, reported as the overflow it is.
inline void ReportOverflow(const QString& location)
{
    SetLastError(6, QStringLiteral("溢出"));
    ShowErr(location, QString(), true, true);
}

} // namespace vt
