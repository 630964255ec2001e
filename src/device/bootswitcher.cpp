#include "bootswitcher.h"

#include "messages.h"
#include "portlistmodel.h"
#include "serialport.h"
#include "statusline.h"
#include "terminal.h"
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

void BootSwitcher::setUpPort(int number, const QString &settings)
{
    // Failures are ignored here: a port that is not set up does not open.
    (void)m_port.setPortNumber(number);
    (void)m_port.setSettings(settings);
    m_port.setInputLen(0);
    m_port.setRThreshold(0);
    m_port.setSThreshold(0);
    m_port.setInBufferSize(8192);
    m_port.setOutBufferSize(8192);
}

void BootSwitcher::enterBoot()
{
    const PortListEntry selected = m_ports.devListSelected();
    if (selected.text != NotFound) {
        m_ports.followSelectedIntoBootList();
        setUpPort(selected.itemValue, QStringLiteral("300, N, 8, 1"));
        (void)m_port.open();
        // The module sees the 300-baud setting while the port is open.
        Wait(500);
        m_port.close();
    }
    m_ports.UpdatePortList();
}

void BootSwitcher::leaveBoot()
{
    const PortListEntry selected = m_ports.bootListSelected();
    if (selected.text != NotFound) {
        m_ports.followSelectedIntoDevList();
        setUpPort(selected.itemValue, QStringLiteral("115200, N, 8, 1"));
        (void)m_port.open();
        Wait(100);
        // The answer is not used; the exchange only brings the boot loader
        // into a known state.
        (void)SendCommand(QStringLiteral("GETSN"), m_port, m_status);
        Wait(200);
        QByteArray discarded;
        (void)m_port.read(discarded);
        // Written directly: the exchange would end the command with CR alone.
        (void)m_port.write(QByteArrayLiteral("RUN\r\n"));
        Wait(200);
        QByteArray reply;
        if (m_port.read(reply))
            m_messages.show(QString::fromLatin1(reply));
        m_port.close();
    }
    m_ports.UpdatePortList();
}

} // namespace modcfg
