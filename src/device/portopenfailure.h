#pragma once

#include "serialporterror.h"

#include <QString>

namespace modcfg {

class SerialPort;

// Why a port did not open, in words a technician can act on. A serial
// port reports a device without the rights and a device that another
// program holds alike (SerialPortError::Permission); the rights are asked of the file system here,
// and a missing right names the installed udev rules that grant it (their path comes from the
// install prefix) and the dialout group.
QString PortOpenFailureText(const QString &portName, const QString &path, SerialPortError error,
                            const QString &reason);

// True when the file system refuses this user reading and writing path (an
// empty path, a missing file and other failures are not a lack of rights).
// In portopenfailure_unix.cpp.
bool LacksAccessRights(const QString &path);

// The same for port after its open() failed, with its port name and device.
QString PortOpenFailureText(const SerialPort &port);

} // namespace modcfg
