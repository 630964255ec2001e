#include "fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>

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

std::optional<bool> keepsSettingsBeside(const QString &)
{
    return std::nullopt;
}

QString userSettingsBase()
{
    return {};
}

bool isAdministrator()
{
    return ::geteuid() == 0;
}

namespace {

thread_local const WriteFault *t_fault = nullptr;

QString systemReason(int error)
{
    return qt_error_string(error);
}

// True, with errno set, when a test asked this step to fail.
bool faultAt(WriteStep step)
{
    if (!t_fault || t_fault->step() != step)
        return false;
    errno = t_fault->error();
    return true;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString joined(const QString &folder, const QString &name)
{
    return folder == QStringLiteral("/") ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A new file beside path that nobody else has: its name is path's with a
// random ending. The descriptor, or -1 with errno set.
int createBeside(const QString &path, mode_t mode, QString *created)
{
    if (faultAt(WriteStep::Create))
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            path + QStringLiteral(".%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                             QLatin1Char('0'));
        const int fd = ::open(encoded(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *created = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes all of data; false with errno set. A write may take only part of
// what it is given (a signal, a disk that fills up): the rest follows until
// the system reports why it takes no more.
bool writeAll(int fd, const char *data, qint64 size)
{
    const bool failHalfway = t_fault && t_fault->step() == WriteStep::Write;
    const qint64 end = failHalfway ? size / 2 : size;
    qint64 done = 0;
    while (done < end) {
        const ssize_t n = ::write(fd, data + done, size_t(end - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += n;
    }
    return !faultAt(WriteStep::Write);
}

bool syncAndClose(int fd)
{
    if (faultAt(WriteStep::Sync) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Some file systems (network ones) report a failed write only here.
    if (::close(fd) != 0 && errno != EINTR)
        return false;
    return !faultAt(WriteStep::Close);
}

} // namespace

WriteFault::WriteFault(WriteStep step, int error)
    : m_step(step)
    , m_error(error)
    , m_outer(t_fault)
{
    t_fault = this;
}

WriteFault::~WriteFault()
{
    t_fault = m_outer;
}

bool resolveLinks(const QString &path, QString *resolved, QString *reason)
{
    // The walk the system makes over the path, one name at a time, so that
    // each link is judged by the folder it stands in.
    QStringList pending = QDir::fromNativeSeparators(
                              QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path)
                              .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    const uid_t self = ::geteuid();
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QStringLiteral("."))
            continue;
        if (name == QStringLiteral("..")) {
            current = parentOf(current);
            continue;
        }
        const QString candidate = joined(current, name);
        struct stat info;
        if (::lstat(encoded(candidate).constData(), &info) != 0) {
            // Missing (or not to be looked into): the rest is taken as it
            // is written, and whoever opens it reports why it fails.
            current = candidate;
            for (const QString &rest : std::as_const(pending))
                current = joined(current, rest);
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            current = candidate;
            continue;
        }
        struct stat folder;
        if (::stat(encoded(current).constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            (folder.st_mode & S_IWOTH) && info.st_uid != self && info.st_uid != folder.st_uid) {
            if (reason)
                *reason = QStringLiteral("%1 is a symbolic link that another user (%2) put into "
                                         "the shared folder %3; it is not followed")
                              .arg(candidate)
                              .arg(info.st_uid)
                              .arg(current);
            return false;
        }
        if (++links > 40) {
            if (reason)
                *reason = systemReason(ELOOP);
            return false;
        }
        QByteArray target(qMax<qint64>(info.st_size, 0) + 1, Qt::Uninitialized);
        ssize_t length = -1;
        for (;;) {
            length = ::readlink(encoded(candidate).constData(), target.data(), target.size());
            if (length < 0 || length < target.size())
                break;
            target.resize(target.size() * 2);
        }
        if (length < 0) {
            if (reason)
                *reason = systemReason(errno);
            return false;
        }
        const QString text = QFile::decodeName(target.left(length));
        if (text.startsWith(QLatin1Char('/')))
            current = QStringLiteral("/");
        pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    if (resolved)
        *resolved = current;
    return true;
}

bool replaceFile(const QString &path, const QByteArray &data, const ReplaceOptions &options,
                 QString *reason)
{
    struct stat old;
    const bool exists = ::stat(encoded(path).constData(), &old) == 0;
    QString temporary;
    const int fd =
        createBeside(path, exists ? mode_t(old.st_mode & 0777) : mode_t(0666), &temporary);
    if (fd < 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    // The new file is a new inode: it takes over who owns the old one.
    if (exists) {
        (void)handOnFd(fd, Ownership{old.st_uid, old.st_gid, unsigned(old.st_mode & 07777)}, true);
    } else if (options.newFileTakesFolderOwner && isAdministrator()) {
        if (const auto owner = ownershipOf(parentOf(path)))
            (void)handOnFd(fd, *owner, false);
    }
    const auto fail = [&](int error) {
        ::unlink(encoded(temporary).constData());
        if (reason)
            *reason = systemReason(error);
        return false;
    };
    if (!writeAll(fd, data.constData(), data.size())) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (!syncAndClose(fd))
        return fail(errno);
    if (faultAt(WriteStep::Rename) ||
        ::rename(encoded(temporary).constData(), encoded(path).constData()) != 0)
        return fail(errno);
    // The rename itself reaches the disk with its folder; the file is
    // replaced already, so a folder that cannot be synced changes nothing.
    const int folder = ::open(encoded(parentOf(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool probeReplacement(const QString &path, qint64 size, QString *reason)
{
    QString temporary;
    const int fd = createBeside(path, 0600, &temporary);
    if (fd < 0) {
        if (reason)
            *reason = systemReason(errno);
        return false;
    }
    const QByteArray block(64 * 1024, '\0');
    bool written = true;
    for (qint64 left = size; written && left > 0; left -= block.size())
        written = writeAll(fd, block.constData(), qMin<qint64>(left, block.size()));
    if (size == 0)
        written = writeAll(fd, nullptr, 0);
    const int error = errno;
    bool done = written;
    if (!written)
        ::close(fd);
    else
        done = syncAndClose(fd);
    const int closeError = errno;
    ::unlink(encoded(temporary).constData());
    if (!done && reason)
        *reason = systemReason(written ? closeError : error);
    return done;
}

bool openRegularFile(QFile &file, const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const QString notRegular = QStringLiteral("it is not a regular file");
    // Looked at before it is opened, so that no device is opened at all; and
    // again on the open handle, as the name may be given another file in
    // between. O_NONBLOCK keeps the open of a FIFO put there from waiting.
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = notRegular;
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = notRegular;
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    return true;
}

QString programFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

} // namespace modcfg::fileaccess
