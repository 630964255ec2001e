#pragma once

// One simulated module: its application, which only listens for the
// 300-baud restart request, and its boot loader, which answers the command
// line and receives firmware. Each mode has its own pseudo-terminal, port
// name and USB identity; a restart hangs up one, waits, and registers the
// other, as a real module drops off the bus and comes back. Both port names
// are claimed at the start and held until the simulator ends.

#include "lineresponder.h"
#include "pacedwriter.h"
#include "portregistration.h"
#include "ptyendpoint.h"
#include "xmodemreceiver.h"

#include <QObject>
#include <QTimer>

namespace modsim {

class ModuleState;

class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(ModuleState &state, QObject *parent = nullptr);
    ~Simulator() override;

    // Claims both port names and registers the module in its start mode;
    // false with a text on failure (a name held by another simulator).
    [[nodiscard]] bool start(QString *error);
    // Unregisters, closes the line and gives up both port names (also done
    // by the destructor).
    void shutdown();

signals:
    // The module could not come back after a restart; the simulator ends.
    void fatalError(const QString &text);

private:
    enum class Mode { None, App, Boot };

    PortRegistration &registration(Mode mode);

    [[nodiscard]] bool enter(Mode mode, QString *error);
    // Hangs up and unregisters the port; giveUpNames: both port names too.
    void leave(bool giveUpNames = false);
    void restartInto(Mode mode);
    void vanish();
    void onReceived(const QByteArray &bytes);
    void onBaudRate(int baud);
    void onTransferFinished(bool ok, const QByteArray &image, const QString &reason);

    ModuleState &m_state;
    PtyEndpoint m_endpoint;
    PacedWriter m_writer;
    PortRegistration m_appRegistration;
    PortRegistration m_bootRegistration;
    LineResponder m_responder;
    XmodemReceiver m_receiver;
    Mode m_mode = Mode::None;
    bool m_leaving = false; // RUN answered, the line is about to go
    bool m_vanished = false;
    QTimer m_restartTimer;
    QTimer m_reportTimer;
    QByteArray m_report;
};

} // namespace modsim
