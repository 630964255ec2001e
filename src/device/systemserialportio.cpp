// What the system port does alike on every system: its errors, the device
// path it is given, and reads and writes over the system's side of the port
// (systemserialport.cpp with systemserialport_unix.cpp on Unix,
// systemserialport_win.cpp on Windows).

#include "systemserialport.h"

#include "devicelog.h"
#include "porttable.h"
#include "wait.h"

#include <utility>

namespace modcfg {

void SystemSerialPort::fail(SerialPortError error, const QString &text)
{
    m_error = error;
    m_errorString = text;
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "error" << int(error)
                                << text;
}

void SystemSerialPort::opened()
{
    // Reads and writes below go to the handle directly and must not block.
    prepareHandle();
    m_pending.clear();
    m_gone = false;
    m_error = SerialPortError::NoError;
    m_errorString.clear();
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "opened at"
                                << m_settingsText;
}

bool SystemSerialPort::setDevicePath(const QString &path)
{
    if (isOpen()) {
        fail(SerialPortError::AlreadyOpen, QStringLiteral("The port is open"));
        return false;
    }
    const int number = m_table.registerSystemPort(path);
    if (number == 0) {
        fail(SerialPortError::DeviceNotFound, QStringLiteral("No number is free for %1").arg(path));
        return false;
    }
    m_number = number;
    m_path = path;
    return true;
}

bool SystemSerialPort::setPortNumber(int number)
{
    if (isOpen()) {
        fail(SerialPortError::AlreadyOpen, QStringLiteral("The port is open"));
        return false;
    }
    m_number = number;
    m_path = m_table.path(number);
    if (m_path.isEmpty() && number > 0)
        m_path = pathOfUnlisted(number);
    if (m_path.isEmpty()) {
        fail(SerialPortError::DeviceNotFound,
             QStringLiteral("No device is known as %1").arg(PortTable::portName(number)));
        return false;
    }
    return true;
}

bool SystemSerialPort::setSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = LineSettings::parse(settings);
    if (!parsed) {
        fail(SerialPortError::Unsupported,
             QStringLiteral("Invalid line settings \"%1\"").arg(settings));
        return false;
    }
    m_settings = *parsed;
    m_settingsText = settings;
    return applySettings();
}

bool SystemSerialPort::read(QByteArray &data)
{
    data.clear();
    if (!isOpen()) {
        fail(SerialPortError::NotOpen, QStringLiteral("The port is not open"));
        return false;
    }
    const Io result = takeIn();
    data = std::exchange(m_pending, QByteArray());
    if (m_gone && data.isEmpty()) {
        fail(SerialPortError::Gone, QStringLiteral("The device %1 is gone").arg(m_path));
        return false;
    }
    // After a hang-up or another failure, what came before it is handed on
    // first.
    return !data.isEmpty() || result != Io::Failed;
}

bool SystemSerialPort::write(const QByteArray &data)
{
    if (!isOpen()) {
        fail(SerialPortError::NotOpen, QStringLiteral("The port is not open"));
        return false;
    }
    if (m_gone) {
        fail(SerialPortError::Gone, QStringLiteral("The device %1 is gone").arg(m_path));
        return false;
    }
    const Io result = writeHandle(data);
    if (result == Io::HungUp)
        letGoOfDeadDevice();
    return result == Io::Done;
}

void SystemSerialPort::serveEventsWhenDue()
{
    if (m_lastEvents.isValid() && m_lastEvents.elapsed() < 10)
        return;
    SafeDoEvents();
    m_lastEvents.start();
}

} // namespace modcfg
