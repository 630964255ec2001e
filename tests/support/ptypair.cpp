/*
 * Opens a pseudo-terminal master and a second handle on its device, then moves bytes in loops
 * bounded by a deadline. The master is non-blocking, so write() and read() wait in poll, in short
 * steps. A handle of -1 means closed, which the loops and unread() test first.
 */
#include "ptypair.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace modcfg {

PtyPair::PtyPair()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // The device cannot be opened before it is unlocked; on failure the pair stays invalid and its
    // path empty.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        hangUp();
        return;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        hangUp();
        return;
    }
    m_slavePath = QFile::decodeName(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slaveWatch = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    hangUp();
}

bool PtyPair::write(const QByteArray &data)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(5000);
    while (m_master >= 0 && done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Checked only when the device takes nothing, so a transfer that keeps moving may run
            // past five seconds.
            if (deadline.hasExpired())
                return false;
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 20);
        } else {
            return false;
        }
    }
    return done == data.size();
}

QByteArray PtyPair::read(qsizetype count, int timeoutMs)
{
    QByteArray result;
    QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    // The count is a minimum: asking for 1 while 10 bytes wait can return all 10.
    while (m_master >= 0 && result.size() < count) {
        pollfd pfd{m_master, POLLIN, 0};
        const int r =
            ::poll(&pfd, 1, int(qMax<qint64>(0, qMin<qint64>(deadline.remainingTime(), 50))));
        if (r > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                result.append(buffer, n);
        }
        // Tested after the read, so a timeout of 0 still fetches what is already there.
        if (deadline.hasExpired())
            break;
    }
    return result;
}

qsizetype PtyPair::unread() const
{
    int count = 0;
    if (m_slaveWatch < 0 || ::ioctl(m_slaveWatch, TIOCINQ, &count) != 0)
        return 0;
    return count;
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    if (m_slaveWatch >= 0)
        ::close(m_slaveWatch);
    m_slaveWatch = -1;
}

} // namespace modcfg
