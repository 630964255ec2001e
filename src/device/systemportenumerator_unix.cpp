// The system's serial ports on Unix, as Qt Serial Port finds them (udev and
// /sys), numbered by the port table.

#include "systemportenumerator.h"

#include "porttable.h"
#include "systemportlocation.h"

#include <QSerialPortInfo>

namespace modcfg {

PortEnumeration SystemPortEnumerator::enumerate()
{
    PortEnumeration result;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QList<SystemPortIdentity> identities;
    // Runs parallel to ports and identities: the first loop appends one entry per port and skips
    // none, so index i means the same port in all three.
    QList<SystemPortLocation> locations;
    for (const QSerialPortInfo &info : ports) {
        const bool usb = info.hasVendorIdentifier() && info.hasProductIdentifier();
        const SystemPortLocation location = LocateSystemPort(info.systemLocation());
        // LocateSystemPort can give a path for a port that is not USB as well, so that path is
        // dropped here.
        identities << SystemPortIdentity{
            info.systemLocation(),   usb,
            info.vendorIdentifier(), info.productIdentifier(),
            info.serialNumber(),     usb ? location.usbPath : QString()};
        locations << location;
    }
    // All at once: the table decides the numbers of a walk together.
    const QList<int> numbers = m_table.registerSystemPorts(identities);
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QSerialPortInfo &info = ports.at(i);
        // A port the table gave no number is left out of the result.
        if (numbers.at(i) == 0)
            continue;
        PortRecord record;
        record.DeviceID = PortTable::portName(numbers.at(i));
        // The identity takes the system's own name (SERIAL\ttyS0), not the table's name in
        // DeviceID.
        record.PNPDeviceID =
            pnpDeviceID(identities.at(i).usb, info.vendorIdentifier(), info.productIdentifier(),
                        info.serialNumber(), info.portName());
        const QString description =
            info.description().isEmpty() ? QStringLiteral("Serial port") : info.description();
        record.Description = description + QStringLiteral(" on ") + info.systemLocation();
        record.stablePath = locations.at(i).stablePath;
        record.usbPath = identities.at(i).usbPath;
        result.records << record;
    }
    return result;
}

} // namespace modcfg
