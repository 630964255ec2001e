#pragma once

// The commands of modcfg-cli. Each one drives the flow the window would run
// (discovery and the port lists, the boot switching sequences, the readout
// and write, the firmware update) through the command line's seams, and
// turns the flow's outcome into an exit status.

#include "climessages.h"
#include "clioptions.h"
#include "clistatusline.h"
#include "exitstatus.h"
#include "flowguard.h"
#include "interruptwatcher.h"
#include "jsonreport.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "systemserialport.h"
#include "watchedserialport.h"

#include <QString>

#include <memory>
#include <optional>

namespace modcfg {

class Console;
class RecordingPortEnumerator;
struct ConfigurationChange;
struct ReadSession;

class CliCommands
{
public:
    // console must outlive this object; standard output takes the results.
    CliCommands(const CliOptions &options, Console &console);
    ~CliCommands();

    ExitStatus run();

private:
    ExitStatus list();
    ExitStatus switchMode(bool enterBoot);
    ExitStatus read();
    ExitStatus write();
    ExitStatus flash();

    // Rescans and turns the PORT argument into its port name; a device path
    // that no scan lists is entered in the port table. Nothing (after the
    // message) when there is no such port.
    std::optional<QString> resolvePort(ExitStatus &status);
    std::optional<QString> findPort(ExitStatus &status);
    // Refuses a port whose module runs its application (the readout, the
    // write and the update need the boot loader).
    bool refuseRunningModule(const QString &name);
    // Shows text and returns status.
    ExitStatus fail(ExitStatus status, const QString &text);
    // The line that says what a command did, unless --quiet.
    void tell(const QString &text);
    // The exit status of a flow's result; says why a port failed. The result
    // goes into the JSON document.
    ExitStatus finish(const FlowResult &result);
    // The same without the JSON document.
    ExitStatus statusOf(const FlowResult &result);
    // After a flow: the status for a stop by Ctrl-C, when one came.
    std::optional<ExitStatus> interrupted();
    // Reads the module, stoppable by Ctrl-C.
    FlowResult readModule(ReadSession &session);
    // write --json: the changes and the command the write would send.
    void recordChanges(const QList<ConfigurationChange> &changes, const QString &command);
    // read --save: the configuration read goes into the file.
    ExitStatus saveConfiguration(ReadSession &session, const FlowResult &read);
    // Writes text to standard output as it is; a write that fails makes the
    // command end with ExitStatus::Failed.
    void print(const QString &text);

    const CliOptions &m_options;
    Console &m_console;
    CliMessages m_messages;
    CliStatusLine m_status;
    PortTable m_table;
    FlowGuard m_guard;
    RecordingPortEnumerator *m_enumerator; // owned by m_ownedEnumerator
    std::unique_ptr<PortEnumerator> m_ownedEnumerator;
    PortListModel m_ports;
    SystemSerialPort m_systemPort;
    // The port every flow uses: the system's, telling the status line what
    // is sent.
    WatchedSerialPort m_port;
    InterruptWatcher m_interrupt;
    QString m_outputError; // why standard output took no results, once it failed
    // --json: what the command prints (read prints its own report).
    JsonReport m_json;
};

} // namespace modcfg
