#pragma once

// "Write": the technician sees what will change in the module and agrees,
// chooses a module in boot mode, the module's serial number is checked
// against the module that was read, the edited configuration goes to it with
// "SETAPPCFG ", and what the module then holds is read back and compared.

#include "configurationchanges.h"
#include "outcome.h"
#include "steadyclock.h"
#include "terminal.h"

#include <QList>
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

    // What to do when the chosen module's serial number is not that of the
    // module read: ask the technician (the window), refuse (the command
    // line), or write all the same (the command line's --force).
    enum class OtherModule { Ask, Refuse, Write };

    // Ask (the default): the change list is a question with OK and Cancel;
    // otherwise it is only shown and the write goes on.
    void setConfirmChanges(bool confirm) { m_confirmChanges = confirm; }
    void setOtherModule(OtherModule policy) { m_otherModule = policy; }
    // On (the default): after the module's "OK" its configuration is read
    // back with "GETAPPCFG" and compared with what was sent.
    void setVerify(bool verify) { m_verify = verify; }
    // Off (the default): a configuration whose identifier belongs to none of
    // the module's predefined configurations is refused before anything is
    // sent (the module could not be edited afterwards). The command line's
    // --force turns it on.
    void setWriteUnknownIdentifier(bool write) { m_writeUnknownIdentifier = write; }
    // The clock of the second between opening the port and sending, and of
    // the read time-outs (the machine's until this is called); it must
    // outlive the object.
    void setClock(Clock &clock) { m_clock = &clock; }

    // The changes a write would make now: the write box against what the
    // module holds (ModuleConfiguration::moduleCfg()).
    QList<ConfigurationChange> changes() const;
    // The line a write would send now ("SETAPPCFG " and the write box's hex,
    // without the CR); empty when the write box holds no hex.
    QString commandText() const;

    // Refuses a configuration of an unknown identifier (ValueRefused, nothing
    // sent; see setWriteUnknownIdentifier()), shows the changes (none: "No
    // changes..." and NoChanges, nothing sent; Cancel: Declined), chooses the port, opens it, waits
    // a second, asks the module for its serial number, sends "SETAPPCFG " with the write box's hex
    // and reads the configuration back. Outcomes with the message shown: Done ("Config written and
    // verified", or without verification "Config written successfully!"), NoChanges, Declined,
    // NoPort ("Cant find device in boot mode"), PortError ("COMPort Error"; detail: why),
    // EmptyConfiguration ("Error! Config was not set" CR LF "Wrong data
    // context!"), WrongModule (another serial number, refused; nothing
    // written), ConfigRefused (the module answered something else than OK:
    // "Error! Config was not set !"), NoAnswer and DeviceGone (to GETSN:
    // "Error! Config was not set !", nothing was sent; to SETAPPCFG: the
    // module may hold the new configuration and must be read again; to the
    // read-back: the configuration was written but not read back;
    // DeviceGone's detail and the status line name the device that went
    // away), VerifyFailed (detail: the first differing bytes), Stopped, Busy.
    // After the module's "OK" the module's configuration (moduleCfg()) is
    // what was sent, or what was read back, when the module written is the
    // one read; a write to another module (agreed to, or forced) leaves
    // moduleCfg() as it was, so the changes still count as unwritten.
    FlowResult writeConfig();

    // True while the write runs: no control of the window may react then.
    bool isRunning() const { return m_running; }
    // The last write sent "SETAPPCFG " to a module (whatever it answered).
    bool wasSent() const { return m_sent; }

signals:
    void changed();

private:
    FlowResult run();
    FlowResult checkModule();
    FlowResult verify(const QByteArray &sent);
    // The module written holds configuration: it becomes moduleCfg() when
    // that module is the one read.
    void moduleHolds(const QByteArray &configuration);
    FlowResult show(Outcome outcome, const QString &text, const QString &detail = {});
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
    bool m_running = false;
    bool m_sent = false;
    // The module written is not the one read (written all the same).
    bool m_toOtherModule = false;
    bool m_confirmChanges = true;
    OtherModule m_otherModule = OtherModule::Ask;
    bool m_verify = true;
    bool m_writeUnknownIdentifier = false;
};

} // namespace modcfg
