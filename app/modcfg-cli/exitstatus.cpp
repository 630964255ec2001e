/*
 * Turns the outcome a flow ends with into the program's exit status and supplies the words for
 * each status. ExitStatusFor folds the many Outcome values into fewer ExitStatus values.
 * Separately, the Texts table gives each status a name and a meaning, which ExitStatusTable wraps
 * into help text and ExitStatusName looks up. The switch and the table do not know of each other,
 * so a new status needs both a case and a row.
 */
#include "exitstatus.h"

#include <QStringList>

namespace modcfg {

namespace {

// The strings are read back with fromLatin1, so a non-ASCII character in a UTF-8 source would come
// out garbled in the help.
struct StatusText
{
    ExitStatus status;
    const char *name;
    const char *meaning;
};

// Row order is the order of the help text. Lookups compare the status field rather than index the
// array, because the values jump from 11 to 130.
constexpr StatusText Texts[] = {
    {ExitStatus::Success, "success", "the command did what it was asked"},
    {ExitStatus::Failed, "failed",
     "the firmware file, the module's option definitions or configuration, or the settings "
     "file could not be used, or the results could not be written to standard output"},
    {ExitStatus::Usage, "usage error", "the command line is wrong"},
    {ExitStatus::NoPort, "no port",
     "no such port, or no module in the mode the command needs (\"Cant find device in boot "
     "mode\")"},
    {ExitStatus::PortError, "port error",
     "the port cannot be opened (\"CommPort Error\", \"COMPort Error\", no permission, in use), "
     "or the module went away while it was in use (\"The device COM202 (...) is gone\")"},
    {ExitStatus::NoAnswer, "no answer", "the module did not answer a command (\"No answer\")"},
    {ExitStatus::Refused, "refused",
     "the module refused (\"Error! Config was not set !\", a module not recorded)"},
    {ExitStatus::TransferFailed, "transfer failed",
     "the firmware transfer failed (\"Download was completed with Errors\")"},
    {ExitStatus::ValueRefused, "value refused",
     "a value, option, item or configuration given on the command line was refused (\"Wrong "
     "value entered\", a locked option, hex of the wrong length, a --from file that does not "
     "fit the module); nothing was written"},
    {ExitStatus::SettingsUnusable, "settings unusable",
     "flash --record: the settings file cannot be written (its folder, the file, its lock, "
     "no room on the disk), or the record database cannot take a record (unreachable, login "
     "refused, no right to insert); found before the transfer, nothing was sent to the module; "
     "found when the record is stored, the message names the file or the database that failed, "
     "the reason and the record, or says that the database did not confirm the row and may "
     "hold it; records: the record database cannot be read"},
    {ExitStatus::NotVerified, "not verified",
     "write: the module answered OK, but the configuration read back from it differs from "
     "the one sent (the first differing bytes are named)"},
    {ExitStatus::WrongModule, "wrong module",
     "write: the module's serial number is not that of the module read; nothing was written "
     "(--force writes all the same)"},
    {ExitStatus::Interrupted, "interrupted",
     "Ctrl-C or SIGTERM: the command stopped at its next step and closed the port"},
};

} // namespace

// Several outcomes may share a status, so the mapping cannot be reversed: a caller that needs the
// exact outcome must keep it.
ExitStatus ExitStatusFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
    // NoChanges also exits with 0, so a script cannot tell it from Done by the status alone.
    case Outcome::NoChanges:
        return ExitStatus::Success;
    case Outcome::NoPort:
        return ExitStatus::NoPort;
    case Outcome::PortError:
    case Outcome::DeviceGone:
        return ExitStatus::PortError;
    case Outcome::NoAnswer:
        return ExitStatus::NoAnswer;
    case Outcome::ConfigRefused:
    case Outcome::NotRecorded:
        return ExitStatus::Refused;
    case Outcome::TransferFailed:
        return ExitStatus::TransferFailed;
    case Outcome::NothingChosen:
    case Outcome::FileRefused:
    case Outcome::ValueRefused:
        return ExitStatus::ValueRefused;
    case Outcome::VerifyFailed:
        return ExitStatus::NotVerified;
    case Outcome::WrongModule:
        return ExitStatus::WrongModule;
    case Outcome::SettingsUnusable:
    // These two concern storing the record, which follows the transfer, so status 9 alone does not
    // prove that the module was left untouched.
    case Outcome::RecordNotStored:
    case Outcome::RecordUnconfirmed:
        return ExitStatus::SettingsUnusable;
    case Outcome::Stopped:
    case Outcome::Interrupted:
        return ExitStatus::Interrupted;
    case Outcome::UsageError:
        return ExitStatus::Usage;
    // Listed one by one instead of under a default label, so that a compiler warning about
    // unhandled enumerators can still point at a new Outcome.
    case Outcome::Cancelled:
    case Outcome::Busy:
    case Outcome::DefinitionsRefused:
    case Outcome::WrongConfiguration:
    case Outcome::TreeFailed:
    case Outcome::EmptyConfiguration:
    case Outcome::NoFile:
    case Outcome::FileUnreadable:
    case Outcome::Declined:
    case Outcome::FileNotSaved:
    case Outcome::OutputFailed:
        return ExitStatus::Failed;
    }
    // Reached only by a value without a case above; it counts as a failure, never as success.
    return ExitStatus::Failed;
}

QString ExitStatusTable()
{
    // "  3  no port: ..." with the meaning wrapped below the name.
    constexpr int Width = 78;
    // Five columns is where the name starts after a one-digit status: two spaces, the digit, two
    // spaces.
    const QString indent(5, QLatin1Char(' '));
    QString table;
    for (const StatusText &text : Texts) {
        QString line =
            QStringLiteral("  %1  %2:").arg(int(text.status)).arg(QString::fromLatin1(text.name));
        const QStringList words = QString::fromLatin1(text.meaning).split(QLatin1Char(' '));
        for (const QString &word : words) {
            // The 1 is the joining space. A line of 70 takes a word of 7 (78 in all), while a word
            // of 8 would make 79 and starts a new line. Words are never split, so an overlong one
            // exceeds the width.
            if (line.size() + 1 + word.size() > Width) {
                table += line + QLatin1Char('\n');
                line = indent + word;
            } else {
                line += QLatin1Char(' ') + word;
            }
        }
        // The loop writes a line out only when the next word overflows it, so the last one is
        // still pending here.
        table += line + QLatin1Char('\n');
    }
    return table;
}

// Searches the table from the top; a status without a row yields its number, such as "status 12",
// rather than an empty name.
QString ExitStatusName(ExitStatus status)
{
    for (const StatusText &text : Texts)
        if (text.status == status)
            return QString::fromLatin1(text.name);
    return QStringLiteral("status %1").arg(int(status));
}

} // namespace modcfg
