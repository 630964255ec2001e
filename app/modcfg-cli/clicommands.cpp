/*
 * Carries out one command and turns its ending into an exit status. run() picks the command; those
 * with a PORT go through resolvePort(), which rescans first because the name is checked against
 * the port lists and the port table. boot and run then switch the module, while read, write and
 * flash turn away a running one and hand their flow the shared port, messages, status line and
 * stop guard. Ctrl-C only asks that guard to stop, and interrupted() makes a status of it once a
 * flow has returned. Results leave through print(), which notes a failed write for run() to judge
 * last.
 */
#include "clicommands.h"

#include "bootswitcher.h"
#include "combinedportenumerator.h"
#include "configedit.h"
#include "configurationfile.h"
#include "console.h"
#include "firmwareupdate.h"
#include "fixedportchooser.h"
#include "readreport.h"
#include "readsession.h"
#include "recordingportenumerator.h"
#include "wait.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modcfg {

namespace {

// How often --wait looks for the module in the other list.
constexpr int RescanMs = 200;

// Gives the first entry whose text is name, or -1. The comparison is case-sensitive, so name must
// be spelled as in the list; findPort() therefore upper-cases a COM name.
int IndexOf(const QList<PortListEntry> &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).text == name)
            return i;
    return -1;
}

// One field of a line of "list": control characters (tabs and line breaks
// included; a USB serial is whatever the device reports) become blanks, so
// that every port stays one line of tab-separated fields.
QString Field(QString text)
{
    // text is the function's own copy, so changing it in place leaves the caller's string alone.
    // One blank replaces one character: "AB", tab, "12" becomes "AB 12" and keeps its length.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

// Matched without regard to case by findPort(); what follows it is compared exactly.
const QLatin1String SerialPrefix("serial:");

} // namespace

// Members are built in the order the class declares them, and that order matters: the table comes
// before the enumerator and the system port that use it, and the enumerator before the port list.
// m_enumerator takes the new object first and m_ownedEnumerator then takes over ownership, so the
// raw pointer must never be deleted. options is kept as a reference and has to outlive this
// object.
CliCommands::CliCommands(const CliOptions &options, Console &console)
    : m_options(options)
    , m_console(console)
    , m_messages(console)
    , m_status(console)
    , m_table(std::make_unique<PortNumberStore>(PortNumberStore::defaultPath()))
    , m_enumerator(new RecordingPortEnumerator(CombinedPortEnumerator::makeDefault(m_table)))
    , m_ownedEnumerator(m_enumerator)
    , m_ports(*m_enumerator, m_messages)
    , m_systemPort(m_table)
    , m_port(m_systemPort, [this](const QByteArray &written) { m_status.noteWritten(written); })
    , m_json(options.command)
{
    // Quiet is tested first and would win over verbose, but CliOptions::parse() refuses the two
    // together.
    m_status.setLevel(options.quiet     ? CliStatusLine::Level::Quiet
                      : options.verbose ? CliStatusLine::Level::Verbose
                                        : CliStatusLine::Level::Normal);
    // The port as the station's script gave it: known before any scan, the
    // same for every line of the command.
    if (options.prefix && !options.port.isEmpty())
        m_console.setLinePrefix(options.port + QStringLiteral(": "));
    // The callback does no more than request the stop. It captures this, as the port's write hook
    // does, so the object has to stay in place while either can be called.
    m_interrupt.setCallback([this] { m_guard.requestStop(); });
}

// Defined here, where recordingportenumerator.h is included; the class header only
// forward-declares that type.
CliCommands::~CliCommands() = default;

// Writes to the console even with --quiet, and leaves the JSON result as it is. It hands status
// back so that a caller can report and return in one statement.
ExitStatus CliCommands::fail(ExitStatus status, const QString &text)
{
    m_console.writeLines(text);
    return status;
}

void CliCommands::tell(const QString &text)
{
    if (!m_options.quiet)
        m_console.writeLines(text);
}

// The result is stored before the status is worked out, so the document tells how the flow ended
// even when Ctrl-C decides the exit status.
ExitStatus CliCommands::finish(const FlowResult &result)
{
    m_json.setResult(result);
    return statusOf(result);
}

ExitStatus CliCommands::statusOf(const FlowResult &result)
{
    // Ctrl-C comes before the outcome: a flow that finished although a stop was requested still
    // ends the command as Interrupted, and its detail is not printed.
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;
    // Why, where no message box said it: the port's reason, or the commands
    // left unanswered (the status line that said "No answer" is shown with
    // -v only).
    if ((result.outcome == Outcome::PortError || result.outcome == Outcome::DeviceGone ||
         result.outcome == Outcome::NoAnswer) &&
        !result.detail.isEmpty() && !result.message.endsWith(result.detail))
        m_console.writeLines(result.detail);
    return ExitStatusFor(result.outcome);
}

// Prints its line on each call that finds an interrupt, so a caller returns the status at once
// instead of asking a second time.
std::optional<ExitStatus> CliCommands::interrupted()
{
    if (!m_interrupt.isInterrupted())
        return std::nullopt;
    // The status line is ended before the message is written.
    m_status.finish();
    m_console.writeLines(QStringLiteral("Interrupted"));
    return ExitStatus::Interrupted;
}

void CliCommands::print(const QString &text)
{
    // Every byte, NUL included; a failed write is remembered for the exit
    // status.
    const QByteArray bytes = text.toLocal8Bit();
    // Compares the count fwrite returns with the whole length, so a partly written text counts as
    // failed too.
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // fflush is called whether or not the write succeeded, because buffered output may meet its
    // error only there. Only the first failure is kept; later ones often just follow from it.
    if ((std::fflush(stdout) != 0 || !written) && m_outputError.isEmpty())
        m_outputError = QString::fromLocal8Bit(std::strerror(errno));
}

ExitStatus CliCommands::run()
{
    // Stays Usage when no command name matches; CliOptions::parse() lets only these six through.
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
    // Ends the status line before the JSON document is printed.
    m_status.finish();
    // read prints its own document.
    if (m_options.json && m_options.command != QLatin1String("read"))
        print(m_json.text(status));
    // Results that did not reach their reader (a full disk, a closed pipe)
    // fail the command, unless it was interrupted.
    if (!m_outputError.isEmpty() && status != ExitStatus::Interrupted) {
        // Checked after the document has been printed, so that a failure in printing it counts as
        // well. An interrupted command keeps its own status.
        m_console.writeLines(
            QStringLiteral("The results could not be written: %1").arg(m_outputError));
        status = ExitStatus::Failed;
    }
    return status;
}

// ---------------------------------------------------------------- ports

std::optional<QString> CliCommands::resolvePort(ExitStatus &status)
{
    // findPort() has several ways out; wrapping it puts the port into the JSON document in one
    // place, and only when a name was found.
    const std::optional<QString> name = findPort(status);
    if (name)
        m_json.setPort(*name);
    return name;
}

// Tries the three spellings of PORT in turn: a serial: prefix, a COM name, and otherwise a device
// path. When it returns nothing, status has been set; when it returns a name, status is untouched.
std::optional<QString> CliCommands::findPort(ExitStatus &status)
{
    // The scan has to come first: the serial search reads the lists it fills, and a failed scan
    // ends the command with that scan's outcome.
    const FlowResult scan = m_ports.UpdatePortList();
    if (!scan.isDone()) {
        m_json.setResult(scan);
        status = ExitStatusFor(scan.outcome);
        return std::nullopt;
    }
    const QString &given = m_options.port;
    if (given.startsWith(SerialPrefix, Qt::CaseInsensitive)) {
        // The module with that USB serial, in whichever list it is.
        const QString serial = given.mid(SerialPrefix.size());
        // Matches are collected instead of stopping at the first, because two ports with the same
        // serial must be refused, not chosen between. A bare "serial:" gives an empty serial and
        // matches nothing, so modules without a serial are not picked up by it.
        QStringList found;
        for (const QList<PortListEntry> *list :
             {&m_ports.cmbUSBDevList(), &m_ports.cmbUSBBootList()})
            for (const PortListEntry &entry : *list)
                if (entry.text != NotFound && !serial.isEmpty() &&
                    UsbSerial(m_enumerator->pnpIdentity(entry.text)) == serial)
                    found << entry.text;
        // Exactly one match is accepted; none and several both end in NoPort, each with its own
        // text.
        if (found.size() == 1)
            return found.first();
        status = fail(ExitStatus::NoPort,
                      found.isEmpty()
                          ? QStringLiteral("No module has the USB serial \"%1\" (\"modcfg-cli "
                                           "list\" shows the modules)")
                                .arg(serial)
                          : QStringLiteral("%1 ports have the USB serial \"%2\" (%3): give the "
                                           "port name of the one meant")
                                .arg(found.size())
                                .arg(serial, found.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    // A relative file name that begins with "com" is taken as a port name here and never reaches
    // the device path branch.
    if (given.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        // The table is asked for the upper-case form, so com202 finds COM202.
        const QString name = given.toUpper();
        if (m_table.pathForName(name).isEmpty()) {
            status = fail(ExitStatus::NoPort,
                          QStringLiteral("There is no port %1 (\"modcfg-cli list\" shows the "
                                         "modules)")
                              .arg(name));
            return std::nullopt;
        }
        return name;
    }
    const QFileInfo device(given);
    if (!device.exists()) {
        status = fail(ExitStatus::NoPort, QStringLiteral("There is no device %1").arg(given));
        return std::nullopt;
    }
    // Links are resolved first, so a link to /dev/ttyACM0 finds the number of /dev/ttyACM0 itself.
    // If that path has no name, the path as given, made absolute but with the link kept, is tried
    // next.
    const QString path = device.canonicalFilePath();
    QString name = m_table.nameForPath(path);
    if (name.isEmpty())
        name = m_table.nameForPath(device.absoluteFilePath());
    if (name.isEmpty()) {
        // A path unknown under both spellings gets a number of its own, entered under the resolved
        // path; 0 means that none was free.
        const int number = m_table.registerSystemPort(path);
        if (number == 0) {
            status =
                fail(ExitStatus::NoPort, QStringLiteral("No port number is free for %1").arg(path));
            return std::nullopt;
        }
        name = PortTable::portName(number);
    }
    return name;
}

// True means the message has been shown and the caller should return NoPort. Only the running list
// is looked at, so a port in neither list, such as a device path registered a moment ago, is let
// through to the flow. resolvePort() must have scanned before.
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
    const FlowResult scan = m_ports.UpdatePortList();
    m_json.setResult(scan);
    // Entered empty at first, so that the document has "ports" even when the scan fails.
    QJsonArray ports;
    m_json.insert(QStringLiteral("ports"), ports);
    if (!scan.isDone())
        return ExitStatusFor(scan.outcome);
    // Counts the modules of both lists; the placeholder entry NotFound is skipped and not counted.
    int shown = 0;
    // Called once for each list. entries and descriptions run in parallel by index; value(i) gives
    // an empty text when there is no description at that place.
    const auto printList = [&](const QList<PortListEntry> &entries, const QStringList &descriptions,
                               const QString &mode) {
        for (int i = 0; i < entries.size(); ++i) {
            const QString &name = entries.at(i).text;
            if (name == NotFound)
                continue;
            const QString device = m_table.pathForName(name);
            const std::optional<PortRecord> record = m_enumerator->record(name);
            const QString serial = record ? UsbSerial(record->PNPDeviceID) : QString();
            // Without a recorded stable path the plain device path takes its place, so the sixth
            // field is empty only when the device path is too.
            const QString stable =
                record && !record->stablePath.isEmpty() ? record->stablePath : device;
            // JSON gets the texts as they are, since its own escaping keeps them apart; only the
            // text lines go through Field(). The six texts are put in by one arg() call, so a "%1"
            // inside a description is not taken for a place to fill.
            if (m_options.json)
                ports.append(QJsonObject{
                    {QStringLiteral("name"), name},
                    {QStringLiteral("mode"), mode},
                    {QStringLiteral("description"), descriptions.value(i)},
                    {QStringLiteral("device"), device},
                    {QStringLiteral("usbSerial"), serial},
                    {QStringLiteral("stablePath"), stable},
                });
            else
                print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                          .arg(name, mode, Field(descriptions.value(i)), Field(device),
                               Field(serial), Field(stable)));
            ++shown;
        }
    };
    printList(m_ports.cmbUSBDevList(), m_ports.DevListDescr(), QStringLiteral("app"));
    printList(m_ports.cmbUSBBootList(), m_ports.BootListDescr(), QStringLiteral("boot"));
    // The earlier insert stored the array while it was empty, and appending to the local one does
    // not change that copy, so the filled array is inserted again.
    m_json.insert(QStringLiteral("ports"), ports);
    // Finding nothing counts as a failure, so a script can tell it from the exit status; the JSON
    // document is still printed with its empty array.
    if (shown == 0)
        return fail(ExitStatus::NoPort, QStringLiteral("No module found"));
    return ExitStatus::Success;
}

// Takes the module from one list, switches it and, with --wait, watches the other list for it.
// enterBoot gives the direction: true goes from the running list to the boot list, false the other
// way.
ExitStatus CliCommands::switchMode(bool enterBoot)
{
    ExitStatus status = ExitStatus::Success;
    // Stays null on each way out except the one where the port has been found again.
    m_json.insert(QStringLiteral("newPort"), QJsonValue::Null);
    const std::optional<QString> name = resolvePort(status);
    if (!name)
        return status;
    const QList<PortListEntry> &from =
        enterBoot ? m_ports.cmbUSBDevList() : m_ports.cmbUSBBootList();
    // The index holds only for the list as last scanned, so the entry is selected before anything
    // can scan again. A port that resolvePort() knows but that is not in this list is refused
    // here.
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
    const QString serial = UsbSerial(m_enumerator->pnpIdentity(*name));
    // A function rather than a reference taken once, so that each round of the wait reads the list
    // from the model again.
    const auto otherList = [&]() -> const QList<PortListEntry> & {
        return enterBoot ? m_ports.cmbUSBBootList() : m_ports.cmbUSBDevList();
    };
    // The names already in the other list are noted before the switch; taken later, they could
    // include the module itself, and the wait would then pass over it.
    QStringList before;
    for (const PortListEntry &entry : otherList())
        before << entry.text;

    // The switcher gets no stop guard, unlike the other flows, so a Ctrl-C during the switch is
    // noticed by the interrupted() call after it.
    BootSwitcher switcher(m_ports, m_port, m_status, m_messages);
    const FlowResult switched = enterBoot ? switcher.enterBoot() : switcher.leaveBoot();
    // Stored here because the waiting path below returns without going through finish().
    m_json.setResult(switched);
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;
    // A negative number of seconds stands for no waiting. Success then means only that the switch
    // was carried out, which is why the text says the module was told to restart.
    if (!switched.isDone() || m_options.waitSeconds < 0) {
        const ExitStatus finished = finish(switched);
        if (finished == ExitStatus::Success)
            tell(enterBoot
                     ? QStringLiteral("%1 was told to restart into its boot loader").arg(*name)
                     : QStringLiteral("%1 was told to start its application").arg(*name));
        return finished;
    }

    // Widened before multiplying: 2147484 seconds make 2147484000 ms, more than a 32-bit int can
    // hold.
    const QDeadlineTimer deadline(qint64(m_options.waitSeconds) * 1000);
    // Each round looks, checks the time, waits and then rescans. As the look comes before the
    // deadline, a port found by the last rescan still counts, and --wait 0 looks once without
    // sleeping.
    for (;;) {
        for (const PortListEntry &entry : otherList()) {
            // A port listed before the switch is another module's (one with
            // the same USB serial, too) or one left behind: only a new port
            // can be this module's.
            if (entry.text == NotFound || before.contains(entry.text))
                continue;
            // With a known serial the new port must carry it. Without one there is nothing to
            // compare, so the first new port is accepted.
            if (serial.isEmpty() || UsbSerial(m_enumerator->pnpIdentity(entry.text)) == serial) {
                m_status.finish();
                tell(enterBoot
                         ? QStringLiteral("%1 is in its boot loader as %2").arg(*name, entry.text)
                         : QStringLiteral("%1 runs its application as %2").arg(*name, entry.text));
                // The new port goes either into the document or, alone on its line, to standard
                // output, so a script can take it as it is. The sentence above it goes to the
                // console.
                m_json.insert(QStringLiteral("newPort"), entry.text);
                if (!m_options.json)
                    print(entry.text + QLatin1Char('\n'));
                return ExitStatus::Success;
            }
        }
        if (deadline.hasExpired())
            break;
        // Waits between scans, then asks for Ctrl-C, so an interrupt is acted on before the next
        // scan. The scan's own result is dropped: a failed one costs a round, and the next tries
        // again.
        Wait(RescanMs);
        if (const std::optional<ExitStatus> stop = interrupted())
            return *stop;
        (void)m_ports.UpdatePortList();
    }
    return fail(ExitStatus::NoPort,
                QStringLiteral("%1 did not show up in the %2 list within %3 s")
                    .arg(serial.isEmpty() ? *name : QStringLiteral("Module ") + serial,
                         enterBoot ? QStringLiteral("boot") : QStringLiteral("running"))
                    .arg(m_options.waitSeconds));
}

// ---------------------------------------------------------------- readout and write

FlowResult CliCommands::readModule(ReadSession &session)
{
    // The status line is ended here, so that the callers' messages and reports follow a finished
    // line.
    const FlowResult result = session.readout.readInfo();
    m_status.finish();
    return result;
}

// Prints a report even for a readout that ended badly, as long as it got as far as the module; the
// exit status still tells of the failure.
ExitStatus CliCommands::read()
{
    ExitStatus status = ExitStatus::Success;
    const std::optional<QString> name = resolvePort(status);
    if (!name)
        return status;
    if (refuseRunningModule(*name))
        return ExitStatus::NoPort;

    ReadSession session(*name, m_port, m_messages, m_status, m_guard);
    const FlowResult result = readModule(session);
    // These outcomes end the command without a report. The others, such as NoAnswer, fall through
    // and the report shows whatever the session holds.
    switch (result.outcome) {
    case Outcome::Stopped:
    case Outcome::Cancelled:
    case Outcome::NoPort:
    case Outcome::PortError:
    case Outcome::Busy:
        // Nothing was read.
        return finish(result);
    default:
        break;
    }

    const ReadReport report = ReadReport::collect(*name, session);
    print(m_options.json ? QString::fromUtf8(report.toJson().toJson(QJsonDocument::Indented))
                         : report.toText());
    // The report is printed before saving, so it is there even if the file cannot be written. The
    // readout's result is passed on because saving depends on it.
    if (!m_options.saveFile.isEmpty())
        return saveConfiguration(session, result);
    return finish(result);
}

ExitStatus CliCommands::saveConfiguration(ReadSession &session, const FlowResult &read)
{
    // Only a module read completely is kept: a file is what a later write
    // takes as the truth.
    if (!read.isDone() || !session.configuration.isLoaded()) {
        // A readout can be done and still leave no loaded configuration; that case is given the
        // outcome WrongConfiguration, as in write(). Otherwise the readout's own failure is kept.
        const ExitStatus failed = finish(
            read.isDone() ? FlowResult{Outcome::WrongConfiguration, QString(), QString()} : read);
        // After Ctrl-C finish() has already printed its line, so no second explanation follows.
        if (failed != ExitStatus::Interrupted)
            m_console.writeLines(QStringLiteral("The module was not read completely; nothing was "
                                                "saved"));
        return failed;
    }
    ConfigurationFile file(session.configuration, m_messages, m_status, m_guard);
    const FlowResult saved = file.save(m_options.saveFile);
    m_status.finish();
    return finish(saved);
}

// Works in a fixed order: read the module, change the configuration in the session, list the
// changes, then send. The readout must come first because the edits and the change list work on
// the session it filled.
ExitStatus CliCommands::write()
{
    ExitStatus status = ExitStatus::Success;
    const std::optional<QString> name = resolvePort(status);
    if (!name)
        return status;
    if (refuseRunningModule(*name))
        return ExitStatus::NoPort;

    ReadSession session(*name, m_port, m_messages, m_status, m_guard);
    FlowResult result = readModule(session);
    // Whatever went wrong in the readout, nothing is written on top of it: the
    // tree might show another configuration than the module's.
    if (result.isDone() && !session.configuration.isLoaded())
        result = FlowResult{Outcome::WrongConfiguration, QString(), QString()};
    if (!result.isDone()) {
        const ExitStatus failed = finish(result);
        if (failed != ExitStatus::Interrupted)
            m_console.writeLines(QStringLiteral("The module was not read completely; nothing "
                                                "was written"));
        return failed;
    }

    // Refers to the session, so the edits made through it are what session.write later lists and
    // sends.
    ConfigEdit edit(session);
    QString error;
    bool edited = true;
    // At most one of --from, --hex and --predef is given, as CliOptions::parse() makes sure. It
    // lays the base, and the --set values are applied on top of it.
    if (!m_options.fromFile.isEmpty()) {
        ConfigurationFile file(session.configuration, m_messages, m_status, m_guard);
        const FlowResult opened = file.open(m_options.fromFile);
        m_status.finish();
        if (!opened.isDone()) {
            m_console.writeLines(QStringLiteral("Nothing was written"));
            return finish(opened);
        }
    } else if (m_options.hasHex)
        edited = edit.applyHex(m_options.hex, error);
    else if (m_options.hasPredef)
        edited = edit.applyPredef(m_options.predef, error);
    // Goes through the assignments in command-line order and stops at the first one refused. With
    // a refused base the loop does not start.
    for (qsizetype i = 0; edited && i < m_options.sets.size(); ++i)
        edited = edit.applySet(m_options.sets.at(i), error);
    // Edits made before the refusal stay in the session only; nothing has been sent at this point.
    if (!edited) {
        if (!error.isEmpty())
            m_console.writeLines(error);
        m_console.writeLines(QStringLiteral("Nothing was written"));
        return ExitStatus::ValueRefused;
    }

    // Nobody answers questions here: the changes are listed, another module
    // is refused unless --force says otherwise.
    session.write.setConfirmChanges(false);
    session.write.setOtherModule(m_options.force ? ConfigWrite::OtherModule::Write
                                                 : ConfigWrite::OtherModule::Refuse);
    session.write.setVerify(m_options.verify);
    // Asked for after the edits and the settings above, and before writeConfig(), so the document
    // shows the changes even when the write then fails.
    const QList<ConfigurationChange> changes = session.write.changes();
    recordChanges(changes, session.write.commandText());
    // A dry run ends in Success with or without changes and never reaches writeConfig(). If there
    // are none, the sentence goes to the console and standard output gets no text.
    if (m_options.dryRun) {
        if (changes.isEmpty()) {
            m_console.writeLines(QStringLiteral("No changes: the module holds this configuration "
                                                "already. Nothing would be written."));
            return ExitStatus::Success;
        }
        // With --json the document holds the list and the command instead.
        if (!m_options.json) {
            QString text;
            for (const ConfigurationChange &change : changes)
                text += change.text() + QLatin1Char('\n');
            print(text + session.write.commandText() + QLatin1Char('\n'));
        }
        return ExitStatus::Success;
    }

    const FlowResult written = session.write.writeConfig();
    m_status.finish();
    // Replace the false values that recordChanges() entered. "verified" needs both a write that
    // ended as done and no --no-verify.
    m_json.insert(QStringLiteral("sent"), session.write.wasSent());
    m_json.insert(QStringLiteral("verified"), m_options.verify && written.isDone());
    return finish(written);
}

void CliCommands::recordChanges(const QList<ConfigurationChange> &changes, const QString &command)
{
    QJsonArray list;
    for (const ConfigurationChange &change : changes) {
        // Any kind other than Identifier and Bytes is reported as "option", so a new kind would
        // need a case of its own here.
        const char *kind = change.kind == ConfigurationChange::Kind::Identifier ? "identifier"
                           : change.kind == ConfigurationChange::Kind::Bytes    ? "bytes"
                                                                                : "option";
        // An empty "from" becomes null, while "to" stays a string even when empty.
        list.append(QJsonObject{
            {QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("name"), change.name},
            {QStringLiteral("hidden"), change.hidden},
            {QStringLiteral("from"),
             change.from.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(change.from)},
            {QStringLiteral("to"), change.to},
        });
    }
    m_json.insert(QStringLiteral("changes"), list);
    m_json.insert(QStringLiteral("commandLine"), JsonReport::textOrNull(command));
    m_json.insert(QStringLiteral("dryRun"), m_options.dryRun);
    // Both start as false, which is already the final answer for a dry run.
    m_json.insert(QStringLiteral("sent"), false);
    m_json.insert(QStringLiteral("verified"), false);
}

// ---------------------------------------------------------------- firmware

ExitStatus CliCommands::flash()
{
    // What the JSON document says of the transfer, filled in as it goes.
    const QFileInfo file(m_options.file);
    // The fields are entered with starting values before the port is looked up, so that the
    // document has them on each early return as well.
    m_json.insert(QStringLiteral("file"), m_options.file);
    m_json.insert(QStringLiteral("fileBytes"),
                  file.isFile() ? QJsonValue(double(file.size())) : QJsonValue(QJsonValue::Null));
    // Only what the update would send: a file, not empty, not too large.
    m_json.insert(QStringLiteral("blocks"),
                  file.isFile() && file.size() > 0 && file.size() <= Xmodem::MaxLength
                      ? QJsonValue(double(Xmodem::blockCount(file.size())))
                      : QJsonValue(QJsonValue::Null));
    m_json.insert(QStringLiteral("blocksAcknowledged"), 0);
    m_json.insert(QStringLiteral("bytesProgrammed"), 0);
    m_json.insert(QStringLiteral("attempts"), 0);
    m_json.insert(QStringLiteral("retries"), 0);
    m_json.insert(QStringLiteral("retryLimit"), m_options.retries);
    m_json.insert(QStringLiteral("report"), QJsonValue::Null);
    m_json.insert(QStringLiteral("record"), QJsonValue::Null);

    ExitStatus status = ExitStatus::Success;
    const std::optional<QString> name = resolvePort(status);
    if (!name)
        return status;
    if (refuseRunningModule(*name))
        return ExitStatus::NoPort;

    // The port is already settled by resolvePort(), so the update is given a chooser built from
    // that one name.
    FixedPortChooser chooser(*name);
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    update.setFirmwarePath(m_options.file);
    update.setRecording(m_options.record);
    update.setRetryLimit(m_options.retries);
    // Without --settings the update keeps the path it has by itself.
    if (!m_options.settingsFile.isEmpty())
        update.setSettingsFilePath(m_options.settingsFile);
    int acknowledgedBlocks = 0;
    // Connected before run(), since progress is reported while it works. The lambda has no context
    // object and so is called directly by the signal; it keeps the count of the last signal only.
    QObject::connect(&update, &FirmwareUpdate::progress,
                     [this, &acknowledgedBlocks](int acknowledged, int total) {
                         acknowledgedBlocks = acknowledged;
                         m_status.setProgress(acknowledged, total);
                     });
    const FlowResult result = update.run();
    m_status.setProgress(0, 0);
    m_status.finish();
    m_json.insert(QStringLiteral("blocksAcknowledged"), acknowledgedBlocks);
    m_json.insert(QStringLiteral("bytesProgrammed"), double(update.bytesProgrammed()));
    m_json.insert(QStringLiteral("attempts"), update.attempts());
    // The first attempt is no retry: 3 attempts give 2 retries, and 0 attempts give 0 instead of
    // -1.
    m_json.insert(QStringLiteral("retries"), qMax(update.attempts() - 1, 0));
    // If no attempt was made there is nothing to report, and the null entered above stays.
    if (update.attempts() > 0)
        m_json.insert(QStringLiteral("report"), update.report());
    if (!result.isDone())
        return finish(result);
    // The update is done, so its result goes into the document before Ctrl-C is asked about; an
    // interrupt at this point changes the exit status but not the result.
    m_json.setResult(result);
    if (const std::optional<ExitStatus> stop = interrupted())
        return *stop;

    const std::optional<FlowResult> recorded = update.recordResult();
    // Without --record, or with no recording result, the finished update alone makes the command a
    // success.
    if (!m_options.record || !recorded)
        return ExitStatus::Success;
    // Entered for failed recordings too; the number is then null, and "message" and "detail" say
    // why.
    m_json.insert(QStringLiteral("record"),
                  QJsonObject{
                      {QStringLiteral("outcome"), OutcomeName(recorded->outcome)},
                      {QStringLiteral("number"), recorded->isDone()
                                                     ? QJsonValue(double(update.recordNumber()))
                                                     : QJsonValue(QJsonValue::Null)},
                      {QStringLiteral("settingsFile"), update.settingsFilePath()},
                      {QStringLiteral("message"), recorded->message},
                      {QStringLiteral("detail"), recorded->detail},
                  });
    switch (recorded->outcome) {
    case Outcome::Done:
        tell(QStringLiteral("Module recorded as number %1 in %2")
                 .arg(update.recordNumber())
                 .arg(update.settingsFilePath()));
        return ExitStatus::Success;
    case Outcome::NoAnswer:
    case Outcome::NotRecorded:
        // Prints the detail inside its own sentence and takes ExitStatusFor() directly; statusOf()
        // would print the detail of a NoAnswer a second time.
        m_console.writeLines(
            QStringLiteral("The module was programmed but not recorded: %1").arg(recorded->detail));
        return ExitStatusFor(recorded->outcome);
    default:
        // The document keeps the update's result; the recording's is in "record".
        return statusOf(*recorded);
    }
}

} // namespace modcfg
