#include "commandcontext.h"

#include "combinedportenumerator.h"
#include "console.h"
#include "exitstatus.h"
#include "portresolver.h"
#include "readsession.h"
#include "recordingportenumerator.h"
#include "standardstreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modcfg {

int IndexOf(const QList<PortListEntry> &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).text == name)
            return i;
    return -1;
}

CommandContext::CommandContext(const CliOptions &options, Console &console)
    : options(options)
    , console(console)
    , messages(console)
    , status(console)
    , table(std::make_unique<PortNumberStore>(PortNumberStore::defaultPath()))
    , m_enumerator(
          std::make_unique<RecordingPortEnumerator>(CombinedPortEnumerator::makeDefault(table)))
    , enumerator(*m_enumerator)
    , ports(*m_enumerator, messages)
    , port(table)
    , json(options.command)
{
    if (options.quiet)
        messages.holdBack();
    status.setLevel(options.quiet     ? CliStatusLine::Level::Quiet
                    : options.verbose ? CliStatusLine::Level::Verbose
                                      : CliStatusLine::Level::Normal);
    // The port as the station's script gave it: known before any scan, the
    // same for every line of the command.
    if (options.prefix && !options.port.isEmpty())
        console.setLinePrefix(options.port + QStringLiteral(": "));
    interrupt.setCallback([this] { guard.requestStop(); });
    // A command that ends in the grace after a signal cannot say how far it
    // came: that a configuration went out is noted beforehand (the grace
    // ends a command that still waits for the module's answer).
    status.setCommandListener([](const QString &command) {
        InterruptWatcher::setGraceNote(
            command.startsWith(QLatin1String("SETAPPCFG "))
                ? "The configuration was sent: the module may hold the new configuration. "
                  "Read the module again."
                : nullptr);
    });
}

CommandContext::~CommandContext() = default;

std::optional<QString> CommandContext::resolvePort(FlowResult &result)
{
    result = ports.UpdatePortList();
    if (!result.isDone()) {
        json.setResult(result);
        return std::nullopt;
    }
    QString name;
    result = PortResolver(table, ports, enumerator, messages).resolve(options.port, name);
    if (!result.isDone())
        return std::nullopt;
    json.setPort(name);
    return name;
}

std::optional<QString> CommandContext::resolveBootLoaderPort(FlowResult &result)
{
    const std::optional<QString> name = resolvePort(result);
    if (!name || IndexOf(ports.cmbUSBDevList(), *name) < 0)
        return name;
    const QString text = QStringLiteral("Cant find device in boot mode");
    messages.show(text);
    say(QStringLiteral("%1 runs its application; \"modcfg-cli boot %1 --wait "
                       "10\" restarts it into its boot loader")
            .arg(*name));
    result = FlowResult{Outcome::NoPort, text, QString()};
    return std::nullopt;
}

void CommandContext::say(const QString &text)
{
    messages.show(text);
}

FlowResult CommandContext::fail(Outcome outcome, const QString &text)
{
    say(text);
    return FlowResult{outcome, text, QString()};
}

void CommandContext::tell(const QString &text)
{
    if (!options.quiet)
        say(text);
}

FlowResult CommandContext::finish(const FlowResult &result)
{
    json.setResult(result);
    return settle(result);
}

FlowResult CommandContext::settle(const FlowResult &result)
{
    if (const std::optional<FlowResult> stop = interrupted())
        return *stop;
    // Why, where no message box said it: the port's reason, or the commands
    // left unanswered (the status line that said "No answer" is shown with
    // -v only).
    if ((result.outcome == Outcome::PortError || result.outcome == Outcome::DeviceGone ||
         result.outcome == Outcome::NoAnswer) &&
        !result.detail.isEmpty() && !result.message.endsWith(result.detail))
        say(result.detail);
    return result;
}

std::optional<FlowResult> CommandContext::interrupted()
{
    if (!interrupt.isInterrupted())
        return std::nullopt;
    status.finish();
    const QString text = QStringLiteral("Interrupted");
    say(text);
    return FlowResult{Outcome::Interrupted, text, QString()};
}

FlowResult CommandContext::readModule(ReadSession &session)
{
    const FlowResult result = session.readout.readInfo();
    status.finish();
    return result;
}

void CommandContext::print(const QString &text)
{
    // Every byte, NUL included; a failed write is remembered for the exit
    // status.
    const QByteArray bytes = StreamBytes(text);
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    if ((std::fflush(stdout) != 0 || !written) && m_outputError.isEmpty())
        m_outputError = m_outputClosed ? QStringLiteral("standard output is closed")
                                       : QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace modcfg
