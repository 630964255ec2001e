// Who holds a simulator's registration, asked of a Unix system.

#include "simulatorportenumerator.h"

#include <QDir>
#include <QFile>

#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modcfg {

qint64 SimulatorPortEnumerator::lockHolder(int handle)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (handle < 0 || ::fcntl(handle, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return 0;
    return lock.l_pid;
}

bool SimulatorPortEnumerator::isForeignLink(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link = {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    struct stat target = {};
    return ::stat(name.constData(), &target) != 0 || target.st_uid != ::geteuid();
}

QString SimulatorPortEnumerator::fallbackRuntimeFolder()
{
    // The folder Qt falls back to without XDG_RUNTIME_DIR, and so the one a
    // simulator started without it registers in.
    const uid_t uid = ::geteuid();
    QString user = QString::number(uid);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        user = QFile::decodeName(found->pw_name);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    // Anyone may create a folder of that name in the temporary folder; port
    // entries planted there would have the program open any device.
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != uid || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

} // namespace modcfg
