/*
 * Scans for ports and reports each one found in app or boot mode, either as a line of
 * tab-separated text or as a JSON object in the "ports" array. ListCommand builds one array of
 * values per port, and the Fields table names those values by position for the JSON keys.
 */
#include "commandcontext.h"
#include "commands.h"
#include "recordingportenumerator.h"
#include "visibletext.h"

#include <QJsonArray>
#include <QJsonObject>

namespace modcfg {

namespace {

// One field of a line of "list": control characters (tabs and line breaks
// included; a USB serial is whatever the device reports) written out, so
// that every port stays one line of tab-separated fields and a serial
// copied from it names the module in serial:<USB serial>.
QString Field(const QString &text)
{
    return WrittenOut(text);
}

// Must keep the order of the values array in ListCommand: the static_assert there compares only
// the counts, so two swapped rows would compile and mislabel the data.
constexpr ListField Fields[] = {
    {"name", "port name"},          {"mode", "mode"},
    {"description", "description"}, {"device", "device path"},
    {"usbSerial", "USB serial"},    {"stablePath", "stable device path"},
};

} // namespace

// The span points at a static array, so it stays valid for the whole run.
std::span<const ListField> ListFieldTable()
{
    return Fields;
}

FlowResult ListCommand(CommandContext &context)
{
    const FlowResult scan = context.ports.UpdatePortList();
    context.json.setResult(scan);
    QJsonArray ports;
    // Inserted empty first, so that a failed scan still reports "ports". The document holds a
    // copy, which is why the filled array is inserted again below.
    context.json.insert(QStringLiteral("ports"), ports);
    if (!scan.isDone())
        return scan;
    int shown = 0;
    const auto printList = [&](const QList<PortListEntry> &entries, const QStringList &descriptions,
                               const QString &mode) {
        for (int i = 0; i < entries.size(); ++i) {
            const QString &name = entries.at(i).text;
            // The placeholder entry is neither printed nor counted, but it still uses up an index,
            // which keeps descriptions aligned.
            if (name == NotFound)
                continue;
            const QString device = context.table.pathForName(name);
            const std::optional<PortRecord> record = context.enumerator.record(name);
            const QString serial = record ? UsbSerial(record->PNPDeviceID) : QString();
            // Without a record or a stable path, the plain device path fills this column.
            const QString stable =
                record && !record->stablePath.isEmpty() ? record->stablePath : device;
            // value(i) gives an empty string when there are fewer descriptions than entries.
            const QString values[] = {name, mode, descriptions.value(i), device, serial, stable};
            static_assert(std::size(values) == std::size(Fields));
            if (context.options.json) {
                QJsonObject port;
                // Values go in without Field, since JSON does its own escaping.
                for (size_t f = 0; f < std::size(Fields); ++f)
                    port.insert(QString::fromLatin1(Fields[f].json), values[f]);
                ports.append(port);
            } else {
                QStringList fields;
                for (const QString &value : values)
                    fields << Field(value);
                context.print(fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            }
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
