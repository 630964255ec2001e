#include "observedserialport.h"

#include "console.h"
#include "outcomerecorder.h"
#include "porttable.h"

#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace modcfg {

namespace {

// QSerialPort reports a device without the rights and a device that another
// program holds alike; the rights are asked for here.
bool LacksRights(const QString &path)
{
    if (path.isEmpty())
        return false;
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

} // namespace

ObservedSerialPort::ObservedSerialPort(SerialPort &port, Console &console,
                                       OutcomeRecorder &recorder)
    : m_port(port)
    , m_console(console)
    , m_recorder(recorder)
{
}

QString ObservedSerialPort::openFailureText(const QString &portName, const QString &path,
                                            QSerialPort::SerialPortError error,
                                            const QString &reason)
{
    if (error == QSerialPort::PermissionError && LacksRights(path))
        return QStringLiteral("no permission to open %1: see the udev rules in packaging/ "
                              "(70-modcfg.rules)")
            .arg(path);
    const QString where =
        path.isEmpty() ? portName : portName + QStringLiteral(" (") + path + QStringLiteral(")");
    if (error == QSerialPort::PermissionError)
        return QStringLiteral("cannot open %1: it is in use by another program (%2)")
            .arg(where, reason);
    return QStringLiteral("cannot open %1: %2").arg(where, reason);
}

bool ObservedSerialPort::open()
{
    if (m_port.open())
        return true;
    const int number = m_port.portNumber();
    m_console.writeLines(openFailureText(PortTable::portName(number),
                                         PortTable::instance().path(number), m_port.error(),
                                         m_port.errorString()));
    m_recorder.fail(ExitStatus::PortError);
    return false;
}

} // namespace modcfg
