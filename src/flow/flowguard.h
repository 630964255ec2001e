#pragma once

// The one guard over the flows of a window (or of one command of the command
// line). A flow (readout, write, tree edit, update) holds a FlowGuard::Scope
// for its whole extent; while it does, isBusy() is true, and every control
// that could start another flow or change what the running one works on must
// be inert: the flows themselves refuse to start, and a window disables those
// controls on busyChanged(). A flow waits inside the event loop (command
// exchanges, waits, modal windows), so without the guard a click could start
// a second flow on the same port in the middle of the first.

#include <QObject>

namespace modcfg {

class FlowGuard : public QObject
{
    Q_OBJECT
public:
    explicit FlowGuard(QObject *parent = nullptr);

    bool isBusy() const { return m_depth > 0; }
    // Asks the running flow to end at its next step boundary (after the
    // current command exchange, wait, port selection or editor returns): it
    // skips its remaining steps and messages, closes its port and returns
    // Outcome::Stopped. Does nothing when no flow runs.
    void requestStop();
    bool isStopRequested() const { return m_stopRequested; }

    // Marks a flow as running from construction to destruction. Scopes may
    // nest (an editor opened by a tree event); the guard is idle again when
    // the outermost one ends, and the stop request is dropped then.
    class Scope
    {
    public:
        explicit Scope(FlowGuard &guard);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        FlowGuard &m_guard;
    };

signals:
    // requestStop() was called while a flow ran (for a flow that must pass
    // the request on, such as a running transfer).
    void stopRequested();
    // The guard became busy (a flow started) or idle (the last one ended).
    void busyChanged(bool busy);
    // The last running flow has ended. Delivered through the event loop once
    // the flow's call has returned, so a receiver may close the window and
    // destroy the flows.
    void idle();

private:
    int m_depth = 0;
    bool m_stopRequested = false;
};

} // namespace modcfg
