#pragma once

// The two switching sequences of the port selection window: ask a running
// module to restart into its boot loader ("Enter Boot") and tell a boot
// loader to start the application ("Leave Boot"). Both ignore every failing
// step, go on with the next one, and end with a rescan of the port lists;
// what failed is still told in the result.

#include "outcome.h"
#include "terminal.h"

#include <QString>

namespace modcfg {

class Messages;
class PortListModel;
class SerialPort;
class StatusLine;

class BootSwitcher
{
public:
    // All four must outlive the switcher. port is the window's own port; it
    // is closed except while a sequence runs.
    BootSwitcher(PortListModel &ports, SerialPort &port, StatusLine &status, Messages &messages);

    // Opens the running list's selected port at 300 baud for 500 ms (the
    // module takes the line setting as its restart request), closes it and
    // rescans; the boot list selects the module once it shows up there.
    // "Not Found" only rescans (NoPort). A port that did not open gives
    // PortError with the reason as detail.
    FlowResult enterBoot();
    // Opens the boot list's selected port at 115200 baud, exchanges GETSN,
    // writes "RUN" CR LF, shows what the module replied (the result's
    // message), closes and rescans; the running list selects the module once
    // it shows up there. "Not Found" only rescans (NoPort). A port that did
    // not open gives PortError, one that failed on the way DeviceGone, each
    // with the reason as detail (DeviceGone: PortFailureText()).
    FlowResult leaveBoot();

private:
    FlowResult portFailure(Outcome outcome) const;

    PortListModel &m_ports;
    SerialPort &m_port;
    StatusLine &m_status;
    Messages &m_messages;
    Terminal m_terminal;
};

} // namespace modcfg
