#pragma once

// "Read info": the technician chooses a module in boot mode, its port is
// opened at "300, N, 8, 1", the eleven identity and configuration commands
// are sent one after the other, the answers fill the identity boxes and the
// configuration loading runs on them.

#include "deviceinfo.h"
#include "outcome.h"
#include "steadyclock.h"
#include "terminal.h"

#include <QObject>
#include <QStringList>

namespace modcfg {

class FlowGuard;
class Messages;
class ModuleConfiguration;
class PortChooser;
class SerialPort;
class StatusLine;

class Readout : public QObject
{
    Q_OBJECT
public:
    // The references are borrowed and must outlive the object. devicePort
    // is closed except while readInfo() runs.
    Readout(SerialPort &devicePort, PortChooser &ports, Messages &messages, StatusLine &status,
            ModuleConfiguration &configuration, FlowGuard &guard, QObject *parent = nullptr);

    // Runs the readout (Busy at once while another flow runs). Outcomes:
    // Declined (the technician kept the unwritten changes of the edited
    // configuration; nothing done), Cancelled or NoPort (no usable port chosen, nothing shown),
    // PortError
    // ("CommPort Error"; detail: why the port did not open), Stopped,
    // DeviceGone (an exchange failed: the device went away; detail and the
    // status line: PortFailureText(), which names it), NoAnswer (a command got "No answer"; detail
    // names them), else the configuration loading's outcome. The message is the last one shown.
    // Failures of single commands do not end the readout: the answers received are shown and loaded
    // all the same, unless the document (GETINFOFILE) or the configuration (GETAPPCFG) is among
    // them: nothing is loaded then, and no message shown.
    FlowResult readInfo();

    // The answers of the last readout that got all eleven, as the identity
    // boxes show them (trimmed, AppInfo as received, AppCfg as received
    // trimmed): empty before the first one.
    const DeviceInfo &answers() const { return m_answers; }
    // The commands of that readout that got "No answer", and those whose
    // exchange failed, in the order sent.
    const QStringList &unanswered() const { return m_unanswered; }
    const QStringList &failed() const { return m_failed; }
    // A readout has run ("Update" is offered from then on).
    bool hasRun() const { return m_hasRun; }

    // The clock of the pause after opening the port and of the read
    // time-outs (the machine's until this is called); it must outlive the
    // object.
    void setClock(Clock &clock) { m_clock = &clock; }

signals:
    void changed();

private:
    FlowResult run();
    bool stopping() const;

    SerialPort &m_port;
    PortChooser &m_ports;
    Messages &m_messages;
    StatusLine &m_status;
    ModuleConfiguration &m_configuration;
    FlowGuard &m_guard;
    SteadyClock m_steadyClock;
    Clock *m_clock = &m_steadyClock;
    Terminal m_terminal{[this] { return m_clock->nowMs(); }};

    DeviceInfo m_answers;
    QStringList m_unanswered;
    QStringList m_failed;
    bool m_hasRun = false;
};

} // namespace modcfg
