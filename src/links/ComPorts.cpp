/*
 * Lists the serial ports the system reports by name, after one empty entry.
 */
#include "links/ComPorts.h"

#include <QSerialPortInfo>

namespace vt {

QStringList GetComPorts()
{
    // Element 0 is always empty, so port names start at index 1.
    QStringList ports{QString()};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << info.portName();
    return ports;
}

} // namespace vt
