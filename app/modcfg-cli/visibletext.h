#pragma once

#include <QString>

namespace modcfg {

// text with its control characters (C0, DEL and C1) written out ("\t",
// "\r", "\n", "\x1b"), so that nothing a module or a device sends can move
// the cursor, retitle or clear a terminal, or cut a line short (a NUL), and
// a text copied from the output is the text itself. With lineBreaks, CR and
// LF stay as they are (for a caller that makes lines of them).
QString WrittenOut(const QString &text, bool lineBreaks = false);

} // namespace modcfg
