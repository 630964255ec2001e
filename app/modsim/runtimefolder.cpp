/*
 * Picks the folder for runtime files: the one Qt resolves when XDG_RUNTIME_DIR is set, else a
 * folder under the temp path that it creates and checks itself. A failure returns an empty string
 * and sets the text in *error, which must not be null.
 */
#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modsim {

QString runtimeFolder(QString *error)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            *error = QStringLiteral("The runtime folder XDG_RUNTIME_DIR names is unusable");
        return folder;
    }
    const uid_t uid = ::geteuid();
    // The number stands in when the user database has no entry for the uid.
    QString user = QString::number(uid);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        user = QFile::decodeName(found->pw_name);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create the runtime folder %1: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat info = {};
    // lstat() does not follow a symbolic link, so a link at this path is no folder. Mode 0755
    // leaves 055 after the mask and is refused; 0700 leaves 0.
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 077) != 0) {
        *error = QStringLiteral("The runtime folder %1 is not this user's own or is open to "
                                "others; set XDG_RUNTIME_DIR")
                     .arg(folder);
        return {};
    }
    return folder;
}

} // namespace modsim
