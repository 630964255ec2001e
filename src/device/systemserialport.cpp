#include "systemserialport.h"

#include "combinedportenumerator.h"
#include "devicelog.h"
#include "porttable.h"
#include "wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <utility>

namespace modcfg {

class SystemSerialPort::Handle
{
public:
    QSerialPort port;
};

namespace {

SerialPortError FromQt(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return SerialPortError::NoError;
    case QSerialPort::DeviceNotFoundError:
        return SerialPortError::DeviceNotFound;
    case QSerialPort::PermissionError:
        return SerialPortError::Permission;
    case QSerialPort::OpenError:
        return SerialPortError::AlreadyOpen;
    case QSerialPort::NotOpenError:
        return SerialPortError::NotOpen;
    case QSerialPort::ResourceError:
        return SerialPortError::Gone;
    case QSerialPort::TimeoutError:
        return SerialPortError::Timeout;
    case QSerialPort::UnsupportedOperationError:
        return SerialPortError::Unsupported;
    case QSerialPort::WriteError:
        return SerialPortError::Write;
    case QSerialPort::ReadError:
        return SerialPortError::Read;
    default:
        return SerialPortError::Other;
    }
}

QSerialPort::Parity ToQt(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::None:
        break;
    case LineSettings::Parity::Even:
        return QSerialPort::EvenParity;
    case LineSettings::Parity::Odd:
        return QSerialPort::OddParity;
    case LineSettings::Parity::Mark:
        return QSerialPort::MarkParity;
    case LineSettings::Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::One:
        break;
    case LineSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::DataBits ToQtDataBits(int bits)
{
    return QSerialPort::DataBits(bits);
}

} // namespace

SystemSerialPort::SystemSerialPort(PortTable &table)
    : m_table(table)
    , m_handle(std::make_unique<Handle>())
{
    QObject::connect(
        &m_handle->port, &QSerialPort::errorOccurred, &m_handle->port,
        [this](QSerialPort::SerialPortError error) { portErrorOccurred(FromQt(error)); });
}

SystemSerialPort::~SystemSerialPort()
{
    close();
}

qintptr SystemSerialPort::systemHandle() const
{
    return m_handle->port.handle();
}

QString SystemSerialPort::pathOfUnlisted(int number)
{
    // Not seen yet in this run: a scan enters every port in the table.
    (void)CombinedPortEnumerator::makeDefault(m_table)->enumerate();
    return m_table.path(number);
}

bool SystemSerialPort::applySettings()
{
    if (!m_handle->port.isOpen())
        return true;
    if (!m_handle->port.setBaudRate(m_settings.baudRate) ||
        !m_handle->port.setParity(ToQt(m_settings.parity)) ||
        !m_handle->port.setDataBits(ToQtDataBits(m_settings.dataBits)) ||
        !m_handle->port.setStopBits(ToQt(m_settings.stopBits))) {
        fail(FromQt(m_handle->port.error()), m_handle->port.errorString());
        return false;
    }
    return true;
}

bool SystemSerialPort::open()
{
    if (isOpen()) {
        fail(SerialPortError::AlreadyOpen, QStringLiteral("The port is already open"));
        return false;
    }
    if (m_path.isEmpty()) {
        fail(SerialPortError::DeviceNotFound,
             QStringLiteral("No device is known as %1").arg(PortTable::portName(m_number)));
        return false;
    }
    m_handle->port.clearError();
    m_handle->port.setPortName(m_path);
    m_handle->port.setBaudRate(m_settings.baudRate);
    m_handle->port.setParity(ToQt(m_settings.parity));
    m_handle->port.setDataBits(ToQtDataBits(m_settings.dataBits));
    m_handle->port.setStopBits(ToQt(m_settings.stopBits));
    if (!m_handle->port.open(QIODevice::ReadWrite)) {
        fail(FromQt(m_handle->port.error()), m_handle->port.errorString());
        return false;
    }
    opened();
    return true;
}

void SystemSerialPort::close()
{
    if (m_handle->port.isOpen()) {
        m_handle->port.close();
        qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "closed";
    }
    m_pending.clear();
    m_gone = false;
}

bool SystemSerialPort::isOpen() const
{
    return m_handle->port.isOpen() || m_gone;
}

void SystemSerialPort::letGoOfDeadDevice()
{
    // Qt's read notifier would fire on the dead handle for as long as it is
    // open, each time for nothing. Closing it also drops Qt's lock on the
    // device; restoring the line settings fails harmlessly on a dead one.
    m_pending += m_handle->port.readAll();
    m_gone = true;
    m_handle->port.close();
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path
                                << "hung up: the device is gone";
}

SystemSerialPort::Io SystemSerialPort::takeIn()
{
    if (!m_handle->port.isOpen())
        return Io::Done;
    // What the event loop has delivered already comes first.
    m_pending += m_handle->port.readAll();
    const Io result = readHandle(m_pending);
    if (result == Io::HungUp)
        letGoOfDeadDevice();
    return result;
}

void SystemSerialPort::portErrorOccurred(SerialPortError error)
{
    // A hung-up device wakes Qt's read notifier again and again with
    // nothing to read; Qt reports a read or resource error each time.
    if (m_gone || (error != SerialPortError::Read && error != SerialPortError::Gone))
        return;
    takeIn();
}

void SystemSerialPort::waitForData(double ms)
{
    const qint64 whole = qint64(ms < 0 ? 0 : ms + 0.999);
    if (!m_pending.isEmpty()) {
        serveEventsWhenDue();
        return;
    }
    if (!m_handle->port.isOpen()) {
        // Closed, or the device is gone: nothing can arrive.
        Wait(ms);
        return;
    }
    // A boot loader's replies (an ACK after a block) mostly come within a
    // couple of milliseconds: waiting for them on the handle itself costs far
    // less than a turn of the event loop, and the windows are still served
    // at least every 10 ms. What is ready is taken in at once, so that it
    // survives a hang-up that follows.
    const qint64 direct = qMin<qint64>(2, whole);
    if (m_handle->port.bytesAvailable() > 0) {
        serveEventsWhenDue();
        return;
    }
    if (pollHandle(int(direct)) != Readiness::Nothing) {
        takeIn();
        serveEventsWhenDue();
        return;
    }
    if (!QCoreApplication::instance()) {
        if (pollHandle(int(whole - direct)) != Readiness::Nothing)
            takeIn();
        return;
    }
    // Qt's read notifier watches the same handle: data or a hang-up wakes us.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_handle->port, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&m_handle->port, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(int(whole - direct));
    loop.exec();
    m_lastEvents.start();
}

} // namespace modcfg
