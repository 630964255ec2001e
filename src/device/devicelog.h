#pragma once

// The device layer's logging categories. Their debug messages are the trace
// of a session: every port opened, closed or failing (modcfg.device), every
// command sent and every piece of an answer received (modcfg.terminal).
// They are off unless switched on (QT_LOGGING_RULES="modcfg.*.debug=true",
// modcfg-cli --trace, the window's trace).

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace modcfg {

Q_DECLARE_LOGGING_CATEGORY(lcDevice)
Q_DECLARE_LOGGING_CATEGORY(lcTerminal)

// bytes as one line of printable ASCII: printable characters as they are,
// backslash as \\, CR, LF and tab as \r, \n and \t, every other byte as \xNN.
// A module's answer can hold anything; a trace line must stay one line and
// must not drive the terminal it is shown on.
QString EscapedBytes(const QByteArray &bytes);

} // namespace modcfg
