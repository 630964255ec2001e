#pragma once

// The simulator's standard output: one line per event, flushed at once, so
// a test that reads the pipe sees each line as it happens.

#include <QString>

namespace modsim {

// Writes text and a line feed to standard output and flushes it.
void printLine(const QString &text);

} // namespace modsim
