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

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_callback;
    bool m_interrupted = false;
};

} // namespace modcfg
