#pragma once
#include <QStringList>

namespace vt {

// The serial ports present: element 0 is empty, then one name per port in
// the platform's order ("COM3" on Windows, "ttyUSB0" here).
QStringList GetComPorts();

} // namespace vt
