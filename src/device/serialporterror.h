#pragma once

namespace modcfg {

// Why a serial port call failed, the same on every system.
enum class SerialPortError {
    NoError,
    // No device is known under the number or path, or it is not there.
    DeviceNotFound,
    // The system refused the device: another program holds it, or this user
    // lacks the rights (not every system tells the two apart).
    Permission,
    // Asked of an open port what needs it closed (another open, a new number).
    AlreadyOpen,
    NotOpen,
    // The device hung up while open: unplugged, a module that restarts, a
    // simulator that ended.
    Gone,
    // The device took no data for too long.
    Timeout,
    // Line settings the port cannot use.
    Unsupported,
    Write,
    Read,
    Other,
};

} // namespace modcfg
