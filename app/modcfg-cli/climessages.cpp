#include "climessages.h"

#include "console.h"
#include "outcomerecorder.h"

namespace modcfg {

CliMessages::CliMessages(Console &console, OutcomeRecorder &recorder)
    : m_console(console)
    , m_recorder(recorder)
{
}

void CliMessages::show(const QString &text)
{
    m_lastText = text;
    m_console.writeLines(text);
    m_recorder.noteMessage(text);
}

bool CliMessages::askOkCancel(const QString &text)
{
    m_lastText = text;
    m_console.writeLines(text + QStringLiteral("\n(Cancel)"));
    m_recorder.noteMessage(text);
    return false;
}

} // namespace modcfg
