#include "configwrite.h"

#include "deviceport.h"
#include "flowguard.h"
#include "functions.h"
#include "messages.h"
#include "moduleconfiguration.h"
#include "portchooser.h"
#include "portfailure.h"
#include "portname.h"
#include "portopenfailure.h"
#include "serialport.h"
#include "statusline.h"
#include "wait.h"

namespace modcfg {

namespace {

const QString ScanText = QStringLiteral("Scan for connected devices");
const QString COMPortError = QStringLiteral("COMPort Error");
const QString NotSet = QStringLiteral("Error! Config was not set !");

} // namespace

ConfigWrite::ConfigWrite(SerialPort &devicePort, PortChooser &ports, Messages &messages,
                         StatusLine &status, ModuleConfiguration &configuration, FlowGuard &guard,
                         QObject *parent)
    : QObject(parent)
    , m_port(devicePort)
    , m_ports(ports)
    , m_messages(messages)
    , m_status(status)
    , m_configuration(configuration)
    , m_guard(guard)
{
}

bool ConfigWrite::stopping() const
{
    return m_guard.isStopRequested();
}

FlowResult ConfigWrite::show(Outcome outcome, const QString &text, const QString &detail)
{
    // A flow that is being stopped tells the technician nothing more.
    if (!stopping())
        m_messages.show(text);
    return FlowResult{outcome, text, detail};
}

FlowResult ConfigWrite::writeConfig()
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    FlowGuard::Scope flow(m_guard);
    m_running = true;
    emit changed();
    m_status.setText(ScanText);

    FlowResult result = run();
    if (stopping())
        result = FlowResult{Outcome::Stopped, QString(), QString()};

    if (m_port.isOpen())
        m_port.close();
    m_running = false;
    emit changed();
    return result;
}

FlowResult ConfigWrite::run()
{
    const QString portText = m_ports.choosePort();
    if (stopping())
        return {};
    if (!IsUsablePortText(portText))
        return show(Outcome::NoPort, QStringLiteral("Cant find device in boot mode"), portText);
    if (!SetUpPort(m_port, PortNumberFromName(portText)) || !m_port.open()) {
        const QString reason = PortOpenFailureText(m_port);
        m_status.setText(COMPortError + QStringLiteral(": ") + reason);
        return show(Outcome::PortError, COMPortError, reason);
    }
    Wait(500);
    if (stopping())
        return {};
    // One second in all between opening the port and sending.
    Wait(500);
    if (stopping())
        return {};

    const QString hex = CleanHex(m_configuration.txtCfgEdited());
    if (hex.isEmpty())
        return show(Outcome::EmptyConfiguration,
                    QStringLiteral("Error! Config was not set\r\nWrong data context!"));
    const std::optional<QString> answer =
        m_terminal.SendCommand(QStringLiteral("SETAPPCFG ") + hex, m_port, m_status);
    if (stopping())
        return {};
    if (!answer)
        return show(Outcome::DeviceGone, NotSet, PortFailureText(m_port));
    if (*answer == NoAnswer)
        return show(Outcome::NoAnswer, NotSet, QStringLiteral("No answer to SETAPPCFG"));
    if (TrimWhitespace(*answer) != QLatin1String("OK"))
        return show(Outcome::ConfigRefused, NotSet, TrimWhitespace(*answer));
    return show(Outcome::Done, QStringLiteral("Config written successfully!"));
}

} // namespace modcfg
