#pragma once

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal through a signalfd, so
// the simulator ends from its event loop and can clean up after itself.
// blockSignals() must run before any thread starts.

#include <QObject>

class QSocketNotifier;

namespace modsim {

class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    // Blocks the watched signals for the whole process.
    static void blockSignals();

    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;
    bool isValid() const { return m_fd >= 0; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace modsim
