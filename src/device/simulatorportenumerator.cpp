#include "simulatorportenumerator.h"

#include "devicelog.h"
#include "portname.h"
#include "porttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

namespace modcfg {

namespace {

// The entry's key=value lines, empty when nobody holds its lock. holder is
// the process holding it.
QHash<QString, QString> readEntry(const QString &path, bool &readable, qint64 &holder,
                                  qint64 (*lockHolder)(int))
{
    QHash<QString, QString> values;
    QFile file(path);
    readable = file.open(QIODevice::ReadOnly);
    holder = readable ? lockHolder(file.handle()) : 0;
    if (holder == 0)
        return values;
    // A port file is a few lines; anything larger is not one.
    QByteArray content = file.read(64 * 1024);
    // Only whole lines count: a file caught while it is written ends in a
    // piece of a line (the pid= line comes last).
    content.truncate(content.lastIndexOf('\n') + 1);
    for (const QByteArray &rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

SimulatorPortEnumerator::SimulatorPortEnumerator(PortTable &table, const QString &folder)
    : m_table(table)
    , m_folder(folder)
{
}

QString SimulatorPortEnumerator::defaultFolder()
{
    // QStandardPaths warns on every call when the variable is unset, which
    // would end up in the mail of every cron job.
    const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                ? fallbackRuntimeFolder()
                                : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/modcfg/ports");
}

PortEnumeration SimulatorPortEnumerator::enumerate()
{
    PortEnumeration result;
    const QString folder = m_folder.isEmpty() ? defaultFolder() : m_folder;
    if (folder.isEmpty())
        return result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    const QStringList files =
        dir.entryList({QStringLiteral("*.port")}, QDir::Files | QDir::Readable, QDir::Name);
    QSet<int> used;
    QSet<QString> usedDevices;
    for (const QString &fileName : files) {
        if (isForeignLink(dir.filePath(fileName))) {
            qCDebug(lcDevice).noquote()
                << "passed over" << dir.filePath(fileName)
                << "of the simulators: a symbolic link to a file of another user";
            continue;
        }
        bool readable = false;
        qint64 holder = 0;
        const QHash<QString, QString> entry = readEntry(dir.filePath(fileName), readable, holder,
                                                        &SimulatorPortEnumerator::lockHolder);
        if (!readable || holder == 0)
            continue; // removed while we looked, or left behind by a simulator that is gone
        const QString name = entry.value(QStringLiteral("name"));
        const QString device = entry.value(QStringLiteral("device"));
        const int number = IsUsablePortText(name) ? PortNumberFromName(name) : 0;
        if (number <= 0 || device.isEmpty() || used.contains(number))
            continue;
        // The process numbers of dead simulators are reused: only the lock's
        // holder itself counts as the entry's owner.
        // The simulator writes the number alone; anything else is no entry.
        if (entry.value(QStringLiteral("pid")) != QString::number(holder))
            continue;
        if (!QFileInfo::exists(device))
            continue;
        // One device, one port: a second entry naming a device taken in this
        // walk would move it away from the port listed first.
        const QString canonical = QFileInfo(device).canonicalFilePath();
        if (usedDevices.contains(canonical))
            continue;
        if (!m_table.registerSimulatedPort(number, device))
            continue;
        used.insert(number);
        usedDevices.insert(canonical);
        QString description = entry.value(QStringLiteral("description"));
        if (description.isEmpty())
            description = QStringLiteral("Simulated module");
        result.records << PortRecord{PortTable::portName(number),
                                     entry.value(QStringLiteral("pnp")),
                                     description + QStringLiteral(" on ") + device, device,
                                     entry.value(QStringLiteral("usb"))};
    }
    return result;
}

} // namespace modcfg
