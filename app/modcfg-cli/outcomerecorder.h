#pragma once

// Turns what the flows tell the technician into modcfg-cli's exit status.
// The flows report failures only as texts (message boxes, the status line);
// the command line classifies those texts here. The first failure of a run
// (or since reset()) decides the status: a later text is usually only a
// consequence of it (a module that does not answer makes its option
// definitions unreadable as well).

#include "exitstatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace modcfg {

class OutcomeRecorder
{
public:
    // The failure class a message names, or nothing for every other text
    // (confirmations, a module's reply).
    static std::optional<ExitStatus> classifyMessage(const QString &text);
    // The failure class a status line text names ("No answer").
    static std::optional<ExitStatus> classifyStatus(const QString &text);

    void noteMessage(const QString &text);
    void noteStatus(const QString &text);
    // A failure found by the command line itself.
    void fail(ExitStatus status);

    bool hasFailed() const { return m_status != ExitStatus::Success; }
    // The first failure noted (Success when none).
    ExitStatus status() const { return m_status; }
    // Whether a failure of that class was noted at all, first or not.
    bool saw(ExitStatus status) const { return m_seen.contains(status); }
    // Forgets the failures noted so far (a new step starts).
    void reset()
    {
        m_status = ExitStatus::Success;
        m_seen.clear();
    }

private:
    ExitStatus m_status = ExitStatus::Success;
    QList<ExitStatus> m_seen;
};

} // namespace modcfg
