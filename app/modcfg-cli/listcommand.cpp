#include "commandcontext.h"
#include "commands.h"
#include "recordingportenumerator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace modcfg {

namespace {

// One field of a line of "list": control characters (tabs and line breaks
// included; a USB serial is whatever the device reports) become blanks, so
// that every port stays one line of tab-separated fields.
QString Field(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

} // namespace

FlowResult ListCommand(CommandContext &context)
{
    const FlowResult scan = context.ports.UpdatePortList();
    context.json.setResult(scan);
    QJsonArray ports;
    context.json.insert(QStringLiteral("ports"), ports);
    if (!scan.isDone())
        return scan;
    int shown = 0;
    const auto printList = [&](const QList<PortListEntry> &entries, const QStringList &descriptions,
                               const QString &mode) {
        for (int i = 0; i < entries.size(); ++i) {
            const QString &name = entries.at(i).text;
            if (name == NotFound)
                continue;
            const QString device = context.table.pathForName(name);
            const std::optional<PortRecord> record = context.enumerator.record(name);
            const QString serial = record ? UsbSerial(record->PNPDeviceID) : QString();
            const QString stable =
                record && !record->stablePath.isEmpty() ? record->stablePath : device;
            if (context.options.json)
                ports.append(QJsonObject{
                    {QStringLiteral("name"), name},
                    {QStringLiteral("mode"), mode},
                    {QStringLiteral("description"), descriptions.value(i)},
                    {QStringLiteral("device"), device},
                    {QStringLiteral("usbSerial"), serial},
                    {QStringLiteral("stablePath"), stable},
                });
            else
                context.print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                                  .arg(name, mode, Field(descriptions.value(i)), Field(device),
                                       Field(serial), Field(stable)));
            ++shown;
        }
    };
    printList(context.ports.cmbUSBDevList(), context.ports.DevListDescr(), QStringLiteral("app"));
    printList(context.ports.cmbUSBBootList(), context.ports.BootListDescr(),
              QStringLiteral("boot"));
    context.json.insert(QStringLiteral("ports"), ports);
    if (shown == 0)
        return context.fail(Outcome::NoPort, QStringLiteral("No module found"));
    return FlowResult{};
}

} // namespace modcfg
