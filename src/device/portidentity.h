#pragma once

// Who a system port is, as far as its number goes: a module keeps its port
// number while it stays the same USB device (vendor, product and USB serial
// number) in the same place, and when it is plugged into another USB port.

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace modcfg {

// What a port number is kept for.
struct PortKey
{
    bool usb = false; // vendor, product and serial are the device's USB identity
    quint16 vendor = 0;
    quint16 product = 0;
    QString serial;   // the USB serial number, may be empty
    QString location; // the USB port it hangs on, or its device node when that is not known

    bool operator==(const PortKey &) const = default;
    // The same USB device, wherever it is plugged in: same vendor, product
    // and a serial number that is not empty.
    bool isSameUsbDevice(const PortKey &other) const
    {
        return usb && other.usb && vendor == other.vendor && product == other.product &&
               !serial.isEmpty() && serial == other.serial;
    }
};

inline size_t qHash(const PortKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.usb, key.vendor, key.product, key.serial, key.location);
}

// One system port as discovery finds it.
struct SystemPortIdentity
{
    QString devicePath; // /dev/ttyACM0
    bool usb = false;   // has USB vendor and product identifiers
    quint16 vendor = 0;
    quint16 product = 0;
    QString serial;  // the USB serial number, may be empty
    QString usbPath; // the USB port it hangs on (its path below /sys/devices), empty when unknown

    PortKey key() const
    {
        return PortKey{usb, usb ? vendor : quint16(0), usb ? product : quint16(0),
                       usb ? serial : QString(), usbPath.isEmpty() ? devicePath : usbPath};
    }
};

} // namespace modcfg
