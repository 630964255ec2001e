// modcfg-cli: the configurator's flows on the command line (see the README).

#include "clicommands.h"
#include "clioptions.h"
#include "console.h"
#include "exitstatus.h"
#include "jsonreport.h"
#include "standardstreams.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cstdio>
#include <memory>

// Parses the arguments, answers usage errors, help and version by itself, and hands everything
// else to CliCommands, whose outcome becomes the exit status.
int main(int argc, char **argv)
{
    // Comes before anything else can open a file: on Unix a new file takes the lowest free
    // descriptor, so with standard output closed it could receive what is printed. The result is
    // needed again before the commands run.
    const modcfg::ClosedStandardStreams closed = modcfg::ProtectStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modcfg-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCFG_VERSION));

    modcfg::Console console;
    QString error;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const std::optional<modcfg::CliOptions> options = modcfg::CliOptions::parse(arguments, error);
    if (!options) {
        console.writeLines(QStringLiteral("modcfg-cli: %1\n\"modcfg-cli --help\" shows the "
                                          "commands")
                               .arg(error));
        // A script that asked for a document gets one, also for this.
        if (modcfg::CliOptions::asksForJson(arguments)) {
            const QString command = modcfg::CliOptions::commandWord(arguments);
            modcfg::JsonReport report(command);
            // With no command word among the arguments, the field becomes null instead of an empty
            // string.
            if (command.isEmpty())
                report.insert(QStringLiteral("command"), QJsonValue::Null);
            report.setResult({modcfg::Outcome::UsageError, error, QString()});
            std::fputs(report.text(modcfg::ExitStatus::Usage).toUtf8().constData(), stdout);
        }
        return int(modcfg::ExitStatus::Usage);
    }
    // Help wins when both options are given.
    if (options->help || options->version) {
        const QString text =
            options->help
                ? (options->helpCommand.isEmpty()
                       ? modcfg::CliOptions::helpText()
                       : modcfg::CliOptions::helpText(options->helpCommand))
                : QStringLiteral("modcfg-cli %1\n").arg(QCoreApplication::applicationVersion());
        std::fputs(modcfg::StreamBytes(text).constData(), stdout);
        return int(modcfg::ExitStatus::Success);
    }
    // --trace: every exchange on standard error as it happens, between the
    // messages (the status line is wiped first).
    std::unique_ptr<modcfg::TraceLog> trace;
    // The pointer is declared outside this block so that tracing lasts through the run. Its
    // callback refers to console, which was declared earlier and is therefore destroyed later.
    if (options->trace) {
        trace = std::make_unique<modcfg::TraceLog>(
            false, [&console](const QString &line) { console.writeLines(line); });
        modcfg::TraceLog::enableCategories();
    }
    modcfg::CliCommands commands(*options, console);
    // Has to be set before run(), which is called in the return statement.
    if (closed.output)
        commands.setStandardOutputClosed();
    return int(modcfg::ExitStatusFor(commands.run().outcome));
}
