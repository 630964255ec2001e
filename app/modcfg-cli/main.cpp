// modcfg-cli: the configurator's flows on the command line (see the README).

#include "clicommands.h"
#include "clioptions.h"
#include "console.h"
#include "exitstatus.h"
#include "standardstreams.h"
#include "tracelog.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    modcfg::ProtectStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modcfg-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCFG_VERSION));

    modcfg::Console console;
    QString error;
    const std::optional<modcfg::CliOptions> options =
        modcfg::CliOptions::parse(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        console.writeLines(QStringLiteral("modcfg-cli: %1\n\"modcfg-cli --help\" shows the "
                                          "commands")
                               .arg(error));
        return int(modcfg::ExitStatus::Usage);
    }
    if (options->help || options->version) {
        const QString text =
            options->help
                ? modcfg::CliOptions::helpText()
                : QStringLiteral("modcfg-cli %1\n").arg(QCoreApplication::applicationVersion());
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return int(modcfg::ExitStatus::Success);
    }
    // --trace: every exchange on standard error as it happens, between the
    // messages (the status line is wiped first).
    std::unique_ptr<modcfg::TraceLog> trace;
    if (options->trace) {
        trace = std::make_unique<modcfg::TraceLog>(
            false, [&console](const QString &line) { console.writeLines(line); });
        modcfg::TraceLog::enableCategories();
    }
    modcfg::CliCommands commands(*options, console);
    return int(modcfg::ExitStatusFor(commands.run().outcome));
}
