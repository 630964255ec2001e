#pragma once

// What every command of modcfg-cli works with: the options, standard error
// and standard output, the port lists and the port, the stop by a signal,
// and the JSON document; with the steps the commands share (finding the
// port, ending with a flow's result).

#include "climessages.h"
#include "clioptions.h"
#include "clistatusline.h"
#include "flowguard.h"
#include "interruptwatcher.h"
#include "jsonreport.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "systemserialport.h"

#include <QString>

#include <memory>
#include <optional>

namespace modcfg {

class Console;
class RecordingPortEnumerator;
struct ReadSession;

class CommandContext
{
public:
    // console must outlive this object; standard output takes the results.
    CommandContext(const CliOptions &options, Console &console);
    ~CommandContext();
    CommandContext(const CommandContext &) = delete;
    CommandContext &operator=(const CommandContext &) = delete;

    // Rescans and turns the PORT argument into its port name (and into the
    // JSON document). Nothing, with result set, when there is no such port.
    std::optional<QString> resolvePort(FlowResult &result);
    // The same for a port whose module must be in its boot loader (the
    // readout, the write and the update): NoPort, after the messages, when
    // the module on it runs its application.
    std::optional<QString> resolveBootLoaderPort(FlowResult &result);
    // One message on standard error (with --quiet, kept back until the
    // command fails).
    void say(const QString &text);
    // Shows text and returns it as the message of outcome.
    FlowResult fail(Outcome outcome, const QString &text);
    // The line that says what a command did, unless --quiet.
    void tell(const QString &text);
    // The command's end with a flow's result: the result goes into the JSON
    // document, then settle().
    FlowResult finish(const FlowResult &result);
    // The command's end with a flow's result: Interrupted when a signal
    // came; says why a port failed.
    FlowResult settle(const FlowResult &result);
    // After a flow: Interrupted (after the message) when a signal came.
    std::optional<FlowResult> interrupted();
    // Reads the module, stoppable by a signal.
    FlowResult readModule(ReadSession &session);
    // Writes text to standard output as it is; a write that fails is
    // remembered (outputError()).
    void print(const QString &text);
    // Standard output was closed when the program started (it takes
    // nothing).
    void setStandardOutputClosed() { m_outputClosed = true; }
    // Why standard output took no results, once it failed; empty before.
    const QString &outputError() const { return m_outputError; }

    const CliOptions &options;
    Console &console;
    CliMessages messages;
    CliStatusLine status;
    PortTable table;
    FlowGuard guard;

private:
    std::unique_ptr<RecordingPortEnumerator> m_enumerator;

public:
    const RecordingPortEnumerator &enumerator;
    PortListModel ports;
    // The port every flow uses.
    SystemSerialPort port;
    InterruptWatcher interrupt;
    // --json: what the command prints.
    JsonReport json;

private:
    QString m_outputError;
    bool m_outputClosed = false;
};

// The index of the entry named name in list, or -1.
int IndexOf(const QList<PortListEntry> &list, const QString &name);

} // namespace modcfg
