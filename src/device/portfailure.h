#pragma once

#include <QString>

namespace modcfg {

class SerialPort;

// What happened to an open port whose read or write failed, for the status
// line and the flows' results: "The device COM202 (/dev/ttyACM0) is gone"
// when the device hung up (unplugged, restarted, its simulator ended), else
// "Port error on COM202 (/dev/ttyACM0): " and the port's reason.
QString PortFailureText(const SerialPort &port);

} // namespace modcfg
