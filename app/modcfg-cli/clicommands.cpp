#include "clicommands.h"

#include "commands.h"
#include "console.h"
#include "exitstatus.h"

namespace modcfg {

namespace {

struct Command
{
    const char *name;
    FlowResult (*run)(CommandContext &context);
};

constexpr Command Commands[] = {
    {"list", ListCommand},       {"boot", BootCommand},   {"run", RunCommand},
    {"read", ReadCommand},       {"write", WriteCommand}, {"flash", FlashCommand},
    {"records", RecordsCommand},
};

} // namespace

CliCommands::CliCommands(const CliOptions &options, Console &console)
    : m_context(options, console)
{
}

FlowResult CliCommands::run()
{
    const CliOptions &options = m_context.options;
    FlowResult result{Outcome::UsageError, QString(), QString()};
    for (const Command &command : Commands)
        if (options.command == QLatin1String(command.name))
            result = command.run(m_context);
    m_context.status.finish();
    if (options.json)
        m_context.print(m_context.json.text(ExitStatusFor(result.outcome)));
    // Results that did not reach their reader (a full disk, a closed pipe)
    // fail the command, unless it was interrupted.
    if (!m_context.outputError().isEmpty() &&
        ExitStatusFor(result.outcome) != ExitStatus::Interrupted) {
        const QString text =
            QStringLiteral("The results could not be written: %1").arg(m_context.outputError());
        m_context.say(text);
        result = FlowResult{Outcome::OutputFailed, text, QString()};
    }
    // --quiet: the messages only when the command failed.
    if (ExitStatusFor(result.outcome) == ExitStatus::Success)
        m_context.messages.drop();
    else
        m_context.messages.release();
    return result;
}

} // namespace modcfg
