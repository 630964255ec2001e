// The command line's one table of commands and options: what the parser
// makes of it, and that the man page, the bash completion and the README's
// usage name everything in it.

#include "clioptions.h"
#include "commands.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Reads a file of the source tree whole, by its path from the root. MODCFG_SOURCE_DIR must be a
// string literal, as it is joined to the slash at compile time. A file that does not open is
// recorded as a failure and gives an empty text; an ASSERT cannot be used in a function that
// returns a value.
QString Source(const char *path)
{
    QFile file(QStringLiteral(MODCFG_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// A name as roff writes it ("\-\-dry\-run").
QString Roff(const QString &text)
{
    return QString(text).replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

// The part of a man page from section to the next section.
QString ManSection(const QString &page, const QString &section)
{
    // The newline after the name makes the whole heading match, so a heading that merely begins
    // with the section's name is not taken for it.
    const qsizetype start = page.indexOf(QStringLiteral(".SH ") + section + QLatin1Char('\n'));
    EXPECT_GE(start, 0) << section.toStdString();
    // The search begins past the section's own heading. The last section has no successor, so end
    // is -1 and the text runs to the end of the page; with start 40 and end 100 it is 60
    // characters, heading included.
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

TEST(OptionTable, TheManPageTheCompletionAndTheReadmeNameEveryOption)
{
    const QString man = Source("packaging/man/modcfg-cli.1.in");
    const QString manOptions = ManSection(man, QStringLiteral("OPTIONS"));
    const QString completion = Source("packaging/modcfg-cli.bash-completion");
    const QString readme = Source("README.md");
    const qsizetype usageStart =
        readme.indexOf(QStringLiteral("## The command line: `modcfg-cli`"));
    const QString usage =
        readme.mid(usageStart, readme.indexOf(QStringLiteral("### Port numbers")) - usageStart);
    // A slice too short to be the usage section ends the test here, before the loops report option
    // after option as absent.
    ASSERT_GT(usage.size(), 100);

    for (const CliOptionEntry &option : CliOptionTable()) {
        const QString name = QStringLiteral("--") + QString::fromLatin1(option.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(manOptions.contains(Roff(name))) << "man page, OPTIONS";
        // A quote or a space must stand on both sides, so --record is not satisfied by
        // --record-db. The name is escaped because it goes into a regular expression.
        EXPECT_TRUE(completion.contains(QRegularExpression(
            QStringLiteral("[\" ]%1[\" ]").arg(QRegularExpression::escape(name)))))
            << "completion";
        EXPECT_TRUE(usage.contains(name)) << "README usage";
        // A zero shortName means the option has no short form.
        if (option.shortName) {
            const QString letter = QStringLiteral("-%1").arg(QLatin1Char(option.shortName));
            // The character after the letter matters: the roff form of --record contains that of
            // -r, but there an "e" follows and not a space or a closing quote.
            EXPECT_TRUE(manOptions.contains(Roff(letter) + QLatin1Char(' ')) ||
                        manOptions.contains(Roff(letter) + QLatin1Char('"')))
                << letter.toStdString() << " man page";
            EXPECT_TRUE(completion.contains(QRegularExpression(
                QStringLiteral("[\" ]%1[\" ]").arg(QRegularExpression::escape(letter)))))
                << letter.toStdString() << " completion";
            EXPECT_TRUE(usage.contains(QStringLiteral("`%1`").arg(letter)))
                << letter.toStdString() << " README usage";
        }
    }
    for (const CliCommandEntry &command : CliCommandTable()) {
        const QString name = QString::fromLatin1(command.name);
        SCOPED_TRACE(name.toStdString());
        // In the synopsis the command must end its line, so arguments have to stand on a line of
        // their own.
        EXPECT_TRUE(ManSection(man, QStringLiteral("SYNOPSIS"))
                        .contains(QStringLiteral(".B modcfg\\-cli ") + name + QLatin1Char('\n')));
        // The entry may be set with .B or with .BI, which alternates bold and italic for a command
        // with arguments. The space or newline after the name rules out longer names.
        EXPECT_TRUE(
            ManSection(man, QStringLiteral("COMMANDS"))
                .contains(QRegularExpression(QStringLiteral("\\n\\.BI? %1[ \\n]").arg(name))));
        EXPECT_TRUE(completion.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))));
        EXPECT_TRUE(usage.contains(QStringLiteral("modcfg-cli ") + name));
    }
}

// The fields of list as the program prints them, each named by the man
// page: in the list command's text and among the JSON fields.
TEST(OptionTable, TheManPageNamesEveryFieldOfList)
{
    const QString man = Source("packaging/man/modcfg-cli.1.in");
    const QString commands = ManSection(man, QStringLiteral("COMMANDS"));
    const qsizetype list = commands.indexOf(QStringLiteral("\n.B list\n"));
    ASSERT_GE(list, 0);
    // The text of list runs from its own entry to the next .TP, so a field described under another
    // command does not count.
    const QString listText =
        commands.mid(list, commands.indexOf(QStringLiteral("\n.TP"), list + 1) - list);
    const QString json = ManSection(man, QStringLiteral("JSON"));
    // The fixed size makes a new field fail here until the count is changed, and keeps an empty
    // table from passing with nothing checked.
    ASSERT_EQ(ListFieldTable().size(), 6u);
    for (const ListField &field : ListFieldTable()) {
        // The meaning is searched for verbatim, so the man page may not break it over two lines or
        // put roff escapes inside it.
        EXPECT_TRUE(listText.contains(QLatin1String(field.meaning))) << field.meaning;
        EXPECT_TRUE(json.contains(QLatin1String(field.json))) << field.json;
    }
}

// One command line and what parsing it gives. The error is the beginning of the expected message,
// not necessarily all of it, and the name becomes part of the test's name, so it must be unique
// and fit an identifier.
struct ParseCase
{
    const char *name;
    QStringList arguments;
    const char *error; // nullptr: parses
    // Compared only when parsing succeeds, so rows with an error leave it at its default.
    const char *helpCommand = "";
};

const ParseCase ParseCases[] = {
    {"UnknownOptionKeepsItsDashesAndSuggests",
     {"list", "--jsno"},
     "Unknown option '--jsno': did you mean --json?"},
    {"SingleDashToo", {"list", "-jsno"}, "Unknown option '-jsno': did you mean --json?"},
    {"NothingNear", {"list", "--frobnicate"}, "Unknown option '--frobnicate'"},
    {"UnknownCommandSuggests", {"lsit"}, "Unknown command: lsit: did you mean list?"},
    {"OptionOfAnotherCommand", {"read", "COM1", "--record"}, "--record does not belong to read"},
    {"SerialWithNothingAfterIt", {"read", "serial:"}, "serial: takes the module's USB serial"},
    {"SerialAnyCase", {"read", "SERIAL:"}, "serial: takes the module's USB serial"},
    {"ValueThatLooksLikeAnOption", {"write", "COM1", "--set", "A=-B"}, nullptr},
    {"HelpCommand", {"help", "flash"}, nullptr, "flash"},
    {"CommandHelp", {"flash", "--help"}, nullptr, "flash"},
    {"HelpOfNothing", {"help"}, nullptr, ""},
    {"HelpOfAnUnknownCommand", {"help", "flsh"}, "Unknown command: flsh: did you mean flash?"},
    {"CapitalVIsTheVersion", {"-V"}, nullptr},
    // The password never comes from a URL, and the error does not repeat it.
    {"RecordDbWithAPassword",
     {"flash", "COM1", "f.cod", "--record", "--record-db", "postgresql://line:pw9@db/production"},
     "--record-db: The record database URL holds a password; it is not taken from a URL: give it "
     "in PGPASSWORD or ~/.pgpass"},
    {"RecordDbWithoutRecording",
     {"flash", "COM1", "f.cod", "--record-db", "postgresql://line@db/production"},
     "--record-db records: it needs --record"},
    {"RecordDbThatIsNoUrl",
     {"records", "--record-db", "db/production"},
     "--record-db: The record database is given as postgresql://user@host:port/dbname"},
    {"RecordsSinceADay", {"records", "--since", "2026-03-01"}, nullptr},
    {"RecordsSinceATime", {"records", "--since", "2026-03-01T06:00:00Z"}, nullptr},
    {"RecordsSinceNoDate",
     {"records", "--since", "yesterday"},
     "--since takes a date (2026-03-01) or a time in UTC (2026-03-01T06:00:00Z), not yesterday"},
    {"CsvOrJson", {"records", "--csv", "--json"}, "--csv and --json exclude each other"},
    {"RecordsTakeNoPort", {"records", "COM1"}, "records takes no arguments"},
};

// gtest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace; without
// it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class OptionParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(OptionParse, GivesItsOptionsOrItsError)
{
    const ParseCase &c = GetParam();
    QString error;
    const std::optional<CliOptions> options = CliOptions::parse(c.arguments, error);
    if (c.error) {
        EXPECT_FALSE(options.has_value());
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
        // A prefix comparison alone would accept a suggestion added at the end. So a row whose
        // text lacks "mean", such as the one for --frobnicate, also requires that none is made.
        if (!QByteArray(c.error).contains("mean")) {
            EXPECT_FALSE(error.contains(QStringLiteral("did you mean"))) << error.toStdString();
        }
        // There are no options to look at after an error, and the checks below dereference them.
        return;
    }
    ASSERT_TRUE(options.has_value()) << error.toStdString();
    EXPECT_EQ(options->helpCommand, QLatin1String(c.helpCommand));
    // Only the -V row checks the version flag. Taking the first argument needs a non-empty list,
    // so a row that parses must have at least one argument.
    if (c.arguments.first() == QLatin1String("-V")) {
        EXPECT_TRUE(options->version);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionParse, testing::ValuesIn(ParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A command's own help lists its options and no other command's.
TEST(OptionTable, CommandHelpListsItsOwnOptions)
{
    for (const CliCommandEntry &command : CliCommandTable()) {
        const QString name = QString::fromLatin1(command.name);
        const QString help = CliOptions::helpText(name);
        EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: modcfg-cli ") + name))
            << help.toStdString();
        // The comparison works both ways: an option of the command must be listed and one of
        // another command must not. The spaces around the synopsis keep it from being found inside
        // a longer one, so the help has to leave a space after it.
        for (const CliOptionEntry &option : CliOptionTable())
            EXPECT_EQ(help.contains(QStringLiteral("  ") + option.synopsis() + QLatin1Char(' ')),
                      option.belongsTo(name))
                << name.toStdString() << " " << option.name;
    }
}

// ------------------------------------------------------------------ completion

// The completion run in bash for the words of a command line (the last is the
// one completed), with the helpers of bash-completion stood in for:
// _init_completion splits words at ":" as bash does unless told not to, and
// _filedir offers "<files>"; "modcfg-cli list" shows one module.
QStringList Completions(const QStringList &line)
{
    QString words;
    // Single quotes keep an empty word as a word of its own, which is how completion after a
    // trailing space is asked for. A word must not contain an apostrophe, as that would end the
    // quoting.
    for (const QString &word : line)
        words += QStringLiteral(" '") + word + QLatin1Char('\'');
    // The stubs are defined before the completion file is sourced, so a call to complete in it
    // registers nothing and _modcfg_cli is called directly. Unless _init_completion is given -n
    // with a colon, "serial:S" becomes "serial", ":" and "S", and the word to complete is just
    // "S".
    const QString script = QStringLiteral(R"(
_init_completion() {
    local keep=""
    [[ $1 == -n ]] && keep=$2
    words=()
    local w
    for w in "${COMP_WORDS[@]}"; do
        if [[ $keep != *:* && $w == *:* ]]; then
            words+=("${w%%:*}" ":" "${w#*:}")
        else
            words+=("$w")
        fi
    done
    cword=$((${#words[@]} - 1))
    cur=${words[cword]}
    prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=("<files>"); }
modcfg-cli() { printf 'COM202	boot	Simulated module	/dev/pts/3	SIM0001	/dev/pts/3
'; }
complete() { :; }
source "$0"
COMP_WORDS=(%1)
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_modcfg_cli
printf '%s
' "${COMPREPLY[@]}"
)")
                               .arg(words);
    QProcess bash;
    // With -c, bash takes the first argument after the script as $0, which is how the script gets
    // the path it sources.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), script,
                QStringLiteral(MODCFG_SOURCE_DIR "/packaging/modcfg-cli.bash-completion")});
    // Bash has ten seconds; a missing bash or one that hangs fails here instead of blocking the
    // run.
    EXPECT_TRUE(bash.waitForFinished(10000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // printf writes one empty line when nothing is offered. Skipping empty parts turns that into
    // an empty list.
    return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(Completion, FilesAfterASerialPortAndSerialsAsPorts)
{
    // The port has to stay one word for "fw" to stand where the file belongs: split at the colon,
    // the four words would become six and "fw" would move from index 3 to 5.
    EXPECT_EQ(Completions({QStringLiteral("modcfg-cli"), QStringLiteral("flash"),
                           QStringLiteral("serial:SIM0001"), QStringLiteral("fw")}),
              QStringList{QStringLiteral("<files>")});
    // The one simulated module is offered twice, by its port and by its serial. The expected list
    // is in parentheses because the macro would otherwise split it at its comma.
    EXPECT_EQ(Completions({QStringLiteral("modcfg-cli"), QStringLiteral("read"), QString()}),
              (QStringList{QStringLiteral("COM202"), QStringLiteral("serial:SIM0001")}));
    // The prefix leaves only the serial form, returned whole with its "serial:" part.
    EXPECT_EQ(Completions({QStringLiteral("modcfg-cli"), QStringLiteral("read"),
                           QStringLiteral("serial:S")}),
              QStringList{QStringLiteral("serial:SIM0001")});
}

TEST(Completion, OffersTheShortOptions)
{
    const QStringList options = Completions({QStringLiteral("modcfg-cli"), QStringLiteral("read"),
                                             QStringLiteral("COM202"), QStringLiteral("-")});
    // Membership is checked, not the whole list, so further options do not break the test.
    EXPECT_TRUE(options.contains(QStringLiteral("-q")) && options.contains(QStringLiteral("-v")))
        << options.join(u' ').toStdString();
    // -V is asked for in the place of the command, where no command has been given yet.
    EXPECT_TRUE(Completions({QStringLiteral("modcfg-cli"), QStringLiteral("-")})
                    .contains(QStringLiteral("-V")));
}

// --since is a point in UTC, whatever the machine's zone.
TEST(OptionTable, SinceIsATimeInUtc)
{
    // A bare date means midnight, a time without a zone is read as UTC, and an offset is
    // converted: 08:30 at +02:00 is 06:30 in UTC.
    const std::pair<const char *, const char *> cases[] = {
        {"2026-03-01", "2026-03-01T00:00:00.000Z"},
        {"2026-03-01T06:30:00Z", "2026-03-01T06:30:00.000Z"},
        {"2026-03-01T06:30:00", "2026-03-01T06:30:00.000Z"},
        {"2026-03-01T08:30:00+02:00", "2026-03-01T06:30:00.000Z"},
    };
    for (const auto &[given, utc] : cases) {
        QString error;
        const std::optional<CliOptions> options = CliOptions::parse(
            {QStringLiteral("records"), QStringLiteral("--since"), QString::fromLatin1(given)},
            error);
        ASSERT_TRUE(options) << given << ": " << error.toStdString();
        // Converting to UTC first compares the instant, whichever zone the parsed value carries.
        EXPECT_EQ(options->since.toUTC().toString(Qt::ISODateWithMs), QLatin1String(utc)) << given;
    }
}

} // namespace
} // namespace modcfg
