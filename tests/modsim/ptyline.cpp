/*
 * Talks to a terminal device through one non-blocking descriptor, m_fd, which open() sets and
 * close() resets to -1. Reading, writing and waiting for a hang-up each loop over poll() and a
 * system call until they are done or a deadline passes. On a closed line the loops do not run, so
 * reads return nothing.
 */
#include "ptyline.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t speedOf(int baud)
{
    switch (baud) {
    case 300:
        return B300;
    case 9600:
        return B9600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

} // namespace

PtyLine::~PtyLine()
{
    close();
}

bool PtyLine::open(const QString &device, int baud)
{
    close();
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK lets the
    // deadlines hold, since no read or write can block.
    m_fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    return setBaud(baud);
}

void PtyLine::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PtyLine::setBaud(int baud)
{
    termios t{};
    // The current settings are read first because cfmakeraw() and the speed calls change only
    // parts of them.
    if (m_fd < 0 || ::tcgetattr(m_fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
}

bool PtyLine::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(5000);
    while (m_fd >= 0 && done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            // The output queue is full or a signal came in; wait up to 50 ms for room, then look
            // at the deadline again.
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
    return done == bytes.size();
}

QByteArray PtyLine::readUntil(const QByteArray &suffix, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    // The suffix is tested between reads, so it counts only at the very end of the bytes so far.
    // An empty suffix returns at once.
    while (m_fd >= 0 && !got.endsWith(suffix) && !deadline.hasExpired()) {
        pollfd p{m_fd, POLLIN, 0};
        // The floor of 1 matters because poll() takes a negative time-out as endless.
        if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

QByteArray PtyLine::readCount(qsizetype count, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (m_fd >= 0 && got.size() < count && !deadline.hasExpired()) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buffer[4096];
        // Never asks for more than is missing, so later bytes stay for the next call: a count of
        // 5000 reads at most 4096, then 904.
        const ssize_t n =
            ::read(m_fd, buffer, std::min<size_t>(sizeof buffer, size_t(count - got.size())));
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

std::optional<char> PtyLine::readByte(int timeoutMs)
{
    const QByteArray one = readCount(1, timeoutMs);
    if (one.isEmpty())
        return std::nullopt;
    return one[0];
}

bool PtyLine::waitForHangUp(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_fd >= 0 && !deadline.hasExpired()) {
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR)))
            return true;
        if (r > 0) {
            // Pending bytes are read and dropped; left in place, they would make poll() return at
            // once every time.
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }
    return false;
}
