/*
 * Forwards a write first and tells the watcher, if there is one, only after the port accepted it.
 */
#include "watchedserialport.h"

namespace modcfg {

WatchedSerialPort::WatchedSerialPort(SerialPort &port, Watcher watcher)
    : m_port(port)
    , m_watcher(std::move(watcher))
{
}

bool WatchedSerialPort::write(const QByteArray &data)
{
    const bool written = m_port.write(data);
    if (written && m_watcher)
        m_watcher(data);
    return written;
}

} // namespace modcfg
