// modcfg-cli's command line. Input: the arguments after the program name,
// separated by NUL bytes (as in /proc/PID/cmdline), each taken as UTF-8.
//
// A command line either gives options that form a valid command or an error
// text; valid options obey the program's table of which command each option
// belongs to and, written out again in one canonical form, parse to the
// same options.

#include "fuzzcheck.h"

#include "clioptions.h"

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

// Turns the fuzzer's bytes into an argument list and parses it twice, expecting the same outcome
// both times. A refused line needs only an error text, and a help or version request ends early.
// Other results are held against the command and option tables and the rules on which options may
// go together. The options are then written out by canonical(), parsed a third time and compared
// with the first result by sameOptions(), so a field missing from either function weakens or
// breaks that round trip.
bool sameOptions(const CliOptions &a, const CliOptions &b)
{
    // The comparison of since is by instant, so a time given with an offset equals the same time
    // written in UTC.
    return a.command == b.command && a.port == b.port && a.file == b.file && a.json == b.json &&
           a.hex == b.hex && a.hasHex == b.hasHex && a.sets == b.sets && a.predef == b.predef &&
           a.hasPredef == b.hasPredef && a.saveFile == b.saveFile && a.fromFile == b.fromFile &&
           a.dryRun == b.dryRun && a.verify == b.verify && a.force == b.force &&
           a.record == b.record && a.retries == b.retries && a.settingsFile == b.settingsFile &&
           a.recordDb == b.recordDb && a.since == b.since && a.csv == b.csv &&
           a.waitSeconds == b.waitSeconds && a.quiet == b.quiet && a.verbose == b.verbose &&
           a.trace == b.trace && a.prefix == b.prefix && a.help == b.help &&
           a.helpCommand == b.helpCommand && a.version == b.version;
}

// Options first, each as --name=value so that a value may begin with '-',
// then "--" and the command with its positionals.
QStringList canonical(const CliOptions &options)
{
    QStringList arguments;
    if (options.json)
        arguments << QStringLiteral("--json");
    // The flag decides, not the text: an empty value that was given is still written as "--hex=",
    // or hasHex would differ after the round trip.
    if (options.hasHex)
        arguments << QStringLiteral("--hex=") + options.hex;
    if (options.hasPredef)
        arguments << QStringLiteral("--predef=") + options.predef;
    for (const QString &set : options.sets)
        arguments << QStringLiteral("--set=") + set;
    if (!options.saveFile.isEmpty())
        arguments << QStringLiteral("--save=") + options.saveFile;
    if (!options.fromFile.isEmpty())
        arguments << QStringLiteral("--from=") + options.fromFile;
    if (options.dryRun)
        arguments << QStringLiteral("--dry-run");
    // The one switch that is written when its field is false.
    if (!options.verify)
        arguments << QStringLiteral("--no-verify");
    if (options.force)
        arguments << QStringLiteral("--force");
    if (options.record)
        arguments << QStringLiteral("--record");
    // A count of 0 is left out, so parsing without the option has to give 0 again.
    if (options.command == QLatin1String("flash") && options.retries != 0)
        arguments << QStringLiteral("--retries=%1").arg(options.retries);
    if (!options.settingsFile.isEmpty())
        arguments << QStringLiteral("--settings=") + options.settingsFile;
    if (!options.recordDb.isEmpty())
        arguments << QStringLiteral("--record-db=") + options.recordDb;
    // Milliseconds are kept so that no part of the instant is lost; 12:00 at +02:00 is written as
    // 10:00:00.000Z.
    if (options.since.isValid())
        arguments << QStringLiteral("--since=") + options.since.toUTC().toString(Qt::ISODateWithMs);
    if (options.csv)
        arguments << QStringLiteral("--csv");
    // -1 stands for no wait given, while 0 is a value of its own and is written as --wait=0.
    if (options.waitSeconds >= 0)
        arguments << QStringLiteral("--wait=%1").arg(options.waitSeconds);
    if (options.quiet)
        arguments << QStringLiteral("--quiet");
    if (options.verbose)
        arguments << QStringLiteral("--verbose");
    if (options.trace)
        arguments << QStringLiteral("--trace");
    if (options.prefix)
        arguments << QStringLiteral("--prefix");
    // After "--" a port or file name that begins with '-' is still read as a positional.
    arguments << QStringLiteral("--") << options.command;
    // The table's count decides what follows the command: 1 gives the port, 2 the port and then
    // the file.
    const CliCommandEntry *command = FindCliCommand(options.command);
    if (command && command->positionals >= 1)
        arguments << options.port;
    if (command && command->positionals >= 2)
        arguments << options.file;
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments;
    // Splitting an empty array gives one empty argument, so without this test no input could stand
    // for an empty command line.
    if (size > 0) {
        for (const QByteArray &argument : bytes(data, size).split('\0'))
            arguments << QString::fromUtf8(argument);
    }

    QString error;
    const std::optional<CliOptions> options = CliOptions::parse(arguments, error);
    QString again;
    // The same list once more: a difference would mean that a parse depends on something other
    // than its arguments.
    const std::optional<CliOptions> second = CliOptions::parse(arguments, again);
    FUZZ_CHECK(options.has_value() == second.has_value() && error == again);
    if (!options) {
        FUZZ_CHECK(!error.isEmpty(), arguments.join(u' '));
        return 0;
    }
    FUZZ_CHECK(sameOptions(*options, *second));
    // canonical() writes neither of these two, so such a result could not pass the round trip
    // below.
    if (options->help || options->version)
        return 0;

    const QString &command = options->command;
    // The commands and the options' commands as the program's one table has them.
    FUZZ_CHECK(FindCliCommand(command) != nullptr, command);
    // False for a name the table lacks as well, so an option that was set but has no entry breaks
    // the check.
    const auto belongs = [&command](const char *option) {
        const CliOptionEntry *entry = FindCliOption(QString::fromLatin1(option));
        return entry && entry->belongsTo(command);
    };
    FUZZ_CHECK(options->port.isEmpty() || command != QLatin1String("list"));
    FUZZ_CHECK(!options->prefix || belongs("prefix"));
    FUZZ_CHECK(!(options->quiet && options->verbose));
    FUZZ_CHECK(!options->hasHex || belongs("hex"));
    FUZZ_CHECK(!options->hasPredef || belongs("predef"));
    FUZZ_CHECK(options->sets.isEmpty() || belongs("set"));
    FUZZ_CHECK(options->saveFile.isEmpty() || belongs("save"));
    FUZZ_CHECK(options->fromFile.isEmpty() || belongs("from"));
    FUZZ_CHECK(!options->dryRun || belongs("dry-run"));
    FUZZ_CHECK(options->verify || belongs("no-verify"));
    FUZZ_CHECK(!options->force || belongs("force"));
    FUZZ_CHECK(!(options->hasHex && options->hasPredef));
    // With the check above, at most one source of a whole configuration remains; --set may
    // accompany any of them.
    FUZZ_CHECK(options->fromFile.isEmpty() || (!options->hasHex && !options->hasPredef));
    // A write changes something: a whole configuration (--hex, --predef,
    // --from) or options (--set), or both.
    FUZZ_CHECK(command != QLatin1String("write") || options->hasHex || options->hasPredef ||
               !options->fromFile.isEmpty() || !options->sets.isEmpty());
    // The name before '=' must not be empty: "QTY=5" gives 3 and passes, "=5" gives 0 and a text
    // without '=' gives -1.
    for (const QString &set : options->sets)
        FUZZ_CHECK(set.indexOf(u'=') > 0, set);
    FUZZ_CHECK(options->retries >= 0 && options->waitSeconds >= -1);
    FUZZ_CHECK(options->waitSeconds < 0 || belongs("wait"));
    FUZZ_CHECK(!options->record || belongs("record"));
    FUZZ_CHECK(options->retries == 0 || belongs("retries"));
    FUZZ_CHECK(options->settingsFile.isEmpty() || belongs("settings"));
    FUZZ_CHECK(options->recordDb.isEmpty() || belongs("record-db"));
    FUZZ_CHECK(!options->since.isValid() || belongs("since"));
    FUZZ_CHECK(!options->csv || belongs("csv"));
    FUZZ_CHECK(!(options->csv && options->json));

    const QStringList written = canonical(*options);
    QString rewrittenError;
    const std::optional<CliOptions> rewritten = CliOptions::parse(written, rewrittenError);
    // A form that canonical() writes must never be refused; the detail shows the rewritten line
    // and the parser's reason.
    FUZZ_CHECK(rewritten.has_value(), written.join(u' ') + QStringLiteral(": ") + rewrittenError);
    FUZZ_CHECK(sameOptions(*options, *rewritten), written.join(u' '));
    return 0;
}
