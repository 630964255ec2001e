#include "returningmodule.h"

#include <QRegularExpression>

namespace modcfg {

namespace {

// The USB device of a USB port path: the path without its interface
// ("usb1/1-2/1-2:1.0" -> "usb1/1-2"). A module's boot loader and its
// application may offer their serial port on different interfaces.
QString UsbDevice(const QString &usbPath)
{
    static const QRegularExpression interface(QStringLiteral("/\\d+-\\d+(\\.\\d+)*:\\d+\\.\\d+$"));
    const QRegularExpressionMatch match = interface.match(usbPath);
    return match.hasMatch() ? usbPath.left(match.capturedStart()) : usbPath;
}

} // namespace

QStringList PortsOfReturningModule(const PortPlace &module, const QList<PortPlace> &fresh)
{
    QStringList ports;
    for (const PortPlace &port : fresh) {
        const bool same = !module.usbPath.isEmpty() && !port.usbPath.isEmpty()
                              ? UsbDevice(module.usbPath) == UsbDevice(port.usbPath)
                              : !module.serial.isEmpty() && port.serial == module.serial;
        if (same)
            ports << port.name;
    }
    return ports;
}

} // namespace modcfg
