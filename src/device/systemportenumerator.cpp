/*
 * Formats a port's PNP identity and keeps the reference to the port table.
 */
#include "systemportenumerator.h"

namespace modcfg {

namespace {

// Pads with zeros to four digits: 0x403 gives "0403", 0x6a1b gives "6A1B".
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
    // One arg() call fills all three, so a "%1" inside the serial number stays as it is.
    return QStringLiteral("USB\\VID_%1&PID_%2\\%3").arg(hex4(vendor), hex4(product), serialNumber);
}

SystemPortEnumerator::SystemPortEnumerator(PortTable &table)
    : m_table(table)
{
}

} // namespace modcfg
