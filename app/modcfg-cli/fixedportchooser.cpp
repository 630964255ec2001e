/*
 * Answers every request for a port with one stored name.
 */
#include "fixedportchooser.h"

namespace modcfg {

FixedPortChooser::FixedPortChooser(const QString &portName)
    : m_portName(portName)
{
}

QString FixedPortChooser::choosePort()
{
    return m_portName;
}

} // namespace modcfg
