#include "portopenfailure.h"

#include "porttable.h"
#include "serialport.h"

namespace modcfg {

QString PortOpenFailureText(const QString &portName, const QString &path,
                            QSerialPort::SerialPortError error, const QString &reason)
{
    if (error == QSerialPort::PermissionError && LacksAccessRights(path))
        return QStringLiteral("no permission to open %1: see the udev rules in packaging/ "
                              "(70-modcfg.rules)")
            .arg(path);
    const QString where =
        path.isEmpty() ? portName : portName + QStringLiteral(" (") + path + QStringLiteral(")");
    if (error == QSerialPort::PermissionError)
        return QStringLiteral("cannot open %1: it is in use by another program (%2)")
            .arg(where, reason);
    return QStringLiteral("cannot open %1: %2").arg(where, reason);
}

QString PortOpenFailureText(const SerialPort &port)
{
    const int number = port.portNumber();
    return PortOpenFailureText(PortTable::portName(number), port.deviceName(), port.error(),
                               port.errorString());
}

} // namespace modcfg
