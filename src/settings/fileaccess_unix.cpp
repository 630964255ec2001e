#include "fileaccess.h"

#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modcfg::fileaccess {

std::optional<Ownership> ownershipOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Ownership{info.st_uid, info.st_gid, unsigned(info.st_mode & 07777)};
}

namespace {

bool handOnFd(int fd, const Ownership &ownership, bool withMode)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return false;
    bool done = true;
    if (info.st_uid != ownership.owner || info.st_gid != ownership.group) {
        // Only the administrator may give a file away; anyone may hand it
        // to a group of their own.
        if (::fchown(fd, ownership.owner, ownership.group) != 0) {
            done = false;
            (void)::fchown(fd, uid_t(-1), ownership.group);
        }
    }
    // After the owner: a change of owner clears the set-id bits.
    if (withMode && ::fchmod(fd, mode_t(ownership.mode)) != 0)
        done = false;
    return done;
}

} // namespace

bool handOn(QFileDevice &file, const Ownership &ownership, bool withMode)
{
    return handOnFd(file.handle(), ownership, withMode);
}

bool handOn(const QString &path, const Ownership &ownership, bool withMode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = handOnFd(fd, ownership, withMode);
    ::close(fd);
    return done;
}

bool isWritable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool isAdministrator()
{
    return ::geteuid() == 0;
}

} // namespace modcfg::fileaccess
