#include "clicommands.h"

#include "bootswitcher.h"
#include "combinedportenumerator.h"
#include "configedit.h"
#include "configurator.h"
#include "console.h"
#include "firmwareupdate.h"
#include "fixedportchooser.h"
#include "inifile.h"
#include "inmemoryoptiontree.h"
#include "porttable.h"
#include "readreport.h"
#include "recordingportenumerator.h"
#include "scriptedvalueeditors.h"
#include "wait.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cstdio>

namespace modcfg {

namespace {

// How often --wait looks for the module in the other list.
constexpr int RescanMs = 200;

// What a readout needs besides the port: the chosen port, the option tree
// and the value editors, all without a window.
struct ReadSession
{
    ReadSession(const QString &portName, SerialPort &port, Messages &messages, StatusLine &status)
        : chooser(portName)
        , editors(messages)
        , configurator(port, chooser, messages, status, tree, editors)
    {
    }
    FixedPortChooser chooser;
    InMemoryOptionTree tree;
    ScriptedValueEditors editors;
    Configurator configurator;
};

const QString WrittenText = QStringLiteral("Config written successfully!");

int IndexOf(const QList<PortListEntry> &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).text == name)
            return i;
    return -1;
}

} // namespace

CliCommands::CliCommands(const CliOptions &options, Console &console)
    : m_options(options)
    , m_console(console)
    , m_messages(console, m_recorder)
    , m_status(console, m_recorder)
    , m_enumerator(new RecordingPortEnumerator(CombinedPortEnumerator::makeDefault()))
    , m_ownedEnumerator(m_enumerator)
    , m_ports(*m_enumerator, m_messages)
    , m_port(m_systemPort, console, m_recorder)
{
    m_status.setQuiet(options.quiet);
}

CliCommands::~CliCommands() = default;

ExitStatus CliCommands::fail(ExitStatus status, const QString &text)
{
    m_console.writeLines(text);
    m_recorder.fail(status);
    return status;
}

std::optional<ExitStatus> CliCommands::interrupted()
{
    m_interrupt.setCallback({});
    if (!m_interrupt.isInterrupted())
        return std::nullopt;
    m_status.finish();
    m_console.writeLines(QStringLiteral("Interrupted"));
    return ExitStatus::Interrupted;
}

void CliCommands::print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

ExitStatus CliCommands::run()
{
    ExitStatus status = ExitStatus::Usage;
    if (m_options.command == QLatin1String("list"))
        status = list();
    else if (m_options.command == QLatin1String("boot"))
        status = switchMode(true);
    else if (m_options.command == QLatin1String("run"))
        status = switchMode(false);
    else if (m_options.command == QLatin1String("read"))
        status = read();
    else if (m_options.command == QLatin1String("write"))
        status = write();
    else if (m_options.command == QLatin1String("flash"))
        status = flash();
    m_status.finish();
    return status;
}

// ---------------------------------------------------------------- ports

std::optional<QString> CliCommands::resolvePort()
{
    m_ports.UpdatePortList();
    const QString &given = m_options.port;
    PortTable &table = PortTable::instance();
    if (given.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        const QString name = given.toUpper();
        if (table.pathForName(name).isEmpty()) {
            fail(ExitStatus::NoPort,
                 QStringLiteral("There is no port %1 (\"modcfg-cli list\" shows the modules)")
                     .arg(name));
            return std::nullopt;
        }
        return name;
    }
    const QFileInfo device(given);
    if (!device.exists()) {
        fail(ExitStatus::NoPort, QStringLiteral("There is no device %1").arg(given));
        return std::nullopt;
    }
    const QString path = device.canonicalFilePath();
    QString name = table.nameForPath(path);
    if (name.isEmpty())
        name = table.nameForPath(device.absoluteFilePath());
    if (name.isEmpty()) {
        const int number = table.registerSystemPort(path);
        if (number == 0) {
            fail(ExitStatus::NoPort, QStringLiteral("No port number is free for %1").arg(path));
            return std::nullopt;
        }
        name = PortTable::portName(number);
    }
    return name;
}

bool CliCommands::refuseRunningModule(const QString &name)
{
    if (IndexOf(m_ports.cmbUSBDevList(), name) < 0)
        return false;
    m_messages.show(QStringLiteral("Cant find device in boot mode"));
    m_console.writeLines(QStringLiteral("%1 runs its application; \"modcfg-cli boot %1 --wait "
                                        "10\" restarts it into its boot loader")
                             .arg(name));
    return true;
}

ExitStatus CliCommands::list()
{
    m_ports.UpdatePortList();
    if (m_recorder.hasFailed())
        return m_recorder.status();
    int shown = 0;
    const auto printList = [&](const QList<PortListEntry> &entries, const QStringList &descriptions,
                               const QString &mode) {
        for (int i = 0; i < entries.size(); ++i) {
            const QString &name = entries.at(i).text;
            if (name == NotFound)
                continue;
            print(QStringLiteral("%1\t%2\t%3\t%4\n")
                      .arg(name, mode, descriptions.value(i),
                           PortTable::instance().pathForName(name)));
            ++shown;
        }
    };
    printList(m_ports.cmbUSBDevList(), m_ports.DevListDescr(), QStringLiteral("app"));
    printList(m_ports.cmbUSBBootList(), m_ports.BootListDescr(), QStringLiteral("boot"));
    if (shown == 0)
        return fail(ExitStatus::NoPort, QStringLiteral("No module found"));
    return ExitStatus::Success;
}

ExitStatus CliCommands::switchMode(bool enterBoot)
{
    const std::optional<QString> name = resolvePort();
    if (!name)
        return m_recorder.status();
    const QList<PortListEntry> &from =
        enterBoot ? m_ports.cmbUSBDevList() : m_ports.cmbUSBBootList();
    const int index = IndexOf(from, *name);
    if (index < 0)
        return fail(ExitStatus::NoPort,
                    enterBoot ? QStringLiteral("%1 is not a running module").arg(*name)
                              : QStringLiteral("%1 is not a module in boot mode").arg(*name));
    if (enterBoot)
        m_ports.selectDevListEntry(index);
    else
        m_ports.selectBootListEntry(index);

    // The module comes back under its other identity with the same USB serial.
    const QString serial = RecordingPortEnumerator::usbSerial(m_enumerator->pnpIdentity(*name));
    const auto otherList = [&]() -> const QList<PortListEntry> & {
        return enterBoot ? m_ports.cmbUSBBootList() : m_ports.cmbUSBDevList();
    };
    QStringList before;
    for (const PortListEntry &entry : otherList())
        before << entry.text;

    BootSwitcher switcher(m_ports, m_port, m_status, m_messages);
    if (enterBoot)
        switcher.enterBoot();
    else
        switcher.leaveBoot();
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;
    if (m_recorder.saw(ExitStatus::PortError) || m_options.waitSeconds < 0)
        return m_recorder.status();

    const QDeadlineTimer deadline(qint64(m_options.waitSeconds) * 1000);
    for (;;) {
        for (const PortListEntry &entry : otherList()) {
            if (entry.text == NotFound)
                continue;
            const bool same = serial.isEmpty()
                                  ? !before.contains(entry.text)
                                  : RecordingPortEnumerator::usbSerial(
                                        m_enumerator->pnpIdentity(entry.text)) == serial;
            if (same) {
                m_status.finish();
                print(entry.text + QLatin1Char('\n'));
                return ExitStatus::Success;
            }
        }
        if (deadline.hasExpired())
            break;
        Wait(RescanMs);
        if (const std::optional<ExitStatus> stop = interrupted())
            return *stop;
        m_ports.UpdatePortList();
    }
    return fail(ExitStatus::NoPort,
                QStringLiteral("%1 did not show up in the %2 list within %3 s")
                    .arg(serial.isEmpty() ? *name : QStringLiteral("Module ") + serial,
                         enterBoot ? QStringLiteral("boot") : QStringLiteral("running"))
                    .arg(m_options.waitSeconds));
}

// ---------------------------------------------------------------- readout and write

std::optional<ExitStatus> CliCommands::readModule(Configurator &configurator)
{
    m_interrupt.setCallback([&configurator] { configurator.requestStop(); });
    configurator.readInfo();
    if (const std::optional<ExitStatus> stop = interrupted())
        return stop;
    m_status.finish();
    return std::nullopt;
}

ExitStatus CliCommands::read()
{
    const std::optional<QString> name = resolvePort();
    if (!name)
        return m_recorder.status();
    if (refuseRunningModule(*name))
        return m_recorder.status();

    ReadSession session(*name, m_port, m_messages, m_status);
    Configurator &configurator = session.configurator;
    InMemoryOptionTree &tree = session.tree;
    if (const std::optional<ExitStatus> stop = readModule(configurator))
        return *stop;
    if (m_recorder.saw(ExitStatus::PortError) || m_recorder.saw(ExitStatus::NoPort))
        return m_recorder.status();

    const ReadReport report = ReadReport::collect(*name, configurator, tree);
    print(m_options.json ? QString::fromUtf8(report.toJson().toJson(QJsonDocument::Indented))
                         : report.toText());
    if (!report.unanswered().isEmpty())
        m_recorder.fail(ExitStatus::NoAnswer);
    if (!report.loaded)
        m_recorder.fail(ExitStatus::Failed);
    return m_recorder.status();
}

ExitStatus CliCommands::write()
{
    const std::optional<QString> name = resolvePort();
    if (!name)
        return m_recorder.status();
    if (refuseRunningModule(*name))
        return m_recorder.status();

    ReadSession session(*name, m_port, m_messages, m_status);
    Configurator &configurator = session.configurator;
    InMemoryOptionTree &tree = session.tree;
    ScriptedValueEditors &editors = session.editors;
    if (const std::optional<ExitStatus> stop = readModule(configurator))
        return *stop;
    // Whatever went wrong in the readout, nothing is written on top of it: the
    // tree might show another configuration than the module's.
    const ReadReport report = ReadReport::collect(*name, configurator, tree);
    if (!report.unanswered().isEmpty())
        m_recorder.fail(ExitStatus::NoAnswer);
    if (!report.loaded || !configurator.isWriteConfigEnabled())
        m_recorder.fail(ExitStatus::Failed);
    if (m_recorder.hasFailed()) {
        m_console.writeLines(QStringLiteral("The module was not read completely; nothing was "
                                            "written"));
        return m_recorder.status();
    }

    ConfigEdit edit(configurator, tree, editors);
    QString error;
    bool edited = true;
    if (m_options.hasHex)
        edited = edit.applyHex(m_options.hex, error);
    else if (m_options.hasPredef)
        edited = edit.applyPredef(m_options.predef, error);
    for (qsizetype i = 0; edited && i < m_options.sets.size(); ++i)
        edited = edit.applySet(m_options.sets.at(i), error);
    if (!edited || m_recorder.hasFailed()) {
        if (!error.isEmpty())
            m_console.writeLines(error);
        m_console.writeLines(QStringLiteral("Nothing was written"));
        m_recorder.fail(ExitStatus::ValueRefused);
        return ExitStatus::ValueRefused;
    }

    m_interrupt.setCallback([&configurator] { configurator.requestStop(); });
    configurator.writeConfig();
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;
    m_status.finish();
    if (m_recorder.hasFailed())
        return m_recorder.status();
    if (m_messages.lastText() != WrittenText)
        return fail(ExitStatus::Failed, QStringLiteral("The write did not run"));
    return ExitStatus::Success;
}

// ---------------------------------------------------------------- firmware

ExitStatus CliCommands::flash()
{
    const std::optional<QString> name = resolvePort();
    if (!name)
        return m_recorder.status();
    if (refuseRunningModule(*name))
        return m_recorder.status();

    FixedPortChooser chooser(*name);
    FirmwareUpdate update(m_port, chooser, m_messages, m_status);
    update.setFirmwarePath(m_options.file);
    update.setRecording(m_options.record);
    update.setRetryLimit(m_options.retries);
    if (!m_options.settingsFile.isEmpty())
        update.setSettingsFilePath(m_options.settingsFile);
    QObject::connect(&update, &FirmwareUpdate::progress, [this](int acknowledged, int total) {
        m_status.setProgress(acknowledged, total);
    });
    m_interrupt.setCallback([&update] { update.requestStop(); });
    const FirmwareUpdate::Outcome outcome = update.run();
    m_status.setProgress(0, 0);
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;
    m_status.finish();

    switch (outcome) {
    case FirmwareUpdate::Outcome::Programmed:
        break;
    case FirmwareUpdate::Outcome::NoPort:
        return m_recorder.hasFailed() ? m_recorder.status() : ExitStatus::NoPort;
    case FirmwareUpdate::Outcome::NotProgrammed:
        // A port that did not open was noted first.
        return m_recorder.hasFailed() ? m_recorder.status() : ExitStatus::TransferFailed;
    case FirmwareUpdate::Outcome::NoFile:
    case FirmwareUpdate::Outcome::ReadError:
    case FirmwareUpdate::Outcome::Stopped:
    case FirmwareUpdate::Outcome::Busy:
        return m_recorder.hasFailed() ? m_recorder.status() : ExitStatus::Failed;
    }

    if (!m_options.record)
        return ExitStatus::Success;
    switch (update.recordOutcome()) {
    case FirmwareUpdate::RecordOutcome::Stored:
        m_console.writeLines(QStringLiteral("Module recorded as number %1 in %2")
                                 .arg(ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                                                    QString(), update.settingsFilePath()),
                                      update.settingsFilePath()));
        return ExitStatus::Success;
    case FirmwareUpdate::RecordOutcome::Skipped:
        // Only the identification after the transfer sets "No answer".
        return fail(m_recorder.saw(ExitStatus::NoAnswer) ? ExitStatus::NoAnswer
                                                         : ExitStatus::Refused,
                    QStringLiteral("The module was programmed but not recorded: its unique "
                                   "identifier, the CLROTP confirmation or its serial number "
                                   "was missing"));
    case FirmwareUpdate::RecordOutcome::StoreFailed:
        return ExitStatus::Failed;
    case FirmwareUpdate::RecordOutcome::NotRun:
        break;
    }
    return fail(ExitStatus::Failed, QStringLiteral("The recording did not run"));
}

} // namespace modcfg
