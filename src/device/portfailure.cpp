/*
 * Builds the failure sentence from the port's number, device path and error.
 */
#include "portfailure.h"

#include "porttable.h"
#include "serialport.h"

namespace modcfg {

QString PortFailureText(const SerialPort &port)
{
    const QString name = PortTable::portName(port.portNumber());
    const QString path = port.deviceName();
    const QString where =
        path.isEmpty() ? name : name + QStringLiteral(" (") + path + QStringLiteral(")");
    if (port.error() == SerialPortError::Gone)
        return QStringLiteral("The device %1 is gone").arg(where);
    // Both texts go in with one arg() call, so a "%2" inside the path is not replaced.
    return QStringLiteral("Port error on %1: %2").arg(where, port.errorString());
}

} // namespace modcfg
