/*
 * Passes the flows' message texts on to the console and answers OK/Cancel questions with Cancel,
 * without waiting.
 */
#include "climessages.h"

#include "console.h"

namespace modcfg {

CliMessages::CliMessages(Console &console)
    : m_console(console)
{
}

void CliMessages::show(const QString &text)
{
    m_console.writeLines(text);
}

bool CliMessages::askOkCancel(const QString &text)
{
    m_console.writeLines(text + QStringLiteral("\n(Cancel)"));
    return false;
}

} // namespace modcfg
