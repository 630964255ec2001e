#pragma once

// "Write": the technician chooses a module in boot mode and the edited
// configuration goes to it with "SETAPPCFG ".

#include "outcome.h"
#include "terminal.h"

#include <QObject>

namespace modcfg {

class FlowGuard;
class Messages;
class ModuleConfiguration;
class PortChooser;
class SerialPort;
class StatusLine;

class ConfigWrite : public QObject
{
    Q_OBJECT
public:
    // The references are borrowed and must outlive the object. devicePort
    // is closed except while writeConfig() runs.
    ConfigWrite(SerialPort &devicePort, PortChooser &ports, Messages &messages, StatusLine &status,
                ModuleConfiguration &configuration, FlowGuard &guard, QObject *parent = nullptr);

    // Chooses the port, opens it, waits a second and sends "SETAPPCFG " with
    // the write box's hex. Outcomes with the message shown: Done ("Config
    // written successfully!"), NoPort ("Cant find device in boot mode"),
    // PortError ("COMPort Error"; detail: why), EmptyConfiguration ("Error!
    // Config was not set" CR LF "Wrong data context!"), ConfigRefused (the
    // module answered something else than OK: "Error! Config was not set
    // !"), NoAnswer and DeviceGone (the same message; DeviceGone's detail
    // and the status line name the device that went away), Stopped, Busy.
    FlowResult writeConfig();

    // True while the write runs: no control of the window may react then.
    bool isRunning() const { return m_running; }

signals:
    void changed();

private:
    FlowResult run();
    FlowResult show(Outcome outcome, const QString &text, const QString &detail = {});
    bool stopping() const;

    SerialPort &m_port;
    PortChooser &m_ports;
    Messages &m_messages;
    StatusLine &m_status;
    ModuleConfiguration &m_configuration;
    FlowGuard &m_guard;
    Terminal m_terminal;
    bool m_running = false;
};

} // namespace modcfg
