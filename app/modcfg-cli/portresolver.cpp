/*
 * Turns the text given for a port into a port name by trying its forms in a fixed order: the
 * serial prefix, a port name, a device path. Text that fits none of them gets a usage error with
 * the nearest listed port as a hint. A handler writes the output name just before it returns
 * success, so the caller's variable is untouched on failure. The serial search and the hint read
 * the same two port lists, and so see the state of the last scan.
 */
#include "portresolver.h"

#include "messages.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "recordingportenumerator.h"
#include "visibletext.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace modcfg {

namespace {

const QLatin1String SerialPrefix("serial:");

// "COM" and a number of 1 to 65535 without leading zeros, as the port table
// names ports. Discovery reads the leading number of a name, so that "COM861.4"
// is port 861; what a technician types must be the name itself, or a typo
// (COM1O for COM10) would reach another module.
bool isPortName(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^COM[1-9][0-9]{0,4}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The pattern lets through any five digits, so the limit needs its own test: COM65535 passes,
    // COM65536 does not. Five digits cannot overflow the int.
    return pattern.match(text).hasMatch() && text.mid(3).toInt() <= 65535;
}

// Levenshtein distance, without regard to case.
qsizetype distance(const QString &a, const QString &b)
{
    // A single row replaces the full table: after round i, row[j] is the distance between the
    // first i characters of a and the first j of b. It starts as round 0, where j insertions are
    // needed.
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            const bool same = a[i - 1].toUpper() == b[j - 1].toUpper();
            // Here row[j] is still the value of the previous round, row[j - 1] is already of this
            // one, and diagonal is the previous round's value one column to the left, saved before
            // it was overwritten. "COM1O" against "COM10" ends at 1, for one replaced character.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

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
    // Tested before the device path, because a serial may contain a slash and would then be looked
    // up as a file.
    if (given.startsWith(SerialPrefix, Qt::CaseInsensitive))
        return bySerial(given.mid(SerialPrefix.size()), name);
    if (isPortName(given)) {
        // The pattern also accepts "com202"; the table is asked for the upper-case form, and that
        // form is what the caller gets.
        const QString upper = given.toUpper();
        if (m_table.pathForName(upper).isEmpty())
            return notFound(
                QStringLiteral("There is no port %1 (\"modcfg-cli list\" shows the modules)")
                    .arg(upper));
        name = upper;
        return FlowResult{};
    }
    // A device path has a folder in it (/dev/ttyACM0, ./pty) or names a
    // device in the current folder; a name that starts like a port name is
    // none.
    if (given.contains(QLatin1Char('/')) ||
        (!given.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) && QFileInfo::exists(given)))
        return byDevice(given, name);
    // "COM0202" ends here even if a file of that name is in the current folder; "./COM0202" would
    // reach it.
    return notAPort(given);
}

FlowResult PortResolver::notAPort(const QString &given)
{
    QString nearest;
    // -1 means that no entry has been compared yet, so the first real one is taken at any
    // distance.
    qsizetype best = -1;
    for (const QList<PortListEntry> *list : {&m_ports.cmbUSBDevList(), &m_ports.cmbUSBBootList()})
        for (const PortListEntry &entry : *list) {
            if (entry.text == NotFound)
                continue;
            const qsizetype d = distance(given, entry.text);
            // The strict comparison keeps the earlier entry on a tie, so the device list wins over
            // the boot list.
            if (best < 0 || d < best) {
                best = d;
                nearest = entry.text;
            }
        }
    const QString text =
        QStringLiteral("\"%1\" is no port: give COMn (n without leading zeros), a device path or "
                       "serial:<USB serial>; %2")
            .arg(given, nearest.isEmpty()
                            ? QStringLiteral("no module is listed now")
                            : QStringLiteral("the nearest port listed is %1").arg(nearest));
    m_messages.show(text);
    return FlowResult{Outcome::UsageError, text, QString()};
}

FlowResult PortResolver::bySerial(const QString &serial, QString &name)
{
    // An empty serial matches no entry; otherwise "serial:" alone would select a port whose own
    // serial is empty.
    QStringList found;
    for (const QList<PortListEntry> *list : {&m_ports.cmbUSBDevList(), &m_ports.cmbUSBBootList()})
        for (const PortListEntry &entry : *list)
            if (entry.text != NotFound && !serial.isEmpty()) {
                // As the device reports it, or as "list" writes it out.
                const QString own = UsbSerial(m_enumerator.pnpIdentity(entry.text));
                if (own == serial || WrittenOut(own) == serial)
                    found << entry.text;
            }
    // Two or more matches are refused rather than the first one taken, since the command would
    // then go to a module chosen by list order.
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
    // Resolves symbolic links, so that a link under /dev/serial/by-id leads to the same table
    // entry as the device it points to.
    const QString path = device.canonicalFilePath();
    QString found = m_table.nameForPath(path);
    // The second lookup, with links left in the path, finds a port that the table holds under the
    // link itself.
    if (found.isEmpty())
        found = m_table.nameForPath(device.absoluteFilePath());
    if (found.isEmpty()) {
        // A device without an entry is given a number under its canonical path; 0 means that none
        // was left.
        const int number = m_table.registerSystemPort(path);
        if (number == 0)
            return notFound(QStringLiteral("No port number is free for %1").arg(path));
        found = PortTable::portName(number);
    }
    name = found;
    return FlowResult{};
}

} // namespace modcfg
