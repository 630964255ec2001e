#pragma once

// Where a system port's device hangs: the USB port it is plugged into, which
// stays the same from one plug to the next, and the device path that udev
// keeps for it (the device node itself, /dev/ttyACM0, is handed out in the
// order the devices arrive).

#include <QString>

namespace modcfg {

struct SystemPortLocation
{
    // The device's path below /sys/devices up to its USB interface
    // ("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"): the physical USB port
    // and the interface on it. Empty when the system does not say.
    QString usbPath;
    // /dev/serial/by-id/<name> when a link of that folder leads to the
    // device, else /dev/serial/by-path/<name> when one there does, else the
    // device path itself.
    QString stablePath;
};

// The folders the system describes its devices in; tests give folders of
// their own.
struct DeviceFolders
{
    QString sys = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
};

// The location of the port at devicePath (systemportlocation_unix.cpp).
SystemPortLocation LocateSystemPort(const QString &devicePath, const DeviceFolders &folders = {});

} // namespace modcfg
