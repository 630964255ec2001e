#include "portregistration.h"

#include "runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modsim {

namespace {

struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however long the file grows
    return lock;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A claim that races with a simulator just ending may find the file removed
// under it; a few tries settle that.
constexpr int kClaimAttempts = 5;

} // namespace

PortRegistration::~PortRegistration()
{
    release();
}

QString PortRegistration::folder(QString *error)
{
    const QString runtime = runtimeFolder(error);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/modcfg/ports");
}

bool PortRegistration::claim(const QString &portName, QString *error)
{
    release();
    const QString dir = folder(error);
    if (dir.isEmpty())
        return false;
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("Cannot create ") + dir;
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    const QString path = dir + u'/' + portName + QStringLiteral(".port");
    const QByteArray encoded = QFile::encodeName(path);
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            *error = QStringLiteral("Cannot create ") + path + QStringLiteral(": ") + systemError();
            return false;
        }
        struct flock lock = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            const bool held = errno == EACCES || errno == EAGAIN;
            const QString reason = systemError();
            struct flock holder = wholeFile(F_WRLCK);
            const bool named =
                held && ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
            ::close(fd);
            if (named) {
                *error = QStringLiteral("%1 is in use by another modsim (pid %2); give this one "
                                        "other port names (--app-port, --boot-port)")
                             .arg(portName)
                             .arg(holder.l_pid);
                return false;
            }
            if (held)
                continue; // its holder let go just now
            *error = QStringLiteral("Cannot lock ") + path + QStringLiteral(": ") + reason;
            return false;
        }
        // A simulator that ended between the open and the lock removed the
        // file: this lock is then on a file nobody can find.
        struct stat locked = {};
        struct stat named = {};
        if (::fstat(fd, &locked) != 0 || ::stat(encoded.constData(), &named) != 0 ||
            locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // Whatever a killed simulator left in it is no entry of ours.
        if (::ftruncate(fd, 0) != 0) {
            *error = QStringLiteral("Cannot empty ") + path + QStringLiteral(": ") + systemError();
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_path = path;
        m_portName = portName;
        return true;
    }
    *error = QStringLiteral("Cannot claim ") + path;
    return false;
}

bool PortRegistration::publish(const QString &pnp, const QString &description,
                               const QString &device, const QString &usbPort, QString *error)
{
    if (m_fd < 0) {
        *error = QStringLiteral("No claim to publish");
        return false;
    }
    // pid= comes last: a reader that catches the file half written finds no
    // pid line and passes the entry over.
    const QByteArray content =
        (QStringLiteral("name=") + m_portName + QStringLiteral("\npnp=") + pnp +
         QStringLiteral("\ndescription=") + description + QStringLiteral("\ndevice=") + device +
         (usbPort.isEmpty() ? QString() : QStringLiteral("\nusb=") + usbPort) +
         QStringLiteral("\npid=") + QString::number(::getpid()) + u'\n')
            .toUtf8();
    bool written = ::ftruncate(m_fd, 0) == 0;
    for (qsizetype done = 0; written && done < content.size();) {
        const ssize_t n =
            ::pwrite(m_fd, content.constData() + done, size_t(content.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    if (!written) {
        *error = QStringLiteral("Cannot register ") + m_path + QStringLiteral(": ") + systemError();
        withdraw();
        return false;
    }
    m_published = true;
    return true;
}

void PortRegistration::withdraw()
{
    if (m_fd >= 0)
        (void)::ftruncate(m_fd, 0);
    m_published = false;
}

void PortRegistration::release()
{
    if (m_fd < 0)
        return;
    // Removed while the lock is still held, so that a simulator starting
    // now either sees the lock or no file at all.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_portName.clear();
    m_published = false;
}

} // namespace modsim
