#pragma once

#include "messages.h"

namespace modcfg {

class Console;
class OutcomeRecorder;

// The flows' message boxes on the command line: each text goes to standard
// error as it stands, and the recorder classifies it for the exit status.
// Nobody can press a button here: an OK/Cancel question is answered with
// Cancel (the flows are set up so that they do not ask).
class CliMessages : public Messages
{
public:
    // Both must outlive this object.
    CliMessages(Console &console, OutcomeRecorder &recorder);

    void show(const QString &text) override;
    bool askOkCancel(const QString &text) override;

    // The last text shown, empty before the first.
    QString lastText() const { return m_lastText; }

private:
    QString m_lastText;
    Console &m_console;
    OutcomeRecorder &m_recorder;
};

} // namespace modcfg
