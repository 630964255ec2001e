#pragma once

#include <QByteArray>
#include <QString>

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

// Gives the console the code pages back that ProtectStandardStreams changed
// (Windows; nothing to do on Unix). It runs by itself at a normal exit; a
// program that ends itself some other way calls it first.
void RestoreConsole();

// The bytes of text for a standard stream: the locale's encoding on Unix,
// UTF-8 on Windows (whose console ProtectStandardStreams sets to UTF-8; its
// ANSI code page would turn "Ω" into "O").
QByteArray StreamBytes(const QString &text);

} // namespace modcfg
