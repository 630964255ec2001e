#pragma once

// The command line of modcfg-cli: a command, its port (and file), options.
//
// The commands and the options are each one table (CliCommandTable(),
// CliOptionTable()): the parser, --help, the check that an option belongs to
// its command and the fuzz target read them, and a test holds the man page,
// the bash completion and the README's usage to them.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace modcfg {

// One command: its word, its arguments and its help.
struct CliCommandEntry
{
    const char *name;      // "flash"
    int positionals;       // the arguments after the command word
    const char *arguments; // "PORT FILE", "" for none
    const char *summary;   // what it does, one paragraph for --help
};

// One option: its names, its value, the commands it belongs to and its help.
struct CliOptionEntry
{
    const char *name;     // the long name without dashes: "json"
    char shortName;       // the one letter of -q, or '\0'
    const char *value;    // the value's name ("FILE"), nullptr for a switch
    const char *commands; // the commands it belongs to, blank-separated; nullptr: all
    const char *help;     // one paragraph for --help

    // Whether it belongs to command.
    bool belongsTo(const QString &command) const;
    // "--json", "-q, --quiet", "--wait SECONDS": as --help lists it.
    QString synopsis() const;
};

std::span<const CliCommandEntry> CliCommandTable();
std::span<const CliOptionEntry> CliOptionTable();
// The entry of name ("json", "q"), or nullptr.
const CliOptionEntry *FindCliOption(const QString &name);
const CliCommandEntry *FindCliCommand(const QString &name);

struct CliOptions
{
    QString command; // list, boot, run, read, write, flash, records
    QString port;    // a port name (COM...) or a device path
    QString file;    // flash: the firmware file
    bool json = false;
    QString hex;
    bool hasHex = false;
    QStringList sets; // NAME=VALUE, in the order given
    QString predef;
    bool hasPredef = false;
    QString saveFile;    // read --save: the configuration file to write
    QString fromFile;    // write --from: the configuration file to write to the module
    bool dryRun = false; // write: print the changes and the command, send nothing
    bool verify = true;  // write: read the configuration back (--no-verify: do not)
    bool force = false;  // write: also to a module of another serial number
    bool record = false;
    int retries = 0;
    QString settingsFile; // empty: the program's settings file
    QString recordDb;     // --record-db URL; empty: the environment's or the settings file's
    QDateTime since;      // records --since: invalid for all
    bool csv = false;     // records --csv
    int waitSeconds = -1; // -1: do not wait
    bool quiet = false;   // messages only
    bool verbose = false; // the flows' status lines as well
    bool trace = false;   // every exchange with the module on standard error
    bool prefix = false;  // every line on standard error begins with "PORT: "
    bool help = false;
    QString helpCommand; // help COMMAND, COMMAND --help: the command's own help
    bool version = false;

    // Nothing, with error set, when the arguments (without the program name)
    // do not form a valid command.
    static std::optional<CliOptions> parse(const QStringList &arguments, QString &error);
    // The --help text: commands, options and the exit statuses.
    static QString helpText();
    // The help of one command: its usage, what it does, its options.
    static QString helpText(const QString &command);
    // The word of arguments that names a command, or empty (for a usage
    // error's JSON document).
    static QString commandWord(const QStringList &arguments);
    // Whether arguments ask for --json (for a usage error's document).
    static bool asksForJson(const QStringList &arguments);
};

} // namespace modcfg
