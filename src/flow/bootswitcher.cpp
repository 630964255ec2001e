#include "bootswitcher.h"

#include "deviceport.h"
#include "messages.h"
#include "portfailure.h"
#include "portlistmodel.h"
#include "portopenfailure.h"
#include "serialport.h"
#include "statusline.h"
#include "wait.h"

namespace modcfg {

BootSwitcher::BootSwitcher(PortListModel &ports, SerialPort &port, StatusLine &status,
                           Messages &messages)
    : m_ports(ports)
    , m_port(port)
    , m_status(status)
    , m_messages(messages)
{
}

FlowResult BootSwitcher::portFailure(Outcome outcome) const
{
    return FlowResult{outcome, QString(),
                      outcome == Outcome::PortError ? PortOpenFailureText(m_port)
                                                    : PortFailureText(m_port)};
}

FlowResult BootSwitcher::enterBoot()
{
    FlowResult result{Outcome::NoPort, QString(), QString()};
    const PortListEntry selected = m_ports.devListSelected();
    if (selected.text != NotFound) {
        m_ports.followSelectedIntoBootList();
        // Failures are ignored here: a port that is not set up does not open.
        (void)SetUpPort(m_port, selected.itemValue, QStringLiteral("300, N, 8, 1"));
        result = m_port.open() ? FlowResult{} : portFailure(Outcome::PortError);
        // The module sees the 300-baud setting while the port is open.
        Wait(500);
        m_port.close();
    }
    m_ports.UpdatePortList();
    return result;
}

FlowResult BootSwitcher::leaveBoot()
{
    FlowResult result{Outcome::NoPort, QString(), QString()};
    const PortListEntry selected = m_ports.bootListSelected();
    if (selected.text != NotFound) {
        m_ports.followSelectedIntoDevList();
        (void)SetUpPort(m_port, selected.itemValue, QStringLiteral("115200, N, 8, 1"));
        result = m_port.open() ? FlowResult{} : portFailure(Outcome::PortError);
        Wait(100);
        // The answer is not used; the exchange only brings the boot loader
        // into a known state.
        (void)m_terminal.SendCommand(QStringLiteral("GETSN"), m_port, m_status);
        Wait(200);
        QByteArray discarded;
        (void)m_port.read(discarded);
        // Written directly: the exchange would end the command with CR alone.
        const bool written = m_port.write(QByteArrayLiteral("RUN\r\n"));
        if (result.isDone() && !written)
            result = portFailure(Outcome::DeviceGone);
        Wait(200);
        QByteArray reply;
        if (m_port.read(reply)) {
            result.message = QString::fromLatin1(reply);
            m_messages.show(result.message);
        }
        m_port.close();
    }
    m_ports.UpdatePortList();
    return result;
}

} // namespace modcfg
