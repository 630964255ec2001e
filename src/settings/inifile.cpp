#include "inifile.h"

#include "fileaccess.h"
#include "inidocument.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace modcfg {

namespace {

// What the reader hands back when a key or section is missing; a stored
// value of this very text reads as missing too.
const QString kNothingFound = QStringLiteral("NothingFound");

const QString kFileName = QStringLiteral("sniffer.ini");

bool isInside(const QString &folder, const QString &outer)
{
    return folder == outer || folder.startsWith(outer + QLatin1Char('/'));
}

// A CMake build tree has its cache at the top.
bool isInBuildTree(const QString &folder)
{
    for (QDir dir(folder);;) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return true;
        if (!dir.cdUp())
            return false;
    }
}

bool isInOwnHome(const QString &folder)
{
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // A home of "/" (service accounts) would make every folder the user's.
    return !home.isEmpty() && home != QStringLiteral("/") && isInside(folder, home);
}

// Creates folder and the missing folders above it. The administrator's new
// folders get the owner and group of the folder above them, so that a run
// as root in a technician's home leaves the technician's folders theirs.
bool makeFolder(const QString &folder)
{
    QStringList missing;
    QString existing = QDir::cleanPath(folder);
    while (!QFileInfo(existing).exists()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return false;
        existing = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        if (!QDir().mkdir(path))
            return QFileInfo(path).isDir(); // made by another process meanwhile
        if (fileaccess::isAdministrator()) {
            if (const auto owner = fileaccess::ownershipOf(QFileInfo(path).absolutePath()))
                (void)fileaccess::handOn(path, *owner, false);
        }
    }
    return QFileInfo(folder).isDir();
}

} // namespace

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &path)
{
    const std::optional<QString> value = SettingsFile(path).read().value(section, key);
    if (!value || *value == kNothingFound)
        return defaultValue;
    return *value;
}

bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &path, SettingsStatus *status)
{
    const SettingsStatus result = SettingsFile(path).update([&](IniDocument &document) {
        if (!document.setValue(section, key, value))
            return SettingsStatus::failure(
                SettingsError::InvalidName,
                QStringLiteral("The settings file cannot hold the section \"%1\" with the key "
                               "\"%2\"")
                    .arg(section, key));
        return SettingsStatus::ok();
    });
    if (status)
        *status = result;
    return result.isOk();
}

QString SettingsFilePath(const QString &programFolder)
{
    const QString program = QFileInfo(programFolder).canonicalFilePath();
    // The file is replaced as a whole (a new file renamed over it), so the
    // folder itself must take new files.
    if (!program.isEmpty() && fileaccess::isWritable(program) &&
        fileaccess::keepsSettingsBeside(program).value_or(isInBuildTree(program) ||
                                                          isInOwnHome(program)))
        return program + QLatin1Char('/') + kFileName;
    // An installed program's folder (/usr/bin, /usr/local/bin) is not the
    // user's to write, not even for root. The folder is shared by the window
    // and the command line, so that both keep one record list. Should it
    // not be creatable, writes fail with a text that names it.
    return UserConfigFolder() + QLatin1Char('/') + kFileName;
}

QString UserConfigFolder()
{
    const QString base = fileaccess::userSettingsBase();
    const QString config =
        base.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       : base;
    const QString folder =
        (config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config) +
        QStringLiteral("/modcfg");
    (void)makeFolder(folder);
    return folder;
}

QString SettingsFilePath()
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = fileaccess::programFolder();
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return SettingsFilePath(folder);
}

} // namespace modcfg
