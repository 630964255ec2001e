#pragma once

#include "messages.h"

#include <QStringList>

namespace modcfg {

class Console;

// The flows' message boxes on the command line: each text goes to standard
// error as it stands. Nobody can press a button here: an OK/Cancel question
// is answered with Cancel (the flows are set up so that they do not ask).
// How a flow ended is told by its result, never by these texts.
class CliMessages : public Messages
{
public:
    // console must outlive this object.
    explicit CliMessages(Console &console);

    void show(const QString &text) override;
    bool askOkCancel(const QString &text, DefaultButton defaultButton) override;

    // --quiet: texts are kept back from now on, for release() when the
    // command fails and drop() when it succeeds.
    void holdBack() { m_holdBack = true; }
    // Writes the texts kept back, in their order.
    void release();
    void drop() { m_kept.clear(); }

private:
    void write(const QString &text);

    Console &m_console;
    bool m_holdBack = false;
    QStringList m_kept;
};

} // namespace modcfg
