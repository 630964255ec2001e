#pragma once

#include <QString>

namespace modcfg {

class SerialPort;

// The line settings of the readout, the write and the firmware update.
inline const QString DevicePortSettings = QStringLiteral("300, N, 8, 1");

// Sets port up as the flows do before they open it: port number, line
// settings, read size 0, thresholds 0, buffers of 8192 bytes, in this order.
// False when the number or the settings were refused (the port then does
// not open); the remaining steps are carried out all the same.
bool SetUpPort(SerialPort &port, int number, const QString &settings = DevicePortSettings);

} // namespace modcfg
