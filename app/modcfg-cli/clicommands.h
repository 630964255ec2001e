#pragma once

// The dispatcher of modcfg-cli: runs the command the options name (one file
// each, see commands.h) and ends it as every command ends: the status line
// wiped, the JSON document printed, and a failure to write the results to
// standard output an outcome of its own.

#include "commandcontext.h"
#include "outcome.h"

namespace modcfg {

class Console;

class CliCommands
{
public:
    // console must outlive this object; standard output takes the results.
    CliCommands(const CliOptions &options, Console &console);

    // The command's result; the exit status is ExitStatusFor() its outcome.
    FlowResult run();
    // Standard output was closed when the program started: a result that
    // cannot be written says so.
    void setStandardOutputClosed() { m_context.setStandardOutputClosed(); }

private:
    CommandContext m_context;
};

} // namespace modcfg
