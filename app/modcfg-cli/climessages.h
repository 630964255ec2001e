#pragma once

#include "messages.h"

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
    bool askOkCancel(const QString &text) override;

private:
    Console &m_console;
};

} // namespace modcfg
