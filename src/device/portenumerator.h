#pragma once

// The list of the machine's serial ports, as discovery reads it.

#include <QList>
#include <QString>

namespace modcfg {

// One serial port as the enumeration delivers it.
struct PortRecord
{
    QString DeviceID;    // the port name, "COM" + number ("COM7")
    QString PNPDeviceID; // device instance path; USB ports: USB\VID_xxxx&PID_yyyy\serial
    QString Description; // ends with the device path ("... on /dev/ttyACM0")
    // The device path that stays with the module: /dev/serial/by-id/...,
    // else /dev/serial/by-path/..., else the device path itself.
    QString stablePath = {};
    // The USB port the device hangs on: its path below /sys/devices up to
    // its USB interface ("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"). Empty
    // when not known (not a USB device, a simulator told none).
    QString usbPath = {};
};

// The outcome of one walk over the ports.
struct PortEnumeration
{
    // false: the enumeration could not be started at all; errorNumber and
    // errorText say why and records is empty.
    bool ok = true;
    // true: the walk stopped part way (records holds what came before).
    bool walkFailed = false;
    int errorNumber = 0;
    QString errorText;
    QList<PortRecord> records; // in the order delivered
};

class PortEnumerator
{
public:
    virtual ~PortEnumerator() = default;
    // Walks the ports once. Every port delivered has been entered in the
    // enumerator's port table, so its DeviceID opens it.
    virtual PortEnumeration enumerate() = 0;
};

} // namespace modcfg
