#pragma once

// The commands of modcfg-cli, one file each. Each one drives the flow the
// window would run (discovery and the port lists, the boot switching
// sequences, the readout and write, the firmware update) and ends with a
// FlowResult: the exit status is a function of it alone.

#include "outcome.h"

#include <span>

namespace modcfg {

class CommandContext;

// list: the modules found, one line (or JSON object) a port.
FlowResult ListCommand(CommandContext &context);
// The fields of a port in list, in the order of the text's columns: the
// JSON name and what it holds (the man page names each).
struct ListField
{
    const char *json;
    const char *meaning;
};
std::span<const ListField> ListFieldTable();
// boot PORT, run PORT: restart a module into its boot loader or its
// application; --wait looks for it in the other list.
FlowResult BootCommand(CommandContext &context);
FlowResult RunCommand(CommandContext &context);
// read PORT: identity, configuration and option tree; --save keeps the
// configuration in a file.
FlowResult ReadCommand(CommandContext &context);
// write PORT: read, change, write, read back.
FlowResult WriteCommand(CommandContext &context);
// flash PORT FILE: the firmware update, --record the recording.
FlowResult FlashCommand(CommandContext &context);
// records: the production records of the record database or the settings
// file, as lines, CSV or JSON.
FlowResult RecordsCommand(CommandContext &context);

} // namespace modcfg
