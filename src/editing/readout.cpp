#include "readout.h"

#include "deviceport.h"
#include "flowguard.h"
#include "messages.h"
#include "moduleconfiguration.h"
#include "optiontree.h"
#include "portchooser.h"
#include "portfailure.h"
#include "portname.h"
#include "portopenfailure.h"
#include "serialport.h"
#include "statusline.h"

#include <utility>

namespace modcfg {

namespace {

const QString ScanText = QStringLiteral("Scan for connected devices");
const QString CommPortError = QStringLiteral("CommPort Error");

struct Command
{
    const char *text;
    QString DeviceInfo::*field;
    bool trimmed;
};

constexpr Command Commands[] = {
    {"GETSN", &DeviceInfo::SN, true},
    {"GETVER", &DeviceInfo::Ver, true},
    {"GETNAME", &DeviceInfo::Name, true},
    {"GETPDATE", &DeviceInfo::PDate, true},
    {"GETVIN", &DeviceInfo::VIN, true},
    {"GETAPPNAME", &DeviceInfo::AppName, true},
    {"GETAPPVER", &DeviceInfo::AppVer, true},
    {"GETHWVER", &DeviceInfo::HWVer, true},
    {"GETAPPCFG", &DeviceInfo::AppCfg, true},
    {"GETINFOFILE", &DeviceInfo::InfoFile, true},
    {"GETAPPINFO", &DeviceInfo::AppInfo, false},
};

} // namespace

Readout::Readout(SerialPort &devicePort, PortChooser &ports, Messages &messages, StatusLine &status,
                 ModuleConfiguration &configuration, FlowGuard &guard, QObject *parent)
    : QObject(parent)
    , m_port(devicePort)
    , m_ports(ports)
    , m_messages(messages)
    , m_status(status)
    , m_configuration(configuration)
    , m_guard(guard)
{
}

bool Readout::stopping() const
{
    return m_guard.isStopRequested();
}

FlowResult Readout::readInfo()
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    FlowGuard::Scope flow(m_guard);
    // A readout replaces the edited configuration.
    if (!m_configuration.confirmDiscard())
        return FlowResult{Outcome::Declined, QString(), QString()};
    m_status.setText(ScanText);

    FlowResult result = run();
    if (stopping())
        result = FlowResult{Outcome::Stopped, QString(), QString()};

    m_port.close();
    m_hasRun = true;
    emit changed();
    return result;
}

FlowResult Readout::run()
{
    const QString portText = m_ports.choosePort();
    if (stopping())
        return {};
    // Another module was chosen: what the last one answered goes, also when
    // this one cannot be read, so that a Write never sends the last module's
    // configuration to this one.
    if (!portText.isEmpty()) {
        m_configuration.unload();
        m_answers = DeviceInfo();
        m_unanswered.clear();
        m_failed.clear();
        emit changed();
    }
    if (!IsUsablePortText(portText))
        return FlowResult{portText.isEmpty() ? Outcome::Cancelled : Outcome::NoPort, QString(),
                          portText};
    if (!SetUpPort(m_port, PortNumberFromName(portText)) || !m_port.open()) {
        // The message box keeps the module tool's own text; the status line
        // says why the port did not open (for instance that the udev rules
        // that grant the rights are missing).
        const QString reason = PortOpenFailureText(m_port);
        m_status.setText(CommPortError + QStringLiteral(": ") + reason);
        if (!stopping())
            m_messages.show(CommPortError);
        return FlowResult{Outcome::PortError, CommPortError, reason};
    }
    m_clock->wait(500);
    if (stopping())
        return {};

    DeviceInfo record;
    QStringList unanswered;
    QStringList silent;  // unanswered: no echo or no complete answer
    QStringList givenUp; // why the others were given up
    QString unreadDefinitions;
    QStringList failed;
    QString failure;
    for (const Command &command : Commands) {
        const QString text = QString::fromLatin1(command.text);
        const std::optional<QString> answer = m_terminal.SendCommand(text, m_port, m_status);
        if (stopping())
            return {};
        // A failed exchange (port gone) leaves the field empty; the next
        // command is tried all the same. The status line says what became of
        // the device.
        if (!answer) {
            failed << text;
            if (failure.isEmpty())
                failure = PortFailureText(m_port);
            continue;
        }
        if (*answer == NoAnswer) {
            unanswered << text;
            const Terminal::NoAnswerReason reason = m_terminal.noAnswerReason();
            if (reason == Terminal::NoAnswerReason::TooLong ||
                reason == Terminal::NoAnswerReason::TooSlow) {
                givenUp << NoAnswerText(text, reason);
                // A document given up is not parsed: what the parser would
                // say is that "No answer" is no XML.
                if (command.field == &DeviceInfo::InfoFile)
                    unreadDefinitions = givenUp.last();
            } else {
                silent << text;
            }
        }
        record.*command.field = command.trimmed ? TrimWhitespace(*answer) : *answer;
    }

    m_configuration.tree().clear();
    m_answers = record;
    m_unanswered = unanswered;
    m_failed = failed;
    emit changed();

    // A module that went away before its document or its configuration came
    // whole: what came is shown, but it is not loaded, which would only
    // refuse it as broken ("Premature end of document"). The status line
    // says what became of the device.
    if (failed.contains(QLatin1String("GETAPPCFG")) ||
        failed.contains(QLatin1String("GETINFOFILE")))
        return FlowResult{Outcome::DeviceGone, QString(), failure};
    FlowResult result = m_configuration.load(std::move(record), unreadDefinitions);
    if (!failed.isEmpty())
        return FlowResult{Outcome::DeviceGone, result.message, failure};
    if (!unanswered.isEmpty()) {
        if (!silent.isEmpty())
            givenUp.prepend(
                QStringLiteral("No answer to %1").arg(silent.join(QStringLiteral(", "))));
        return FlowResult{Outcome::NoAnswer, result.message, givenUp.join(QStringLiteral("; "))};
    }
    return result;
}

} // namespace modcfg
