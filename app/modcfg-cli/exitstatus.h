#pragma once

// The exit statuses of modcfg-cli: 0 for success and one status per class
// of failure, so that a production script can tell them apart.

#include "outcome.h"

#include <QString>

namespace modcfg {

enum class ExitStatus {
    Success = 0,
    Failed = 1,         // the firmware file, the option definitions, the settings file, the output
    Usage = 2,          // the command line itself is wrong
    NoPort = 3,         // no such port, or no module in the mode the command needs
    PortError = 4,      // the port exists but cannot be opened or used, or its device went away
    NoAnswer = 5,       // the module did not answer a command
    Refused = 6,        // the module refused (configuration not set, module not recorded)
    TransferFailed = 7, // the firmware transfer failed
    ValueRefused = 8,   // a requested value, option or configuration was refused; nothing sent
    SettingsUnusable = 9, // recording: the settings file cannot be written; nothing sent
    NotVerified = 10,     // write: the module accepted the configuration but holds another
    WrongModule = 11,     // write: not the module that was read; nothing written
    Interrupted = 130,    // Ctrl-C or SIGTERM: the flow stopped at its next step
};

// The exit status of a flow's outcome.
ExitStatus ExitStatusFor(Outcome outcome);

// The failure classes in order, one line each ("  3  no port: ..."), for --help.
QString ExitStatusTable();

// Short name of a status ("no port").
QString ExitStatusName(ExitStatus status);

} // namespace modcfg
