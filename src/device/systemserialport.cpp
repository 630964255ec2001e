#include "systemserialport.h"

#include "combinedportenumerator.h"
#include "devicelog.h"
#include "porttable.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace modcfg {

namespace {

// A pseudo-terminal hands out at most this much per read.
constexpr qsizetype ReadChunk = 4096;
// How long a read waits for the next piece after a full one.
constexpr int NextChunkMs = 20;
// A device that takes no byte for this long is given up.
constexpr int WriteStallMs = 10000;

} // namespace

SystemSerialPort::SystemSerialPort(PortTable &table)
    : m_table(table)
{
}

SystemSerialPort::~SystemSerialPort()
{
    close();
}

void SystemSerialPort::fail(QSerialPort::SerialPortError error, const QString &text)
{
    m_error = error;
    m_errorString = text;
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "error" << int(error)
                                << text;
}

void SystemSerialPort::failFromErrno(int err)
{
    if (err == EIO || err == ENXIO || err == ENODEV || err == EBADF) {
        m_hungUp = true;
        fail(QSerialPort::ResourceError,
             QStringLiteral("The device %1 is gone: %2")
                 .arg(m_path, QString::fromLocal8Bit(std::strerror(err))));
    } else {
        fail(QSerialPort::UnknownError, QString::fromLocal8Bit(std::strerror(err)));
    }
}

bool SystemSerialPort::setPortNumber(int number)
{
    if (m_port.isOpen()) {
        fail(QSerialPort::OpenError, QStringLiteral("The port is open"));
        return false;
    }
    m_number = number;
    m_path = m_table.path(number);
    if (m_path.isEmpty() && number > 0) {
        // Not seen yet in this run: a scan enters every port in the table.
        (void)CombinedPortEnumerator::makeDefault(m_table)->enumerate();
        m_path = m_table.path(number);
    }
    if (m_path.isEmpty()) {
        fail(QSerialPort::DeviceNotFoundError,
             QStringLiteral("No device is known as %1").arg(PortTable::portName(number)));
        return false;
    }
    return true;
}

bool SystemSerialPort::setDevicePath(const QString &path)
{
    if (m_port.isOpen()) {
        fail(QSerialPort::OpenError, QStringLiteral("The port is open"));
        return false;
    }
    const int number = m_table.registerSystemPort(path);
    if (number == 0) {
        fail(QSerialPort::DeviceNotFoundError,
             QStringLiteral("No number is free for %1").arg(path));
        return false;
    }
    m_number = number;
    m_path = path;
    return true;
}

bool SystemSerialPort::setSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = LineSettings::parse(settings);
    if (!parsed) {
        fail(QSerialPort::UnsupportedOperationError,
             QStringLiteral("Invalid line settings \"%1\"").arg(settings));
        return false;
    }
    m_settings = *parsed;
    m_settingsText = settings;
    if (m_port.isOpen()) {
        if (!m_port.setBaudRate(m_settings.baudRate) || !m_port.setParity(m_settings.parity) ||
            !m_port.setDataBits(m_settings.dataBits) || !m_port.setStopBits(m_settings.stopBits)) {
            fail(m_port.error(), m_port.errorString());
            return false;
        }
    }
    return true;
}

bool SystemSerialPort::open()
{
    if (m_port.isOpen()) {
        fail(QSerialPort::OpenError, QStringLiteral("The port is already open"));
        return false;
    }
    if (m_path.isEmpty()) {
        fail(QSerialPort::DeviceNotFoundError,
             QStringLiteral("No device is known as %1").arg(PortTable::portName(m_number)));
        return false;
    }
    m_port.clearError();
    m_port.setPortName(m_path);
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setParity(m_settings.parity);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setStopBits(m_settings.stopBits);
    if (!m_port.open(QIODevice::ReadWrite)) {
        fail(m_port.error(), m_port.errorString());
        return false;
    }
    // Reads and writes below go to the handle directly and must not block.
    const int fd = int(m_port.handle());
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    m_hungUp = false;
    m_error = QSerialPort::NoError;
    m_errorString.clear();
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "opened at"
                                << m_settingsText;
    return true;
}

void SystemSerialPort::close()
{
    if (m_port.isOpen()) {
        m_port.close();
        qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "closed";
    }
    m_hungUp = false;
}

bool SystemSerialPort::isOpen() const
{
    return m_port.isOpen();
}

bool SystemSerialPort::handleReady(int timeoutMs) const
{
    if (!m_port.isOpen())
        return false;
    pollfd pfd{int(m_port.handle()), POLLIN, 0};
    const int r = ::poll(&pfd, 1, timeoutMs);
    return r > 0 && pfd.revents != 0;
}

bool SystemSerialPort::read(QByteArray &data)
{
    data.clear();
    if (!m_port.isOpen()) {
        fail(QSerialPort::NotOpenError, QStringLiteral("The port is not open"));
        return false;
    }
    if (m_hungUp) {
        fail(QSerialPort::ResourceError, QStringLiteral("The device %1 is gone").arg(m_path));
        return false;
    }
    // What the event loop has delivered already comes first.
    data = m_port.readAll();
    const int fd = int(m_port.handle());
    char buffer[ReadChunk];
    bool fullChunk = false;
    for (;;) {
        // A pseudo-terminal hands a long answer out in pieces as the reader
        // makes room: after a full piece the next one is a moment away.
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, fullChunk ? NextChunkMs : 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            failFromErrno(errno);
            break;
        }
        if (r == 0)
            break;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                fullChunk = n == ReadChunk;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            failFromErrno(n == 0 ? EIO : errno);
            break;
        }
        // POLLHUP, POLLERR or POLLNVAL without data.
        failFromErrno(EIO);
        break;
    }
    if (!m_hungUp && m_port.error() == QSerialPort::ResourceError) {
        // Qt's own reading noticed the hang-up first.
        m_hungUp = true;
        fail(QSerialPort::ResourceError, m_port.errorString());
    }
    if (m_hungUp) {
        // Hand on what came before the hang-up; the next read fails.
        return !data.isEmpty();
    }
    return true;
}

bool SystemSerialPort::write(const QByteArray &data)
{
    if (!m_port.isOpen()) {
        fail(QSerialPort::NotOpenError, QStringLiteral("The port is not open"));
        return false;
    }
    if (m_hungUp) {
        fail(QSerialPort::ResourceError, QStringLiteral("The device %1 is gone").arg(m_path));
        return false;
    }
    const int fd = int(m_port.handle());
    qsizetype done = 0;
    QDeadlineTimer stall(WriteStallMs);
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            stall.setRemainingTime(WriteStallMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stall.hasExpired()) {
                fail(QSerialPort::TimeoutError,
                     QStringLiteral("The device %1 takes no data").arg(m_path));
                return false;
            }
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, 50);
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                failFromErrno(EIO);
                return false;
            }
            continue;
        }
        failFromErrno(n == 0 ? EIO : errno);
        return false;
    }
    return true;
}

void SystemSerialPort::serveEventsWhenDue()
{
    if (m_lastEvents.isValid() && m_lastEvents.elapsed() < 10)
        return;
    SafeDoEvents();
    m_lastEvents.start();
}

void SystemSerialPort::waitForData(double ms)
{
    const qint64 whole = qint64(ms < 0 ? 0 : ms + 0.999);
    if (!m_port.isOpen() || m_hungUp) {
        Wait(ms);
        return;
    }
    // A boot loader's replies (an ACK after a block) mostly come within a
    // couple of milliseconds: waiting for them on the handle itself costs far
    // less than a turn of the event loop, and the windows are still served
    // at least every 10 ms.
    const qint64 direct = qMin<qint64>(2, whole);
    if (m_port.bytesAvailable() > 0 || handleReady(int(direct))) {
        serveEventsWhenDue();
        return;
    }
    if (!QCoreApplication::instance()) {
        handleReady(int(whole - direct));
        return;
    }
    // Qt's read notifier watches the same handle: data or a hang-up wakes us.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_port, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(int(whole - direct));
    loop.exec();
    m_lastEvents.start();
}

} // namespace modcfg
