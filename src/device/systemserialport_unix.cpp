// The system port's calls on a Unix handle: non-blocking reads and writes,
// poll for data and hang-ups.

#include "systemserialport.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace modcfg {

namespace {

// A terminal's line discipline holds at most 4095 bytes (its 4096-byte
// buffer less one): a read never hands out more, and a read that brings
// this much leaves more behind.
constexpr qsizetype ReadChunk = 4096;
constexpr qsizetype FullPiece = 4095;
// One read takes at most this much, so that a device that never stops
// sending cannot hold the reader (or fill its memory) in a single read.
constexpr qsizetype MaxReadBytes = 1024 * 1024;

bool IsHangUp(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

void SystemSerialPort::prepareHandle()
{
    const int fd = int(systemHandle());
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

SystemSerialPort::Io SystemSerialPort::failWithErrno(int err)
{
    if (!IsHangUp(err)) {
        fail(SerialPortError::Other, ErrnoText(err));
        return Io::Failed;
    }
    fail(SerialPortError::Gone,
         QStringLiteral("The device %1 is gone: %2").arg(m_path, ErrnoText(err)));
    return Io::HungUp;
}

SystemSerialPort::Io SystemSerialPort::readHandle(QByteArray &data)
{
    const int fd = int(systemHandle());
    char buffer[ReadChunk];
    bool fullChunk = false;
    int err = 0;
    const qsizetype before = data.size();
    for (;;) {
        if (data.size() - before >= MaxReadBytes)
            return Io::Done;
        // A pseudo-terminal hands a long answer out in pieces as the reader
        // makes room: after a full piece the next one is a moment away.
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, fullChunk ? m_nextPieceMs : 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (r == 0)
            return Io::Done;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                fullChunk = n >= FullPiece;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return Io::Done;
            // A hung-up terminal reads as the end of the file.
            err = n == 0 ? EIO : errno;
            break;
        }
        // POLLHUP, POLLERR or POLLNVAL without data.
        err = EIO;
        break;
    }
    return failWithErrno(err);
}

SystemSerialPort::Io SystemSerialPort::writeHandle(const QByteArray &data)
{
    const int fd = int(systemHandle());
    qsizetype done = 0;
    QDeadlineTimer stall(m_writeStallMs);
    int err = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            stall.setRemainingTime(m_writeStallMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stall.hasExpired()) {
                fail(SerialPortError::Timeout,
                     QStringLiteral("The device %1 takes no data").arg(m_path));
                return Io::Failed;
            }
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, int(std::clamp<qint64>(stall.remainingTime(), 0, 50)));
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                err = EIO;
                break;
            }
            continue;
        }
        err = n == 0 ? EIO : errno;
        break;
    }
    if (done == data.size())
        return Io::Done;
    return failWithErrno(err);
}

SystemSerialPort::Readiness SystemSerialPort::pollHandle(int timeoutMs) const
{
    pollfd pfd{int(systemHandle()), POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0)
        return Readiness::Nothing;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))
        return Readiness::HungUp;
    return pfd.revents & POLLIN ? Readiness::Data : Readiness::Nothing;
}

} // namespace modcfg
