#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace modcfg {

// A port as far as telling which module hangs on it goes.
struct PortPlace
{
    QString name;    // "COM202"
    QString serial;  // the USB serial, empty when the device has none
    QString usbPath; // the USB port it hangs on, empty when not known
};

// The ports among fresh (listed now, not before the switch) that can be the
// module that was at module before it restarted under its other identity.
// Where both know their USB port, the same USB device (a restarted module
// comes back on its USB port, maybe on another interface of it) decides;
// otherwise the same USB serial does. A module with neither has no new port
// it can be told by: none is returned.
QStringList PortsOfReturningModule(const PortPlace &module, const QList<PortPlace> &fresh);

} // namespace modcfg
