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
    const QString beside = programFolder + QLatin1Char('/') + kFileName;
    // The file is replaced as a whole (a new file renamed over it), so the
    // folder itself must take new files.
    if (!programFolder.isEmpty() && fileaccess::isWritable(programFolder))
        return beside;
    // An installed program's folder (/usr/bin) is not the user's to write.
    // The folder is shared by the window and the command line, so that both
    // keep one record list.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return beside;
    const QString folder = config + QStringLiteral("/modcfg");
    if (!QDir().mkpath(folder))
        return beside;
    return folder + QLatin1Char('/') + kFileName;
}

QString SettingsFilePath()
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QStringLiteral("/proc/self/exe"))
                     .canonicalFilePath()
                     .section(QLatin1Char('/'), 0, -2);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return SettingsFilePath(folder);
}

} // namespace modcfg
