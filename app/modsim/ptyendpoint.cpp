/*
 * Runs the master side of a pseudo-terminal from the Qt event loop. open() creates the pair and
 * starts two notifiers and a poll timer; readMaster() passes incoming bytes on as a signal, and
 * write() queues bytes that flushOutgoing() sends as far as the line takes them. pollSettings()
 * compares the line speed with the last known one and reports changes. close() undoes all of it
 * and also serves open() and the destructor.
 */
#include "ptyendpoint.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace modsim {

namespace {

int baudOf(speed_t speed)
{
    struct Entry
    {
        speed_t speed;
        int baud;
    };
    // speed_t values are system codes that need not equal the baud number, hence a table rather
    // than a cast.
    static constexpr Entry table[] = {
        {B0, 0},           {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
        {B150, 150},       {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
        {B1800, 1800},     {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400},   {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
        {B921600, 921600},
    };
    for (const Entry &e : table) {
        if (e.speed == speed)
            return e.baud;
    }
    return -1; // a speed outside the table; never 300
}

} // namespace

PtyEndpoint::PtyEndpoint(QObject *parent)
    : QObject(parent)
{
    // The 300-baud request lasts only while the program holds the port open
    // (about 500 ms), so the settings are looked at often.
    m_settingsPoll.setInterval(20);
    connect(&m_settingsPoll, &QTimer::timeout, this, &PtyEndpoint::pollSettings);
}

PtyEndpoint::~PtyEndpoint()
{
    close();
}

bool PtyEndpoint::open(QString *error)
{
    close();
    // The notifiers rely on O_NONBLOCK: the read and write loops run until the call would block,
    // and a blocking descriptor would stop the event loop there.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        *error = QStringLiteral("posix_openpt: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const char *name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !(name = ::ptsname(master))) {
        *error = QStringLiteral("Cannot set up the pseudo-terminal: ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        ::close(master);
        return false;
    }
    // ptsname() returns static storage that a later call may overwrite, so the endpoint keeps a
    // copy.
    const QString device = QString::fromLocal8Bit(name);
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        *error = QStringLiteral("Cannot open ") + device + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        ::close(master);
        return false;
    }
    termios settings{};
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, B9600);
        ::cfsetospeed(&settings, B9600);
        ::tcsetattr(slave, TCSANOW, &settings);
    }

    m_master = master;
    m_slave = slave;
    m_device = device;
    // Matches the speed set on the slave above, so the first poll reports no change unless the
    // program has already set another speed.
    m_baud = 9600;
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Off while nothing is queued: a line with room counts as writable, and the notifier would
    // fire on every turn of the event loop.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::flushOutgoing);
    m_settingsPoll.start();
    return true;
}

void PtyEndpoint::close()
{
    m_settingsPoll.stop();
    // close() may run inside a notifier's own signal (a command that hangs
    // up the line), so the notifiers go later.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
    m_device.clear();
    m_outgoing.clear();
    m_baud = 0;
}

void PtyEndpoint::write(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_outgoing.append(bytes);
    flushOutgoing();
}

void PtyEndpoint::flushOutgoing()
{
    // One write may take just a part. With 100 bytes queued and 60 taken, remove() leaves 40 for
    // the next turn; what the line refuses stays at the front of the queue, so the order holds.
    while (m_master >= 0 && !m_outgoing.isEmpty()) {
        const ssize_t n =
            ::write(m_master, m_outgoing.constData(), static_cast<size_t>(m_outgoing.size()));
        if (n > 0) {
            m_outgoing.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the line is full (EAGAIN): wait until it takes more
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
}

void PtyEndpoint::readMaster()
{
    char buffer[4096];
    QByteArray bytes;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read. EIO cannot last: our own slave stays open.
    }
    // Emitted after the loop, as the last step, so that a slot may call close() without a further
    // read on the closed descriptor.
    if (!bytes.isEmpty())
        emit received(bytes);
}

void PtyEndpoint::pollSettings()
{
    if (m_master < 0)
        return;
    // On a master, tcgetattr reports the slave's settings: what the
    // program's port set, line speed included.
    termios settings{};
    if (::tcgetattr(m_master, &settings) != 0)
        return;
    const int baud = baudOf(::cfgetospeed(&settings));
    if (baud == m_baud)
        return;
    // Stored before the signal, so that a slot asking baudRate() gets the new speed and the next
    // poll does not report the same change again.
    m_baud = baud;
    emit baudRateChanged(baud);
}

} // namespace modsim
