#include "configwrite.h"

#include "deviceport.h"
#include "flowguard.h"
#include "functions.h"
#include "messages.h"
#include "moduleconfiguration.h"
#include "optioncodec.h"
#include "portchooser.h"
#include "portfailure.h"
#include "portname.h"
#include "portopenfailure.h"
#include "serialport.h"
#include "statusline.h"
#include "terminal.h"

#include <QStringList>

namespace modcfg {

namespace {

const QString ScanText = QStringLiteral("Scan for connected devices");
const QString COMPortError = QStringLiteral("COMPort Error");
const QString NotSet = QStringLiteral("Error! Config was not set !");
const QString NoChangesText =
    QStringLiteral("No changes: the module holds this configuration already. Nothing was written.");
const QString NotReadBack = QStringLiteral("Config written, but it could not be read back");
// SETAPPCFG went out but no verdict came back: the module may have stored it.
const QString MayBeSet = QStringLiteral("The module did not confirm the configuration: it may hold "
                                        "the new configuration. Read the module again.");

// The first differing bytes of what was sent and what was read back, at
// most this many of them.
constexpr int DifferencesShown = 4;

// Positions count from 0, and a difference in length comes first. Sent 01 02 03 and read back 01
// FF gives "read back 2 bytes instead of 3; byte 1: sent 02, read back FF". Equal arrays give an
// empty text.
QString Differences(const QByteArray &sent, const QByteArray &read)
{
    QStringList parts;
    if (read.size() != sent.size())
        parts
            << QStringLiteral("read back %1 bytes instead of %2").arg(read.size()).arg(sent.size());
    // Only the length both arrays have is compared, so the indexing below stays inside the shorter
    // one.
    const qsizetype common = qMin(sent.size(), read.size());
    int shown = 0;
    // The limit counts differences found, not bytes looked at: equal bytes are skipped without
    // using it up.
    for (qsizetype k = 0; k < common && shown < DifferencesShown; ++k) {
        if (sent[k] == read[k])
            continue;
        parts << QStringLiteral("byte %1: sent %2, read back %3")
                     .arg(k)
                     .arg(StrToHex(sent.mid(k, 1)), StrToHex(read.mid(k, 1)));
        ++shown;
    }
    return parts.join(QStringLiteral("; "));
}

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

// The result carries the text even when the message is held back, so a caller without a window can
// still report it.
FlowResult ConfigWrite::show(Outcome outcome, const QString &text, const QString &detail)
{
    // A flow that is being stopped tells the technician nothing more.
    if (!stopping())
        m_messages.show(text);
    return FlowResult{outcome, text, detail};
}

// Compares against the text of the write box, which is what run() sends, and not against the
// edited bytes in the model.
QList<ConfigurationChange> ConfigWrite::changes() const
{
    return ConfigurationChanges(m_configuration.deviceInfo(), m_configuration.moduleCfg(),
                                HexToStr(CleanHex(m_configuration.txtCfgEdited())));
}

QString ConfigWrite::commandText() const
{
    const QString hex = CleanHex(m_configuration.txtCfgEdited());
    return hex.isEmpty() ? QString() : QStringLiteral("SETAPPCFG ") + hex;
}

void ConfigWrite::moduleHolds(const QByteArray &configuration)
{
    // Another module than the one read holds it now; the one read still
    // does not, so its changes stay unwritten.
    if (!m_toOtherModule)
        m_configuration.setModuleCfg(configuration);
}

FlowResult ConfigWrite::writeConfig()
{
    m_sent = false;
    m_toOtherModule = false;
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    FlowGuard::Scope flow(m_guard);
    m_running = true;
    emit changed();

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
    // The technician sees what will change before anything is sent. An
    // empty write box is refused below, after the port, as it always was.
    const QString hex = CleanHex(m_configuration.txtCfgEdited());
    const QByteArray configuration = HexToStr(hex);
    if (!hex.isEmpty()) {
        const QString id = ConfigurationIdentifier(configuration);
        if (!m_writeUnknownIdentifier && !m_configuration.isPredefinedIdentifier(id))
            return show(Outcome::ValueRefused,
                        QStringLiteral("The configuration identifier %1 belongs to none of the "
                                       "module's predefined configurations: the module could not "
                                       "be edited after such a write. Nothing was written.")
                            .arg(id),
                        QStringLiteral("identifier %1 of no predefined configuration").arg(id));
        const QList<ConfigurationChange> list = changes();
        if (list.isEmpty())
            return show(Outcome::NoChanges, NoChangesText);
        if (!m_confirmChanges) {
            if (!stopping())
                m_messages.show(ChangeListText(list));
        } else if (!m_messages.askOkCancel(ChangeListText(list), DefaultButton::Cancel)) {
            return FlowResult{Outcome::Declined, QString(), QString()};
        }
        if (stopping())
            return {};
    }

    m_status.setText(ScanText);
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
    m_clock->wait(500);
    if (stopping())
        return {};
    // One second in all between opening the port and sending.
    m_clock->wait(500);
    if (stopping())
        return {};

    if (hex.isEmpty())
        return show(Outcome::EmptyConfiguration,
                    QStringLiteral("Error! Config was not set\r\nWrong data context!"));

    const FlowResult module = checkModule();
    if (!module.isDone() || stopping())
        return module;

    m_sent = true;
    const std::optional<QString> answer =
        m_terminal.SendCommand(QStringLiteral("SETAPPCFG ") + hex, m_port, m_status);
    const bool accepted = answer && TrimWhitespace(*answer) == QLatin1String("OK");
    if (stopping()) {
        // A stop that came while the module confirmed: it holds what was sent.
        if (accepted)
            moduleHolds(configuration);
        return {};
    }
    if (!answer)
        return show(Outcome::DeviceGone, MayBeSet, PortFailureText(m_port));
    if (*answer == NoAnswer)
        return show(Outcome::NoAnswer, MayBeSet,
                    NoAnswerText(QStringLiteral("SETAPPCFG"), m_terminal.noAnswerReason()));
    if (!accepted)
        return show(Outcome::ConfigRefused, NotSet, TrimWhitespace(*answer));
    if (!m_verify) {
        moduleHolds(configuration);
        return show(Outcome::Done, QStringLiteral("Config written successfully!"));
    }
    return verify(configuration);
}

FlowResult ConfigWrite::checkModule()
{
    // A configuration made for one module must not land in another that
    // happens to sit on the chosen port.
    const std::optional<QString> answer =
        m_terminal.SendCommand(QStringLiteral("GETSN"), m_port, m_status);
    if (stopping())
        return {};
    if (!answer)
        return show(Outcome::DeviceGone, NotSet, PortFailureText(m_port));
    if (*answer == NoAnswer)
        return show(Outcome::NoAnswer, NotSet,
                    NoAnswerText(QStringLiteral("GETSN"), m_terminal.noAnswerReason()));
    const QString serial = TrimWhitespace(*answer);
    const QString read = m_configuration.deviceInfo().SN;
    if (serial == read)
        return {};
    const QString text = QStringLiteral("This is not the module that was read: its serial number "
                                        "is %1, the configuration was read from %2.")
                             .arg(serial, read);
    switch (m_otherModule) {
    case OtherModule::Write:
        m_status.setText(text);
        m_toOtherModule = true;
        return {};
    case OtherModule::Refuse:
        return show(Outcome::WrongModule, text + QStringLiteral("\nNothing was written."),
                    QStringLiteral("serial number %1, read %2").arg(serial, read));
    case OtherModule::Ask:
        break;
    }
    if (!m_messages.askOkCancel(text + QStringLiteral("\nWrite to it all the same?"),
                                DefaultButton::Cancel))
        return FlowResult{Outcome::Declined, QString(), QString()};
    m_toOtherModule = true;
    return {};
}

FlowResult ConfigWrite::verify(const QByteArray &sent)
{
    const std::optional<QString> answer =
        m_terminal.SendCommand(QStringLiteral("GETAPPCFG"), m_port, m_status);
    // Until a read-back says otherwise, the module holds what it confirmed.
    moduleHolds(sent);
    if (stopping())
        return {};
    if (!answer)
        return show(Outcome::DeviceGone, NotReadBack, PortFailureText(m_port));
    if (*answer == NoAnswer)
        return show(Outcome::NoAnswer, NotReadBack,
                    NoAnswerText(QStringLiteral("GETAPPCFG"), m_terminal.noAnswerReason()));
    const QString readHex = CleanHex(TrimWhitespace(*answer));
    if (readHex.isEmpty() || readHex.size() % 2 != 0) {
        const QString detail = QStringLiteral("the answer to GETAPPCFG is no configuration: ") +
                               TrimWhitespace(*answer);
        return show(Outcome::VerifyFailed,
                    QStringLiteral("Config written, but not verified: ") + detail, detail);
    }
    const QByteArray read = HexToStr(readHex);
    if (read == sent)
        return show(Outcome::Done, QStringLiteral("Config written and verified"));
    // What the module holds now, so that the tree marks what differs.
    if (read.size() == sent.size())
        moduleHolds(read);
    const QString detail = Differences(sent, read);
    return show(Outcome::VerifyFailed,
                QStringLiteral("Config written, but the module holds something else: ") + detail,
                detail);
}

} // namespace modcfg
