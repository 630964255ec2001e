#pragma once

// Ctrl-C and SIGTERM on the command line: the first one asks the running
// flow to stop at its next step (a transfer sends its cancel, the port is
// closed); a second one ends the program at once, as usual.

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
