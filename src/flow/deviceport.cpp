/*
 * Applies one common configuration to a serial port before it is opened.
 */
#include "deviceport.h"

#include "serialport.h"

namespace modcfg {

bool SetUpPort(SerialPort &port, int number, const QString &settings)
{
    bool ok = port.setPortNumber(number);
    // The call stands left of &&, so the settings are applied even after a refused number.
    ok = port.setSettings(settings) && ok;
    port.setInputLen(0);
    port.setRThreshold(0);
    port.setSThreshold(0);
    port.setInBufferSize(8192);
    port.setOutBufferSize(8192);
    return ok;
}

} // namespace modcfg
