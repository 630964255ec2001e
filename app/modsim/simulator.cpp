#include "simulator.h"

#include "modulestate.h"
#include "simoutput.h"

#include <cstdio>

namespace modsim {

namespace {

// The sender empties its input right after the end of a transfer; the report
// comes a little later so that the flasher's read finds it.
constexpr int kReportDelayMs = 200;

} // namespace

Simulator::Simulator(ModuleState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_writer(m_endpoint)
    , m_responder(state)
    , m_receiver(state.options())
{
    connect(&m_endpoint, &PtyEndpoint::received, this, &Simulator::onReceived);
    connect(&m_endpoint, &PtyEndpoint::baudRateChanged, this, &Simulator::onBaudRate);
    // The receiver's answers go straight to the endpoint, past m_writer and the pieces and spread
    // options.
    connect(&m_receiver, &XmodemReceiver::send, &m_endpoint, &PtyEndpoint::write);
    connect(&m_receiver, &XmodemReceiver::event, this,
            [](const QString &text) { printLine(QStringLiteral("xmodem ") + text); });
    connect(&m_receiver, &XmodemReceiver::finished, this, &Simulator::onTransferFinished);
    connect(&m_receiver, &XmodemReceiver::vanishRequested, this, &Simulator::vanish);
    // Both timers fire once per start; m_restartTimer gets its handler in restartInto(), where the
    // mode to enter is known.
    m_restartTimer.setSingleShot(true);
    m_reportTimer.setSingleShot(true);
    connect(&m_reportTimer, &QTimer::timeout, this, [this] {
        m_writer.send(m_report);
        m_report.clear();
    });
}

Simulator::~Simulator()
{
    shutdown();
}

// When either claim fails, the application's name is given back. If enter() fails afterwards, both
// names stay claimed until shutdown() or the destructor.
bool Simulator::start(QString *error)
{
    const SimOptions &o = m_state.options();
    if (!m_appRegistration.claim(o.appPort, error) ||
        !m_bootRegistration.claim(o.bootPort, error)) {
        m_appRegistration.release();
        return false;
    }
    if (!enter(o.mode == SimOptions::Mode::Boot ? Mode::Boot : Mode::App, error))
        return false;
    if (o.vanishAfterMs >= 0)
        QTimer::singleShot(o.vanishAfterMs, this, &Simulator::vanish);
    return true;
}

void Simulator::shutdown()
{
    // leave() does not touch this timer; left running, it would bring a port back after the
    // shutdown.
    m_restartTimer.stop();
    leave(true);
}

PortRegistration &Simulator::registration(Mode mode)
{
    return mode == Mode::Boot ? m_bootRegistration : m_appRegistration;
}

bool Simulator::enter(Mode mode, QString *error)
{
    const SimOptions &o = m_state.options();
    if (!m_endpoint.open(error))
        return false;
    const bool app = mode == Mode::App;
    PortRegistration &entry = registration(mode);
    const QString portName = entry.portName();
    const QString pnp = (app ? QStringLiteral("USB\\VID_C252&PID_1701\\")
                             : QStringLiteral("USB\\VID_0483&PID_5740\\")) +
                        (o.noUsbSerial ? QString() : o.serial);
    const QString description = app ? QStringLiteral("Simulated module (application)")
                                    : QStringLiteral("Simulated module (boot loader)");
    if (!entry.publish(pnp, description, m_endpoint.devicePath(), o.usbPort, error)) {
        m_endpoint.close();
        return false;
    }
    m_mode = mode;
    m_leaving = false;
    printLine(QStringLiteral("ready ") + (app ? QStringLiteral("app ") : QStringLiteral("boot ")) +
              portName + u' ' + m_endpoint.devicePath());
    return true;
}

// Works with m_mode None too: nothing is withdrawn and no gone line is printed, so the destructor
// after shutdown() reports nothing twice.
void Simulator::leave(bool giveUpNames)
{
    // Pending output and half-read input belong to the old line and must not reach the next mode's
    // port.
    m_reportTimer.stop();
    m_report.clear();
    m_receiver.stop();
    m_writer.clear();
    (void)m_responder.takeRest();
    const bool wasRegistered = m_mode != Mode::None && registration(m_mode).isPublished();
    const QString portName = wasRegistered ? registration(m_mode).portName() : QString();
    // Unregister first: a scan must never find an entry whose line is dead.
    if (m_mode != Mode::None)
        registration(m_mode).withdraw();
    m_endpoint.close();
    m_mode = Mode::None;
    m_leaving = false;
    if (giveUpNames) {
        m_appRegistration.release();
        m_bootRegistration.release();
    }
    if (wasRegistered)
        printLine(QStringLiteral("gone ") + portName);
}

void Simulator::restartInto(Mode mode)
{
    leave();
    // The handler of an earlier restart captured its own mode; if it stayed connected, one timeout
    // would call enter() more than once.
    m_restartTimer.disconnect();
    connect(&m_restartTimer, &QTimer::timeout, this, [this, mode] {
        QString error;
        if (!enter(mode, &error))
            emit fatalError(error);
    });
    m_restartTimer.start(m_state.options().restartDelayMs);
}

void Simulator::vanish()
{
    if (m_vanished)
        return;
    m_vanished = true;
    m_restartTimer.stop();
    // Gone for good: the names are free for another simulator.
    leave(true);
}

void Simulator::onBaudRate(int baud)
{
    // The application restarts into its boot loader when its port is opened
    // at 300 baud; the boot loader itself is talked to at that speed.
    if (m_mode == Mode::App && baud == 300)
        restartInto(Mode::Boot);
}

void Simulator::onReceived(const QByteArray &bytes)
{
    if (m_mode != Mode::Boot || m_leaving)
        return; // the application speaks no protocol
    if (m_receiver.isActive()) {
        m_receiver.feed(bytes);
        return;
    }
    const SimOptions &o = m_state.options();
    m_responder.append(bytes);
    // One batch of bytes may yield several replies, handled in order. The cases that return stop
    // early because the line is going or the receiver takes over the input.
    while (const std::optional<LineResponder::Reply> reply = m_responder.next()) {
        printLine(QStringLiteral("command ") + reply->command);
        switch (reply->action) {
        case LineResponder::Reply::Action::Vanish:
            vanish();
            return;
        case LineResponder::Reply::Action::None:
            m_writer.send(reply->bytes, o.pieces, o.spreadMs);
            break;
        case LineResponder::Reply::Action::Run:
            m_writer.send(reply->bytes, o.pieces, o.spreadMs);
            // A hang-up throws away what the program has not read yet, so
            // the line stays up a moment for the answer to be read.
            m_leaving = true;
            // With the default 400 ms and 50 ms of paced output left, the restart comes after 450
            // ms. If the module vanishes meanwhile, leave() has cleared m_leaving and the handler
            // does nothing.
            QTimer::singleShot(o.runDelayMs + m_writer.remainingMs(), this, [this] {
                if (m_leaving && m_mode == Mode::Boot)
                    restartInto(Mode::App);
            });
            return;
        case LineResponder::Reply::Action::Boot:
            m_writer.send(reply->bytes);
            m_receiver.start();
            // Bytes that arrived behind the command already belong to the transfer; left in the
            // responder, they would be read as command text.
            m_receiver.feed(m_responder.takeRest());
            return;
        }
    }
}

void Simulator::onTransferFinished(bool ok, const QByteArray &image, const QString &reason)
{
    if (ok) {
        QString error;
        const QString path = m_state.storeImage(image, &error);
        if (path.isEmpty()) {
            std::fprintf(stderr, "modsim: %s\n", qPrintable(error));
            m_report =
                "Firmware received: " + QByteArray::number(image.size()) + " bytes, not stored\r\n";
        } else {
            printLine(QStringLiteral("image ") + QString::number(image.size()) + u' ' + path);
            // usesCrc() still describes this transfer, since only start() changes it. Three
            // 1024-byte blocks are reported as 3072 bytes.
            m_report = "Firmware received: " + QByteArray::number(image.size()) + " bytes, " +
                       (m_receiver.usesCrc() ? "CRC OK" : "checksum OK") + "\r\n";
        }
    } else {
        m_report = "Firmware not received: " + reason.toLatin1() + "\r\n";
    }
    // leave() stops this timer and clears the text, so a hang-up within the delay drops the
    // report.
    m_reportTimer.start(kReportDelayMs);
}

} // namespace modsim
