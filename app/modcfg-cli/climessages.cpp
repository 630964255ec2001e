/*
 * Passes the flows' texts to the console at once, or collects them while holding back until
 * release() writes them or drop() discards them.
 */
#include "climessages.h"

#include "console.h"

namespace modcfg {

CliMessages::CliMessages(Console &console)
    : m_console(console)
{
}

void CliMessages::write(const QString &text)
{
    if (m_holdBack)
        m_kept << text;
    else
        m_console.writeLines(text);
}

void CliMessages::show(const QString &text)
{
    write(text);
}

bool CliMessages::askOkCancel(const QString &text, DefaultButton)
{
    write(text + QStringLiteral("\n(Cancel)"));
    return false;
}

void CliMessages::release()
{
    for (const QString &text : std::as_const(m_kept))
        m_console.writeLines(text);
    // Emptied so that a second release() repeats nothing.
    m_kept.clear();
}

} // namespace modcfg
