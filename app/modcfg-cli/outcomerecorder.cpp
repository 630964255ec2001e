/*
 * Matches the texts of the flows against a fixed rule table and remembers the failures found. The
 * note functions classify a text and pass a match to fail(), which is also the entry point for
 * failures known without a text; unmatched texts leave the state alone.
 */
#include "outcomerecorder.h"

#include "terminal.h"

namespace modcfg {

namespace {

struct Rule
{
    const char *text;
    bool prefix; // the message begins with text (it goes on with details)
    ExitStatus status;
};

// The texts of the readout, the write, the firmware update and discovery.
constexpr Rule Rules[] = {
    {"Cant find device in boot mode", false, ExitStatus::NoPort},
    {"Error occured during device searching", true, ExitStatus::NoPort},
    {"CommPort Error", false, ExitStatus::PortError},
    {"COMPort Error", false, ExitStatus::PortError},
    {"Error! Config was not set !", false, ExitStatus::Refused},
    {"Error! Config was not set\r\nWrong data context!", false, ExitStatus::Failed},
    {"Wrong value entered", false, ExitStatus::ValueRefused},
    {"Module do not support info file feature", false, ExitStatus::Failed},
    {"Module has wrong configuration", false, ExitStatus::Failed},
    {"Something wrong", false, ExitStatus::Failed},
    {"Binary file does not exist!", false, ExitStatus::Failed},
    {"Error when reading binary file!", false, ExitStatus::Failed},
    {"Download was completed with Errors", true, ExitStatus::TransferFailed},
    {"Record could not be stored in ", true, ExitStatus::Failed},
};

} // namespace

std::optional<ExitStatus> OutcomeRecorder::classifyMessage(const QString &text)
{
    // The first matching rule wins, and case counts. Exact rules keep "Error! Config was not set
    // !" (Refused) apart from the longer text about a wrong data context (Failed).
    for (const Rule &rule : Rules) {
        const QString ruleText = QString::fromLatin1(rule.text);
        if (rule.prefix ? text.startsWith(ruleText) : text == ruleText)
            return rule.status;
    }
    return std::nullopt;
}

std::optional<ExitStatus> OutcomeRecorder::classifyStatus(const QString &text)
{
    if (text == NoAnswer)
        return ExitStatus::NoAnswer;
    return std::nullopt;
}

void OutcomeRecorder::noteMessage(const QString &text)
{
    if (const std::optional<ExitStatus> status = classifyMessage(text))
        fail(*status);
}

void OutcomeRecorder::noteStatus(const QString &text)
{
    if (const std::optional<ExitStatus> status = classifyStatus(text))
        fail(*status);
}

void OutcomeRecorder::fail(ExitStatus status)
{
    // Each class is kept once, however often it occurs.
    if (!m_seen.contains(status))
        m_seen.append(status);
    // Only the first failure sets the status. After NoAnswer and then Failed, status() stays
    // NoAnswer while saw(Failed) is true.
    if (m_status == ExitStatus::Success)
        m_status = status;
}

} // namespace modcfg
