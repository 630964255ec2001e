#include "systemportlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace modcfg {

namespace {

// The device's path below <sys>/devices, cut after its USB interface
// ("1-2:1.0") or, without one, after its USB device ("1-2.4"): a USB serial
// adapter puts one more folder named after its device node below the
// interface, and that name changes from plug to plug.
QString usbPathOf(const QString &devicePath, const QString &sys)
{
    const QString name = QFileInfo(devicePath).fileName();
    if (name.isEmpty())
        return {};
    const QString device =
        QFileInfo(sys + QStringLiteral("/class/tty/") + name + QStringLiteral("/device"))
            .canonicalFilePath();
    if (device.isEmpty())
        return {};
    QString path = device;
    const QString devices = QFileInfo(sys).canonicalFilePath() + QStringLiteral("/devices/");
    if (path.startsWith(devices))
        path = path.mid(devices.size());

    static const QRegularExpression interface(QStringLiteral("^\\d+-\\d+(\\.\\d+)*:\\d+\\.\\d+$"));
    static const QRegularExpression usbDevice(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    qsizetype cut = -1;
    for (qsizetype i = parts.size() - 1; i >= 0 && cut < 0; --i)
        if (interface.match(parts.at(i)).hasMatch())
            cut = i;
    for (qsizetype i = parts.size() - 1; i >= 0 && cut < 0; --i)
        if (usbDevice.match(parts.at(i)).hasMatch())
            cut = i;
    return cut < 0 ? path : QStringList(parts.mid(0, cut + 1)).join(u'/');
}

// The first link in folder, by name, that leads to target.
QString linkTo(const QString &folder, const QString &target)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString link = dir.filePath(name);
        if (QFileInfo(link).canonicalFilePath() == target)
            return link;
    }
    return {};
}

} // namespace

SystemPortLocation LocateSystemPort(const QString &devicePath, const DeviceFolders &folders)
{
    SystemPortLocation location;
    location.usbPath = usbPathOf(devicePath, folders.sys);
    location.stablePath = devicePath;
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (target.isEmpty())
        return location;
    // Two modules with one USB serial share one by-id name, and udev points
    // it at one of them: a link counts only for the device it leads to.
    for (const char *kind : {"/serial/by-id", "/serial/by-path"}) {
        const QString link = linkTo(folders.dev + QLatin1String(kind), target);
        if (!link.isEmpty()) {
            location.stablePath = link;
            break;
        }
    }
    return location;
}

} // namespace modcfg
