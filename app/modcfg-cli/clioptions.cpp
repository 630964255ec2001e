/*
 * Turns the command line into a CliOptions, or into one error text and no value. parse() first
 * lets Qt split the arguments, then checks the command word, the number of its arguments and which
 * options belong to it, and last the values and their combinations. The first problem found ends
 * it, so error holds a single text. The commands rely on these checks and do not repeat them:
 * write(), for one, takes it for granted that only one base configuration is given. helpText() is
 * written by hand and has to be kept in step with the options and the command table.
 */
#include "clioptions.h"

#include "exitstatus.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace modcfg {

namespace {

// One row for each command word. parse() uses it both to recognize the command and to check how
// many arguments follow.
struct CommandShape
{
    const char *name;
    int positionals; // after the command word
};

// A command added here also needs its branch in CliCommands::run(), its options in the table
// inside parse() and its lines in helpText().
constexpr CommandShape Commands[] = {
    {"list", 0}, {"boot", 1}, {"run", 1}, {"read", 1}, {"write", 1}, {"flash", 2},
};

// Accepts decimal text from 0 up to the largest int. "-1" converts but is refused as negative;
// "1.5" and "2147483648" do not convert. number is overwritten even when the result is false, so
// the caller must not use it then.
bool ReadWholeNumber(const QString &text, int &number)
{
    bool ok = false;
    number = text.toInt(&ok);
    return ok && number >= 0;
}

} // namespace

// The neighbouring literals are joined into one text, so each line needs its own line break. The
// exit statuses are appended from ExitStatusTable() and so are not spelled out a second time here.
QString CliOptions::helpText()
{
    return QStringLiteral(
               "Usage: modcfg-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
               "\n"
               "Commands:\n"
               "  list [--json]               the modules found: one line a port (name, mode\n"
               "                              app or boot, description, device path, USB\n"
               "                              serial, stable device path), tab-separated\n"
               "  boot PORT [--wait SECONDS] [--json]\n"
               "                              \"Enter Boot\": restart a running module into its\n"
               "                              boot loader; --wait prints its boot port\n"
               "  run PORT [--wait SECONDS] [--json]\n"
               "                              \"Leave Boot\": start the module's application;\n"
               "                              --wait prints its application port\n"
               "  read PORT [--json] [--save FILE]\n"
               "                              identity, configuration and option tree of a\n"
               "                              module in boot mode\n"
               "  write PORT [--hex HEX | --predef NAME | --from FILE] [--set NAME=VALUE ...]\n"
               "             [--dry-run] [--no-verify] [--force]\n"
               "                              read, change the configuration as the option\n"
               "                              tree would, list the changes, write it, read it\n"
               "                              back and report the verdict\n"
               "  flash PORT FILE [--record] [--retries N] [--settings FILE]\n"
               "                              send firmware FILE to a module in boot mode\n"
               "\n"
               "PORT is a port name from \"list\" (COM202), a device path (/dev/ttyACM0), or\n"
               "serial:<USB serial> for the one module with that USB serial.\n"
               "\n"
               "Options:\n"
               "  --json             every command but list's text: one JSON document on\n"
               "                     standard output (its fields: \"man modcfg-cli\", JSON)\n"
               "  --hex HEX          write: the whole configuration as hex text\n"
               "  --predef NAME      write: a predefined configuration of the module\n"
               "  --save FILE        read: also save the configuration in FILE (JSON)\n"
               "  --from FILE        write: the configuration of a file saved by read --save\n"
               "                     or the window; it must fit the module's definitions\n"
               "  --dry-run          write: print the changes and the SETAPPCFG line; send\n"
               "                     nothing\n"
               "  --no-verify        write: do not read the configuration back\n"
               "  --force            write: also when the module's serial number is not that\n"
               "                     of the module read\n"
               "  --set NAME=VALUE   write: one option (repeatable). List options take an\n"
               "                     item name or value; bit fields NAME=ITEM checks and\n"
               "                     NAME=-ITEM unchecks an item; other INT options take hex\n"
               "                     digits (dec:VALUE for decimal), STR options characters\n"
               "                     (hex:VALUE for hex), BIN options hex digits\n"
               "  --record           flash: recording mode (identify, CLROTP, add the\n"
               "                     module to the record list of the settings file)\n"
               "  --retries N        flash: retry a failed transfer up to N times (default 0)\n"
               "  --settings FILE    flash: the settings file (default: sniffer.ini beside\n"
               "                     the program, or in the user's configuration folder)\n"
               "  --wait SECONDS     boot, run: wait until the module shows up in the other\n"
               "                     list and print its new port\n"
               "  -q, --quiet        messages only\n"
               "                     (default: messages, the transfer's progress and the\n"
               "                     result line)\n"
               "  -v, --verbose      the status lines of the flows as well\n"
               "  --trace            every port event, command, answer and transfer step\n"
               "                     on standard error (QT_LOGGING_RULES=\"modcfg.*.debug=true\"\n"
               "                     does the same)\n"
               "  --prefix           every line on standard error begins with \"PORT: \", so\n"
               "                     that several stations can share one log (not list)\n"
               "  --help             this text\n"
               "  --version          the program's version\n"
               "\n"
               "Messages are the system's own texts on standard error; results (list, read,\n"
               "the port --wait found, --json) on standard output.\n"
               "Exit statuses:\n") +
           ExitStatusTable();
}

// error is set only when nothing is returned. For --help and --version the returned options hold
// little more than those two flags.
std::optional<CliOptions> CliOptions::parse(const QStringList &arguments, QString &error)
{
    QCommandLineParser parser;
    // A single dash then introduces a whole name: -wait means --wait. It also means that letters
    // cannot be bundled, as -qv would be looked up as one option named "qv".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption json(QStringLiteral("json"));
    // An option with a value name, the third argument, takes a value; those built from the name
    // alone are plain switches.
    const QCommandLineOption hex(QStringLiteral("hex"), {}, QStringLiteral("HEX"));
    const QCommandLineOption set(QStringLiteral("set"), {}, QStringLiteral("NAME=VALUE"));
    const QCommandLineOption predef(QStringLiteral("predef"), {}, QStringLiteral("NAME"));
    const QCommandLineOption save(QStringLiteral("save"), {}, QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"), {}, QStringLiteral("FILE"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption record(QStringLiteral("record"));
    const QCommandLineOption retries(QStringLiteral("retries"), {}, QStringLiteral("N"));
    const QCommandLineOption settings(QStringLiteral("settings"), {}, QStringLiteral("FILE"));
    const QCommandLineOption wait(QStringLiteral("wait"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption quiet(QStringList{QStringLiteral("quiet"), QStringLiteral("q")});
    const QCommandLineOption verbose(QStringList{QStringLiteral("verbose"), QStringLiteral("v")});
    const QCommandLineOption trace(QStringLiteral("trace"));
    const QCommandLineOption prefix(QStringLiteral("prefix"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({json, hex, set, predef, save, from, dryRun, noVerify, force, record, retries,
                       settings, wait, quiet, verbose, trace, prefix, help, version});

    // The parser skips the first entry as the program's name, so one is put in front; without it
    // the command word would be lost. parse() reports unknown options and missing values by
    // returning false, where process() would end the program.
    if (!parser.parse(QStringList{QStringLiteral("modcfg-cli")} + arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }

    CliOptions options;
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    // Returned before the command is looked at, so --help works with no command or an incomplete
    // one. An unknown option beside it has already failed above.
    if (options.help || options.version)
        return options;

    const QStringList positionals = parser.positionalArguments();
    if (positionals.isEmpty()) {
        error = QStringLiteral("No command given");
        return std::nullopt;
    }
    options.command = positionals.first();
    const CommandShape *shape = nullptr;
    // Leaves shape null when no row has this exact, case-sensitive name.
    for (const CommandShape &candidate : Commands)
        if (options.command == QLatin1String(candidate.name))
            shape = &candidate;
    if (!shape) {
        error = QStringLiteral("Unknown command: ") + options.command;
        return std::nullopt;
    }
    // The command word is not counted: "flash COM202 fw.bin" has 3 positionals, and 3 - 1 = 2 fits
    // the table. Too many are refused just as too few are.
    if (positionals.size() - 1 != shape->positionals) {
        error = QStringLiteral("%1 takes %2")
                    .arg(options.command, shape->positionals == 0   ? QStringLiteral("no arguments")
                                          : shape->positionals == 1 ? QStringLiteral("PORT")
                                                                    : QStringLiteral("PORT FILE"));
        return std::nullopt;
    }
    // The count has been checked, so these positions exist. For list both stay unset, which is how
    // the commands' constructor knows that there is no port to prefix.
    if (shape->positionals >= 1)
        options.port = positionals.at(1);
    if (shape->positionals >= 2)
        options.file = positionals.at(2);

    // Each option belongs to some commands only.
    struct Belonging
    {
        // A reference, so the option objects above must outlive the table; both are local to this
        // function.
        const QCommandLineOption &option;
        QStringList commands;
    };
    // --quiet, --verbose, --trace, --help and --version have no row and are accepted with any
    // command. A new option left out of this table would be accepted, and silently ignored, by
    // commands that do not use it.
    const Belonging belongings[] = {
        {json,
         {QStringLiteral("list"), QStringLiteral("boot"), QStringLiteral("run"),
          QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("flash")}},
        {prefix,
         {QStringLiteral("boot"), QStringLiteral("run"), QStringLiteral("read"),
          QStringLiteral("write"), QStringLiteral("flash")}},
        {hex, {QStringLiteral("write")}},
        {set, {QStringLiteral("write")}},
        {predef, {QStringLiteral("write")}},
        {save, {QStringLiteral("read")}},
        {from, {QStringLiteral("write")}},
        {dryRun, {QStringLiteral("write")}},
        {noVerify, {QStringLiteral("write")}},
        {force, {QStringLiteral("write")}},
        {record, {QStringLiteral("flash")}},
        {retries, {QStringLiteral("flash")}},
        {settings, {QStringLiteral("flash")}},
        {wait, {QStringLiteral("boot"), QStringLiteral("run")}},
    };
    for (const Belonging &belonging : belongings) {
        // names().first() is the long name: "read COM202 --force" gives "--force does not belong
        // to read".
        if (parser.isSet(belonging.option) && !belonging.commands.contains(options.command)) {
            error = QStringLiteral("--%1 does not belong to %2")
                        .arg(belonging.option.names().first(), options.command);
            return std::nullopt;
        }
    }

    options.json = parser.isSet(json);
    options.quiet = parser.isSet(quiet);
    options.verbose = parser.isSet(verbose);
    options.trace = parser.isSet(trace);
    options.prefix = parser.isSet(prefix);
    // The two would ask for opposite levels of the status line.
    if (options.quiet && options.verbose) {
        error = QStringLiteral("--quiet and --verbose exclude each other");
        return std::nullopt;
    }
    options.record = parser.isSet(record);
    // Kept apart from the text, because an empty value, as in --hex "", is still an option that
    // was given.
    options.hasHex = parser.isSet(hex);
    options.hex = parser.value(hex);
    options.hasPredef = parser.isSet(predef);
    options.predef = parser.value(predef);
    // Keeps each --set in the order given; write() applies them in that order.
    options.sets = parser.values(set);
    options.settingsFile = parser.value(settings);
    // value() returns the last of several, so a repeated --hex would silently drop the earlier
    // one; the number of values is checked to refuse that. --retries, --wait and --settings are
    // not counted, and there the last one holds.
    if (parser.values(hex).size() > 1 || parser.values(predef).size() > 1) {
        error = QStringLiteral("--hex and --predef are given once");
        return std::nullopt;
    }
    if (options.hasHex && options.hasPredef) {
        error = QStringLiteral("--hex and --predef exclude each other");
        return std::nullopt;
    }
    options.saveFile = parser.value(save);
    options.fromFile = parser.value(from);
    options.dryRun = parser.isSet(dryRun);
    // Stored the other way round from the switch: reading back is the normal case.
    options.verify = !parser.isSet(noVerify);
    options.force = parser.isSet(force);
    // The commands take an empty name as "option not given", so an empty one has to be refused
    // here. Otherwise read would save nothing without a word.
    if ((parser.isSet(save) && options.saveFile.isEmpty()) ||
        (parser.isSet(from) && options.fromFile.isEmpty())) {
        error = QStringLiteral("--save and --from take a file name");
        return std::nullopt;
    }
    if (parser.values(save).size() > 1 || parser.values(from).size() > 1) {
        error = QStringLiteral("--save and --from are given once");
        return std::nullopt;
    }
    // Each of the three gives a whole configuration, so only one can be the base; --set may be
    // combined with any of them.
    if (parser.isSet(from) && (options.hasHex || options.hasPredef)) {
        error = QStringLiteral("--from excludes --hex and --predef");
        return std::nullopt;
    }
    // A write with nothing to change is refused here, before a port is touched. --dry-run alone
    // does not count as a change.
    if (options.command == QLatin1String("write") && !options.hasHex && !options.hasPredef &&
        options.fromFile.isEmpty() && options.sets.isEmpty()) {
        error = QStringLiteral("write needs --hex HEX, --predef NAME, --from FILE or --set "
                               "NAME=VALUE");
        return std::nullopt;
    }
    // as_const keeps the loop from detaching the list, since options is not const here.
    for (const QString &assignment : std::as_const(options.sets)) {
        // Refuses both a missing "=" (-1) and an empty name (0, as in "=5"). "A=" passes with an
        // empty value and "A=B=C" passes too, as only the first "=" is looked at.
        if (assignment.indexOf(QLatin1Char('=')) <= 0) {
            error = QStringLiteral("--set takes NAME=VALUE, not ") + assignment;
            return std::nullopt;
        }
    }
    // The number is read only when the option is set, so without it options.retries keeps its
    // default.
    if (parser.isSet(retries) && !ReadWholeNumber(parser.value(retries), options.retries)) {
        error = QStringLiteral("--retries takes a whole number of 0 or more");
        return std::nullopt;
    }
    // 0 is allowed and a negative number is not, because switchMode() takes a negative value to
    // mean that --wait was not given.
    if (parser.isSet(wait) && !ReadWholeNumber(parser.value(wait), options.waitSeconds)) {
        error = QStringLiteral("--wait takes a whole number of seconds");
        return std::nullopt;
    }
    // flash() would take an empty path as no --settings at all and go on with the default file.
    if (parser.isSet(settings) && options.settingsFile.isEmpty()) {
        error = QStringLiteral("--settings takes a file name");
        return std::nullopt;
    }
    return options;
}

} // namespace modcfg
