/*
 * Turns the argument list into CliOptions or an error text, and builds the help texts, both from
 * two static tables. parse() refuses unknown options first, lets Qt's parser split the rest,
 * answers help and version early, then checks the command, its arguments and its options, stopping
 * at the first error. commandWord() and asksForJson() read the raw arguments without Qt's parser,
 * so they can answer after parse() has failed. A new table entry reaches the parser and the help
 * by itself, but parse() must still copy its value into a field.
 */
#include "clioptions.h"

#include "databaseurl.h"
#include "exitstatus.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <vector>

namespace modcfg {

namespace {

// Not the same as nullptr in an option's commands: Usage() skips nullptr entries but names --json
// in each command's usage line, while helpText() compares with this text to leave out the list of
// commands.
constexpr const char *AllCommands = "list boot run read write flash records";

// parse() compares positionals with the number of arguments given, whereas arguments is just text
// for usage and errors. The two must agree: 2 goes with "PORT FILE".
constexpr CliCommandEntry Commands[] = {
    {"list", 0, "",
     "the modules found: one line a port (name, mode app or boot, description, device path, USB "
     "serial, stable device path), tab-separated"},
    {"boot", 1, "PORT",
     "\"Enter Boot\": restart a running module into its boot loader; --wait prints its boot "
     "port"},
    {"run", 1, "PORT",
     "\"Leave Boot\": start the module's application; --wait prints its application port"},
    {"read", 1, "PORT", "identity, configuration and option tree of a module in boot mode"},
    {"write", 1, "PORT",
     "read, change the configuration as the option tree would, list the changes, write it, read "
     "it back and report the verdict"},
    {"flash", 2, "PORT FILE", "send firmware FILE to a module in boot mode"},
    {"records", 0, "",
     "the production records of the record database, or of the settings file when no database "
     "is set: one line a record, tab-separated (--csv: CSV with a header line)"},
};

// In the order --help lists them; the usage line of a command names its own
// options in this order too.
constexpr CliOptionEntry Options[] = {
    {"json", '\0', nullptr, AllCommands,
     "one JSON document on standard output, however the command ends (a usage error too): "
     "\"man modcfg-cli\", JSON"},
    {"hex", '\0', "HEX", "write", "the whole configuration as hex text"},
    {"predef", '\0', "NAME", "write", "a predefined configuration of the module"},
    {"from", '\0', "FILE", "write",
     "the configuration of a file saved by read --save or the window; it must fit the module's "
     "definitions"},
    {"set", '\0', "NAME=VALUE", "write",
     "one option (repeatable). List options take an item name or value; bit fields NAME=ITEM "
     "checks and NAME=-ITEM unchecks an item; other INT options take hex digits (dec:VALUE for "
     "decimal), STR options characters (hex:VALUE for hex), BIN options hex digits"},
    {"dry-run", '\0', nullptr, "write", "print the changes and the SETAPPCFG line; send nothing"},
    {"no-verify", '\0', nullptr, "write", "do not read the configuration back"},
    {"force", '\0', nullptr, "write",
     "also when the module's serial number is not that of the module read"},
    {"save", '\0', "FILE", "read", "also save the configuration in FILE (JSON)"},
    {"record", '\0', nullptr, "flash",
     "recording mode (identify, CLROTP, add the module to the record list of the settings file)"},
    {"retries", '\0', "N", "flash", "retry a failed transfer up to N times (default 0)"},
    {"settings", '\0', "FILE", "flash records",
     "the settings file (default: sniffer.ini beside the program, or in the user's "
     "configuration folder)"},
    {"record-db", '\0', "URL", "flash records",
     "the line's record database, postgresql://user@host:port/dbname, beside the settings file "
     "(default: $MODCFG_RECORD_DB, else URL of section RECORDDB of the settings file); the "
     "password comes from PGPASSWORD or ~/.pgpass, never from the URL"
#ifdef Q_OS_WIN
     "; not in the Windows programs, which have no PostgreSQL client"
#endif
    },
    {"since", '\0', "DATE", "records",
     "only the records made at DATE (2026-03-01, or 2026-03-01T06:00:00Z; UTC) or later; the "
     "record database only"},
    {"csv", '\0', nullptr, "records", "CSV (RFC 4180) with a header line instead of lines"},
    {"wait", '\0', "SECONDS", "boot run",
     "wait until the module shows up in the other list and print its new port"},
    {"quiet", 'q', nullptr, nullptr,
     "errors only: nothing else on a success (default: messages, the transfer's progress and "
     "the result line)"},
    {"verbose", 'v', nullptr, nullptr, "the status lines of the flows as well"},
    {"trace", '\0', nullptr, nullptr,
     "every port event, command, answer and transfer step on standard error "
     "(QT_LOGGING_RULES=\"modcfg.*.debug=true\" does the same)"},
    {"prefix", '\0', nullptr, "boot run read write flash",
     "every line on standard error begins with \"PORT: \", so that several stations can share "
     "one log"},
    {"help", 'h', nullptr, nullptr, "this text; COMMAND --help or help COMMAND: the command's own"},
    {"version", 'V', nullptr, nullptr, "the program's version"},
};

// The usage of a command: its word, its arguments and its own options
// ("write PORT [--hex HEX | --predef NAME | --from FILE] [--set NAME=VALUE ...] ...").
QString Usage(const CliCommandEntry &command)
{
    // Options that belong to all commands by nullptr (--quiet, --help) are left out to keep the
    // line short, and so is --prefix; the option lists of the help still show them.
    QString usage = QString::fromLatin1(command.name);
    if (*command.arguments)
        usage += QLatin1Char(' ') + QString::fromLatin1(command.arguments);
    const QString name = QString::fromLatin1(command.name);
    QStringList group; // --hex, --predef and --from exclude each other
    for (const CliOptionEntry &option : Options) {
        if (!option.commands || !option.belongsTo(name) ||
            option.name == std::string_view("prefix"))
            continue;
        QString text = QStringLiteral("--") + QString::fromLatin1(option.name);
        if (option.value)
            text += QLatin1Char(' ') + QString::fromLatin1(option.value);
        const std::string_view n(option.name);
        if (n == "hex" || n == "predef" || n == "from") {
            group << text;
            // The group is written when "from" comes up, so "from" must stay behind "hex" and
            // "predef" in Options; an entry of the group placed after it would be missing from the
            // usage line.
            if (n == "from")
                usage +=
                    QStringLiteral(" [") + group.join(QStringLiteral(" | ")) + QLatin1Char(']');
            continue;
        }
        if (n == "set")
            text += QStringLiteral(" ...");
        usage += QStringLiteral(" [") + text + QLatin1Char(']');
    }
    return usage;
}

// text wrapped at 78 columns: the first line after lead (padded to indent
// columns, or alone on its line when longer), the others indented.
QString Wrapped(const QString &lead, const QString &text, int indent)
{
    constexpr int Width = 78;
    const QString margin(indent, QLatin1Char(' '));
    QString out;
    QString line = lead;
    // The lead needs at least one blank after it. With indent 21, a lead of 20 characters is
    // padded to 21 and shares its line with the text; one of 21 stands alone.
    if (line.size() + 1 > indent) {
        out += line + QLatin1Char('\n');
        line = margin;
    } else {
        line = line.leftJustified(indent);
    }
    // The first word follows the padding or margin directly, without a further blank, and is not
    // wrapped even when it is too long for the line.
    bool first = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word: a line of 70 takes a word of 7 (78 columns), but one
        // of 8 goes to the next line. A word wider than the room is not split.
        if (!first && line.size() + 1 + word.size() > Width) {
            out += line + QLatin1Char('\n');
            line = margin + word;
        } else {
            line += (first ? QString() : QStringLiteral(" ")) + word;
        }
        first = false;
    }
    return out + line + QLatin1Char('\n');
}

// The usage line wrapped at 78 columns, continued under its arguments.
QString WrappedUsage(const QString &lead, const QString &usage)
{
    constexpr int Width = 78;
    QString out;
    QString line = lead;
    // Splitting at " [" keeps an option together with its value, and the group "[--hex HEX |
    // --predef NAME | --from FILE]" in one piece. The split swallows the bracket, so the loop puts
    // it back.
    const QStringList parts = usage.split(QStringLiteral(" ["));
    line += parts.first();
    // One column past the command and its arguments: "  write PORT" has 12 characters, so
    // continued lines start after 13 blanks, right under the first bracket.
    const QString margin(line.size() + 1, QLatin1Char(' '));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = QLatin1Char('[') + parts.at(i);
        if (line.size() + 1 + part.size() > Width) {
            out += line + QLatin1Char('\n');
            line = margin + part;
        } else {
            line += QLatin1Char(' ') + part;
        }
    }
    return out + line + QLatin1Char('\n');
}

// Edits that turn a into b, a swap of two neighbours counting as one.
int Distance(const QString &a, const QString &b)
{
    // d[i][j] is the number of edits that turn the first i characters of a into the first j of b.
    // The extra row and column stand for the empty prefix, so empty words need no special case.
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    // Reaching an empty prefix takes i deletions, and starting from one takes j insertions.
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            // Letters that differ only in case cost nothing here, so "JSON" is at distance 0 from
            // "json" and gets it suggested, although the lookup itself is case-sensitive.
            const int cost = a.at(i - 1).toLower() == b.at(j - 1).toLower() ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            // The swap: for "lsit" and "list" at i = j = 3 the letters cross, so the cost is
            // d[1][1] + 1 = 1, where two replacements would make it 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    return d[size_t(n)][size_t(m)];
}

// ": did you mean --json?" for the option or command nearest to word, or
// nothing when none is near.
QString Suggestion(const QString &word)
{
    QString best;
    int bestDistance = 0;
    const auto consider = [&](const QString &candidate) {
        // word comes without dashes, so the two of an option candidate are cut off before
        // comparing; best keeps them for the message.
        const int distance =
            Distance(word, candidate.startsWith(QLatin1Char('-')) ? candidate.mid(2) : candidate);
        // On a tie the earlier candidate stays, so options win over commands, and these over
        // "help".
        if (best.isEmpty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    };
    // Options and commands are candidates for either kind of word: "--list" is answered with "did
    // you mean list?" and the command "json" with "did you mean --json?".
    for (const CliOptionEntry &option : Options)
        consider(QStringLiteral("--") + QString::fromLatin1(option.name));
    for (const CliCommandEntry &command : Commands)
        consider(QString::fromLatin1(command.name));
    consider(QStringLiteral("help"));
    // Short words allow one edit, longer ones two: 5 letters give max(1, 5/3) = 1, 6 give 2, and 9
    // would give 3 but for the limit of 2.
    if (best.isEmpty() || bestDistance > std::max<qsizetype>(1, word.size() / 3) ||
        bestDistance > 2)
        return QString();
    return QStringLiteral(": did you mean %1?").arg(best);
}

// The name of an option argument ("--json=x" gives "json"), or empty when
// argument is no option.
QString OptionName(const QString &argument)
{
    // A lone "-" is too short to be an option and counts as a plain argument. "--" yields an empty
    // name too, so the callers that end the options there test for it first.
    if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
        return QString();
    // One dash is accepted before a long name as well ("-json" gives "json"), in step with the
    // single-dash mode that parse() sets on Qt's parser.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    return equals < 0 ? name : name.left(equals);
}

// The first option of arguments that is in no table, as given, or empty.
QString UnknownOption(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        const QString name = OptionName(argument);
        if (name.isEmpty())
            continue;
        const CliOptionEntry *option = FindCliOption(name);
        if (!option)
            return argument;
        // The argument after a value option is its value even when it begins with a dash: in
        // "--save -x" the "-x" is a file name, not an unknown option. With "--save=x" the value is
        // already inside, and nothing is skipped.
        if (option->value && !argument.contains(QLatin1Char('=')))
            ++i; // its value
    }
    return QString();
}

// Reads a decimal number of 0 or more. Empty text, other characters and a number too large for int
// fail. number is overwritten on failure too, which does no harm in parse() because it then
// returns no options.
bool ReadWholeNumber(const QString &text, int &number)
{
    bool ok = false;
    number = text.toInt(&ok);
    return ok && number >= 0;
}

} // namespace

bool CliOptionEntry::belongsTo(const QString &command) const
{
    // Compares whole words, so an option of "records" does not match a command "record" as a plain
    // text search would.
    return !commands || QString::fromLatin1(commands).split(QLatin1Char(' ')).contains(command);
}

QString CliOptionEntry::synopsis() const
{
    QString text = QStringLiteral("--") + QString::fromLatin1(name);
    if (shortName)
        text = QStringLiteral("-%1, ").arg(QLatin1Char(shortName)) + text;
    if (value)
        text += QLatin1Char(' ') + QString::fromLatin1(value);
    return text;
}

// A view of the static table, valid as long as the program runs; nothing is copied.
std::span<const CliCommandEntry> CliCommandTable()
{
    return Commands;
}

std::span<const CliOptionEntry> CliOptionTable()
{
    return Options;
}

// Exact and case-sensitive: "v" finds verbose and "V" finds version. The test of shortName keeps
// entries without a letter ('\0') from taking part in the one-letter comparison.
const CliOptionEntry *FindCliOption(const QString &name)
{
    for (const CliOptionEntry &option : Options)
        if (name == QLatin1String(option.name) ||
            (option.shortName && name.size() == 1 && name.at(0) == QLatin1Char(option.shortName)))
            return &option;
    return nullptr;
}

const CliCommandEntry *FindCliCommand(const QString &name)
{
    for (const CliCommandEntry &command : Commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Builds the general help from the tables, so the order of the entries there is the order of the
// text.
QString CliOptions::helpText()
{
    QString text = QStringLiteral("Usage: modcfg-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
                                  "       modcfg-cli help [COMMAND]\n\nCommands:\n");
    for (const CliCommandEntry &command : Commands) {
        // The wrapped usage serves as the lead of the summary; chopped(1) removes its newline
        // because Wrapped() adds one. "  list [--json]" has 15 characters and shares its line with
        // the summary, while "  boot PORT [--json] [--wait SECONDS]" has 37 and stands above it.
        const QString usage = WrappedUsage(QStringLiteral("  "), Usage(command));
        text += Wrapped(usage.chopped(1), QString::fromLatin1(command.summary), 30);
    }
    text += QStringLiteral(
        "\n"
        "PORT is a port name from \"list\" (COM202), a device path (/dev/ttyACM0), or\n"
        "serial:<USB serial> for the one module with that USB serial.\n"
        "\n"
        "Options:\n");
    for (const CliOptionEntry &option : Options) {
        QString help = QString::fromLatin1(option.help);
        // The nullptr test must come first, since a string_view cannot be made from nullptr. "boot
        // run" becomes "boot, run: " before the help text.
        if (option.commands && std::string_view(option.commands) != AllCommands)
            help = QString::fromLatin1(option.commands)
                       .replace(QLatin1Char(' '), QStringLiteral(", ")) +
                   QStringLiteral(": ") + help;
        // --prefix belongs to six commands less one in effect, so naming the exception replaces
        // the long list built above.
        if (std::string_view(option.name) == "prefix")
            help = QString::fromLatin1(option.help) + QStringLiteral(" (not list)");
        text += Wrapped(QStringLiteral("  ") + option.synopsis(), help, 21);
    }
    text += QStringLiteral(
        "\n"
        "Messages are the system's own texts on standard error; results (list, read,\n"
        "the port --wait found, --json) on standard output.\n"
        "Exit statuses:\n");
    return text + ExitStatusTable();
}

// An empty or unknown name gives the general help, so a caller can pass helpCommand without
// testing it.
QString CliOptions::helpText(const QString &name)
{
    const CliCommandEntry *command = FindCliCommand(name);
    if (!command)
        return helpText();
    QString text = WrappedUsage(QStringLiteral("Usage: modcfg-cli "), Usage(*command));
    // The empty lead is padded to two blanks, which makes the summary a paragraph indented by 2.
    text += QLatin1Char('\n') + Wrapped(QString(), QString::fromLatin1(command->summary), 2);
    if (command->positionals > 0)
        text += QStringLiteral(
            "\nPORT is a port name from \"list\" (COM202), a device path (/dev/ttyACM0), or\n"
            "serial:<USB serial> for the one module with that USB serial.\n");
    text += QStringLiteral("\nOptions:\n");
    // Lists the options for all commands and --prefix too, which the usage line above leaves out.
    for (const CliOptionEntry &option : Options)
        if (option.belongsTo(name))
            text += Wrapped(QStringLiteral("  ") + option.synopsis(),
                            QString::fromLatin1(option.help), 21);
    return text;
}

// Walks the raw arguments by the same rules as UnknownOption(), but passes over unknown options
// instead of stopping. The first plain argument decides: "--retries x flash" skips x as a value
// and gives "flash", while "foo flash" gives nothing.
QString CliOptions::commandWord(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // After "--" the next argument is the command word whatever it looks like; value() gives
        // an empty text past the end, which names no command.
        if (argument == QLatin1String("--"))
            return FindCliCommand(arguments.value(i + 1)) ? arguments.value(i + 1) : QString();
        const QString name = OptionName(argument);
        if (name.isEmpty())
            return FindCliCommand(argument) ? argument : QString();
        const CliOptionEntry *option = FindCliOption(name);
        if (option && option->value && !argument.contains(QLatin1Char('=')))
            ++i;
    }
    return QString();
}

bool CliOptions::asksForJson(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        // The single-dash form counts because parse() reads it as the long option too.
        if (argument == QLatin1String("--json") || argument == QLatin1String("-json"))
            return true;
    }
    return false;
}

std::optional<CliOptions> CliOptions::parse(const QStringList &arguments, QString &error)
{
    // Runs before Qt's parser so that the error can carry a suggestion, which the parser's own
    // text would lack.
    const QString unknown = UnknownOption(arguments);
    if (!unknown.isEmpty()) {
        // Both texts go into one arg() call, so that a "%2" typed by the user is not taken for a
        // placeholder.
        error =
            QStringLiteral("Unknown option '%1'%2").arg(unknown, Suggestion(OptionName(unknown)));
        return std::nullopt;
    }

    QCommandLineParser parser;
    // "-json" means --json. The price is that letters cannot be joined: "-qv" is looked up as one
    // name and refused above as unknown.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const CliOptionEntry &entry : Options) {
        QStringList names{QString::fromLatin1(entry.name)};
        if (entry.shortName)
            names << QString(QLatin1Char(entry.shortName));
        // A value name makes the parser expect a value; without one the option is a switch.
        parser.addOption(
            entry.value ? QCommandLineOption(names, QString(), QString::fromLatin1(entry.value))
                        : QCommandLineOption(names));
    }
    // The parser takes the first element for the program name and skips it, so one is put in
    // front. What can still fail here is a missing value or one given to a switch, as in
    // "--json=x".
    if (!parser.parse(QStringList{QStringLiteral("modcfg-cli")} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // The names passed to these helpers must stand in Options, since the parser knows no others.
    const auto isSet = [&parser](const char *name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    const auto value = [&parser](const char *name) {
        return parser.value(QString::fromLatin1(name));
    };
    const auto values = [&parser](const char *name) {
        return parser.values(QString::fromLatin1(name));
    };

    CliOptions options;
    QStringList positionals = parser.positionalArguments();
    options.help = isSet("help");
    options.version = isSet("version");
    // "help flash" is turned into "--help flash": the word is removed, so the command comes first
    // in both forms. Only this form refuses an unknown command; "--help foo" gives the general
    // help.
    if (!positionals.isEmpty() && positionals.first() == QLatin1String("help")) {
        options.help = true;
        positionals.removeFirst();
        if (positionals.size() > 1) {
            error = QStringLiteral("help takes at most COMMAND");
            return std::nullopt;
        }
        if (!positionals.isEmpty() && !FindCliCommand(positionals.first())) {
            error = QStringLiteral("Unknown command: %1%2")
                        .arg(positionals.first(), Suggestion(positionals.first()));
            return std::nullopt;
        }
    }
    // Returns before the checks below, so that "flash --help" is not refused for its missing PORT
    // and FILE.
    if (options.help || options.version) {
        if (options.help && !positionals.isEmpty() && FindCliCommand(positionals.first()))
            options.helpCommand = positionals.first();
        return options;
    }

    if (positionals.isEmpty()) {
        error = QStringLiteral("No command given");
        return std::nullopt;
    }
    options.command = positionals.first();
    const CliCommandEntry *shape = FindCliCommand(options.command);
    if (!shape) {
        error = QStringLiteral("Unknown command: ") + options.command + Suggestion(options.command);
        return std::nullopt;
    }
    // The command word itself is not counted: "flash COM202" has 1 argument where 2 are needed,
    // and the error reads "flash takes PORT FILE".
    if (positionals.size() - 1 != shape->positionals) {
        error = QStringLiteral("%1 takes %2")
                    .arg(options.command, shape->positionals == 0
                                              ? QStringLiteral("no arguments")
                                              : QString::fromLatin1(shape->arguments));
        return std::nullopt;
    }
    if (shape->positionals >= 1)
        options.port = positionals.at(1);
    if (shape->positionals >= 2)
        options.file = positionals.at(2);
    // "serial:" is 7 characters long, so a port of exactly that size has no serial after the
    // colon.
    if (options.port.startsWith(QLatin1String("serial:"), Qt::CaseInsensitive) &&
        options.port.size() == 7) {
        error = QStringLiteral("serial: takes the module's USB serial, as \"modcfg-cli list\" "
                               "shows it");
        return std::nullopt;
    }

    // Each option belongs to some commands only.
    for (const CliOptionEntry &entry : Options) {
        // Later checks build on this one: past it, --since can only mean records and --save only
        // read.
        if (isSet(entry.name) && !entry.belongsTo(options.command)) {
            error = QStringLiteral("--%1 does not belong to %2")
                        .arg(QString::fromLatin1(entry.name), options.command);
            return std::nullopt;
        }
    }

    options.json = isSet("json");
    options.quiet = isSet("quiet");
    options.verbose = isSet("verbose");
    options.trace = isSet("trace");
    options.prefix = isSet("prefix");
    if (options.quiet && options.verbose) {
        error = QStringLiteral("--quiet and --verbose exclude each other");
        return std::nullopt;
    }
    options.record = isSet("record");
    // Whether the option was given is kept apart from its value, because "--hex=" gives an empty
    // text that would look like no option.
    options.hasHex = isSet("hex");
    options.hex = value("hex");
    options.hasPredef = isSet("predef");
    options.predef = value("predef");
    options.sets = values("set");
    options.settingsFile = value("settings");
    options.recordDb = value("record-db");
    options.csv = isSet("csv");
    // value() returns the last of several, so without this check an earlier --hex would be dropped
    // silently.
    if (values("hex").size() > 1 || values("predef").size() > 1) {
        error = QStringLiteral("--hex and --predef are given once");
        return std::nullopt;
    }
    if (options.hasHex && options.hasPredef) {
        error = QStringLiteral("--hex and --predef exclude each other");
        return std::nullopt;
    }
    options.saveFile = value("save");
    options.fromFile = value("from");
    options.dryRun = isSet("dry-run");
    options.verify = !isSet("no-verify");
    options.force = isSet("force");
    // An empty name in these fields means that the option was not given, so "--save=" must be
    // refused here.
    if ((isSet("save") && options.saveFile.isEmpty()) ||
        (isSet("from") && options.fromFile.isEmpty())) {
        error = QStringLiteral("--save and --from take a file name");
        return std::nullopt;
    }
    if (values("save").size() > 1 || values("from").size() > 1) {
        error = QStringLiteral("--save and --from are given once");
        return std::nullopt;
    }
    // Together with the check of --hex against --predef this makes the three sources exclude each
    // other; --set may join any of them.
    if (isSet("from") && (options.hasHex || options.hasPredef)) {
        error = QStringLiteral("--from excludes --hex and --predef");
        return std::nullopt;
    }
    // --dry-run or --force alone is no change to write. fromFile can stand for --from here because
    // an empty name was refused above.
    if (options.command == QLatin1String("write") && !options.hasHex && !options.hasPredef &&
        options.fromFile.isEmpty() && options.sets.isEmpty()) {
        error = QStringLiteral("write needs --hex HEX, --predef NAME, --from FILE or --set "
                               "NAME=VALUE");
        return std::nullopt;
    }
    for (const QString &assignment : std::as_const(options.sets)) {
        // -1 means no '=' and 0 an empty name, so "=5" fails while "NAME=" passes with an empty
        // value.
        if (assignment.indexOf(QLatin1Char('=')) <= 0) {
            error = QStringLiteral("--set takes NAME=VALUE, not ") + assignment;
            return std::nullopt;
        }
    }
    // The number is read only when the option is given, which leaves the default of 0 otherwise.
    if (isSet("retries") && !ReadWholeNumber(value("retries"), options.retries)) {
        error = QStringLiteral("--retries takes a whole number of 0 or more");
        return std::nullopt;
    }
    // 0 is accepted and differs from the default of -1, which stands for no --wait.
    if (isSet("wait") && !ReadWholeNumber(value("wait"), options.waitSeconds)) {
        error = QStringLiteral("--wait takes a whole number of seconds");
        return std::nullopt;
    }
    // The first reason found is reported. DatabaseUrl::parse() puts its own into why, which then
    // gets the option's name in front. With records the option needs no companion; with flash it
    // needs --record.
    if (isSet("record-db")) {
        QString why;
        if (values("record-db").size() > 1)
            why = QStringLiteral("--record-db is given once");
        else if (!DatabaseUrl::parse(options.recordDb, why))
            why = QStringLiteral("--record-db: ") + why;
        else if (options.command == QLatin1String("flash") && !options.record)
            why = QStringLiteral("--record-db records: it needs --record");
        if (!why.isEmpty()) {
            error = why;
            return std::nullopt;
        }
    }
    if (isSet("since")) {
        const QString since = value("since");
        // A text with "Z" or an offset keeps that zone, while one without comes back as local
        // time. setTimeSpec() below keeps the digits and does not convert: 2026-03-01T06:00:00
        // stands for 06:00 UTC in whatever zone the machine is.
        options.since = QDateTime::fromString(since, Qt::ISODateWithMs);
        if (!options.since.isValid()) {
            const QDate day = QDate::fromString(since, Qt::ISODate);
            if (day.isValid())
                options.since = QDateTime(day, QTime(0, 0), Qt::UTC);
        } else if (options.since.timeSpec() == Qt::LocalTime) {
            // A time without its zone is UTC, as the records' times are.
            options.since.setTimeSpec(Qt::UTC);
        }
        // An invalid since means all records to the command, so a date that cannot be read must
        // end here.
        if (!options.since.isValid()) {
            error = QStringLiteral("--since takes a date (2026-03-01) or a time in UTC "
                                   "(2026-03-01T06:00:00Z), not ") +
                    since;
            return std::nullopt;
        }
    }
    // Both are formats for the same standard output.
    if (options.csv && options.json) {
        error = QStringLiteral("--csv and --json exclude each other");
        return std::nullopt;
    }
    // An empty settingsFile selects the default file, so "--settings=" would otherwise pass as if
    // not given.
    if (isSet("settings") && options.settingsFile.isEmpty()) {
        error = QStringLiteral("--settings takes a file name");
        return std::nullopt;
    }
    return options;
}

} // namespace modcfg
