#include "systemportenumerator.h"

#include "porttable.h"

#include <QSerialPortInfo>

namespace modcfg {

namespace {

QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

PortEnumeration SystemPortEnumerator::enumerate()
{
    PortEnumeration result;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        const QString path = info.systemLocation();
        const int number = PortTable::instance().registerSystemPort(path);
        if (number == 0)
            continue;
        PortRecord record;
        record.DeviceID = PortTable::portName(number);
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            record.PNPDeviceID = QStringLiteral("USB\\VID_%1&PID_%2\\%3")
                                     .arg(hex4(info.vendorIdentifier()),
                                          hex4(info.productIdentifier()), info.serialNumber());
        } else {
            record.PNPDeviceID = QStringLiteral("SERIAL\\") + info.portName();
        }
        const QString description =
            info.description().isEmpty() ? QStringLiteral("Serial port") : info.description();
        record.Description = description + QStringLiteral(" on ") + path;
        result.records << record;
    }
    return result;
}

} // namespace modcfg
