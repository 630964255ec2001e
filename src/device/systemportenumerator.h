#pragma once

#include "portenumerator.h"

#include <QString>

namespace modcfg {

class PortTable;

// The system's serial ports. On Unix (systemportenumerator_unix.cpp) as Qt
// Serial Port finds them; port names come from the port table, which gets
// every port of a walk with its USB identity and the USB port it hangs on.
// On Windows (systemportenumerator_win.cpp) the ports class of the device
// manager, with the system's own port names (COM3 stays COM3). A port with
// USB identifiers gets the PNP identity USB\VID_xxxx&PID_yyyy\serial
// (upper-case hex), any other SERIAL\<name>. Each record carries the
// device's stable path.
class SystemPortEnumerator : public PortEnumerator
{
public:
    // table must outlive the enumerator.
    explicit SystemPortEnumerator(PortTable &table);

    PortEnumeration enumerate() override;

    // The PNP identity of a port: USB\VID_xxxx&PID_yyyy\serial with four
    // upper-case hex digits each when it has USB identifiers, else
    // SERIAL\portName.
    static QString pnpDeviceID(bool hasUsbIdentifiers, quint16 vendor, quint16 product,
                               const QString &serialNumber, const QString &portName);

private:
    PortTable &m_table;
};

} // namespace modcfg
