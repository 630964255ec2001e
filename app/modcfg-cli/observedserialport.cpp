/*
 * Adds an explanation and a recorded failure to opening a port.
 */
#include "observedserialport.h"

#include "console.h"
#include "outcomerecorder.h"
#include "portopenfailure.h"

namespace modcfg {

ObservedSerialPort::ObservedSerialPort(SerialPort &port, Console &console,
                                       OutcomeRecorder &recorder)
    : m_port(port)
    , m_console(console)
    , m_recorder(recorder)
{
}

bool ObservedSerialPort::open()
{
    if (m_port.open())
        return true;
    // The text is built from the port right after the failed attempt, before another call can
    // change its error state.
    m_console.writeLines(PortOpenFailureText(m_port));
    m_recorder.fail(ExitStatus::PortError);
    return false;
}

} // namespace modcfg
