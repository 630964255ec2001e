#include "portopenfailure.h"

#include "porttable.h"
#include "serialport.h"

namespace modcfg {

QString PortOpenFailureText(const QString &portName, const QString &path, SerialPortError error,
                            const QString &reason)
{
    // The rules give the user at the seat access; a line PC without a seat
    // puts its user into the group that owns the serial devices.
    if (error == SerialPortError::Permission && LacksAccessRights(path))
        return QStringLiteral("no permission to open %1: see the udev rules %2, or add the user "
                              "to the dialout group")
            .arg(path, QStringLiteral(MODCFG_UDEV_RULES_FILE));
    const QString where =
        path.isEmpty() ? portName : portName + QStringLiteral(" (") + path + QStringLiteral(")");
    if (error == SerialPortError::Permission)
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
