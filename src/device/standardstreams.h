#pragma once

namespace modcfg {

// Makes sure standard input, output and error are open before the program
// opens anything else. A program started with one of them closed (">&-" in a
// script, a service) would otherwise get that number for the next file it
// opens, a serial port among them, and its messages and results would go to
// the module. A missing standard input reads nothing; a missing standard
// output takes nothing, so writing results to it fails (and says so); a
// missing standard error drops what is written to it. Call it first in
// main(), before the application object exists. Returns which of them were
// closed (so that a failed write can say why).
struct ClosedStandardStreams
{
    bool input = false;
    bool output = false;
    bool error = false;
};
ClosedStandardStreams ProtectStandardStreams();

} // namespace modcfg
