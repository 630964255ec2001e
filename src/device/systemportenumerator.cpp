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

QString SystemPortEnumerator::pnpDeviceID(bool hasUsbIdentifiers, quint16 vendor, quint16 product,
                                          const QString &serialNumber, const QString &portName)
{
    if (!hasUsbIdentifiers)
        return QStringLiteral("SERIAL\\") + portName;
    return QStringLiteral("USB\\VID_%1&PID_%2\\%3").arg(hex4(vendor), hex4(product), serialNumber);
}

SystemPortEnumerator::SystemPortEnumerator(PortTable &table)
    : m_table(table)
{
}

PortEnumeration SystemPortEnumerator::enumerate()
{
    PortEnumeration result;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        const QString path = info.systemLocation();
        const int number = m_table.registerSystemPort(path);
        if (number == 0)
            continue;
        PortRecord record;
        record.DeviceID = PortTable::portName(number);
        record.PNPDeviceID = pnpDeviceID(info.hasVendorIdentifier() && info.hasProductIdentifier(),
                                         info.vendorIdentifier(), info.productIdentifier(),
                                         info.serialNumber(), info.portName());
        const QString description =
            info.description().isEmpty() ? QStringLiteral("Serial port") : info.description();
        record.Description = description + QStringLiteral(" on ") + path;
        result.records << record;
    }
    return result;
}

} // namespace modcfg
