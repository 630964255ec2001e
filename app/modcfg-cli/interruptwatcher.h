#pragma once

// Ctrl-C and SIGTERM on the command line: the first one asks the running
// flow to stop at its next step (a transfer sends its cancel, the port is
// closed). A command that has not ended a second later, and any command at
// a second signal, ends at once with exit status 130.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace modcfg {

class InterruptWatcher : public QObject
{
    Q_OBJECT
public:
    // One per program; installs the handlers for SIGINT and SIGTERM.
    InterruptWatcher();
    ~InterruptWatcher() override;

    // Called (from the event loop, never from the signal handler) when the
    // first signal arrives; replaces the previous callback.
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    bool isInterrupted() const { return m_interrupted; }

    // The line the program ends with when the grace is over (or at a second
    // signal): "modcfg-cli: interrupted", then note on a line of its own
    // when one is set (nullptr: none). note must live until the program
    // ends (a literal); it may be set at any time.
    static void setGraceNote(const char *note);

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_callback;
    bool m_interrupted = false;
};

} // namespace modcfg
