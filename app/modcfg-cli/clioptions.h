#pragma once

// The command line of modcfg-cli: a command, its port (and file), options.

#include <QString>
#include <QStringList>

#include <optional>

namespace modcfg {

struct CliOptions
{
    QString command; // list, boot, run, read, write, flash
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
    int waitSeconds = -1; // -1: do not wait
    bool quiet = false;   // messages only
    bool verbose = false; // the flows' status lines as well
    bool trace = false;   // every exchange with the module on standard error
    bool prefix = false;  // every line on standard error begins with "PORT: "
    bool help = false;
    bool version = false;

    // Nothing, with error set, when the arguments (without the program name)
    // do not form a valid command.
    static std::optional<CliOptions> parse(const QStringList &arguments, QString &error);
    // The --help text: commands, options and the exit statuses.
    static QString helpText();
};

} // namespace modcfg
