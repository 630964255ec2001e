#include "portresolver.h"

#include "messages.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "recordingportenumerator.h"

#include <QFileInfo>
#include <QStringList>

namespace modcfg {

namespace {

const QLatin1String SerialPrefix("serial:");

} // namespace

PortResolver::PortResolver(PortTable &table, PortListModel &ports,
                           const RecordingPortEnumerator &enumerator, Messages &messages)
    : m_table(table)
    , m_ports(ports)
    , m_enumerator(enumerator)
    , m_messages(messages)
{
}

FlowResult PortResolver::notFound(const QString &text)
{
    m_messages.show(text);
    return FlowResult{Outcome::NoPort, text, QString()};
}

FlowResult PortResolver::resolve(const QString &given, QString &name)
{
    if (given.startsWith(SerialPrefix, Qt::CaseInsensitive))
        return bySerial(given.mid(SerialPrefix.size()), name);
    if (given.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        const QString upper = given.toUpper();
        if (m_table.pathForName(upper).isEmpty())
            return notFound(
                QStringLiteral("There is no port %1 (\"modcfg-cli list\" shows the modules)")
                    .arg(upper));
        name = upper;
        return FlowResult{};
    }
    return byDevice(given, name);
}

FlowResult PortResolver::bySerial(const QString &serial, QString &name)
{
    QStringList found;
    for (const QList<PortListEntry> *list : {&m_ports.cmbUSBDevList(), &m_ports.cmbUSBBootList()})
        for (const PortListEntry &entry : *list)
            if (entry.text != NotFound && !serial.isEmpty() &&
                UsbSerial(m_enumerator.pnpIdentity(entry.text)) == serial)
                found << entry.text;
    if (found.size() == 1) {
        name = found.first();
        return FlowResult{};
    }
    return notFound(found.isEmpty()
                        ? QStringLiteral("No module has the USB serial \"%1\" (\"modcfg-cli "
                                         "list\" shows the modules)")
                              .arg(serial)
                        : QStringLiteral("%1 ports have the USB serial \"%2\" (%3): give the "
                                         "port name of the one meant")
                              .arg(found.size())
                              .arg(serial, found.join(QStringLiteral(", "))));
}

FlowResult PortResolver::byDevice(const QString &given, QString &name)
{
    const QFileInfo device(given);
    if (!device.exists())
        return notFound(QStringLiteral("There is no device %1").arg(given));
    const QString path = device.canonicalFilePath();
    QString found = m_table.nameForPath(path);
    if (found.isEmpty())
        found = m_table.nameForPath(device.absoluteFilePath());
    if (found.isEmpty()) {
        const int number = m_table.registerSystemPort(path);
        if (number == 0)
            return notFound(QStringLiteral("No port number is free for %1").arg(path));
        found = PortTable::portName(number);
    }
    name = found;
    return FlowResult{};
}

} // namespace modcfg
