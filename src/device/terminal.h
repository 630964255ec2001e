#pragma once

// The command exchange with a module's boot loader: the command goes out with
// CR, the module echoes it, answers, and ends with the prompt CR LF "> ".

#include <optional>

#include <QString>

namespace modcfg {

class SerialPort;
class StatusLine;

inline const QString NoAnswer = QStringLiteral("No answer");

// Runs one exchange on an open port, writing progress to status. Returns the
// answer (everything between the LF after the echo and the closing prompt,
// untrimmed), "No answer" when no complete answer came, or nothing when a
// port operation failed (the port closed, the device removed).
std::optional<QString> SendCommand(const QString &command, SerialPort &port, StatusLine &status);

// Removes leading and trailing blanks, tabs, CRs and LFs.
QString TrimWhitespace(const QString &text);

} // namespace modcfg
