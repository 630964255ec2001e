#pragma once

// What the program does with a serial port. Every flow sets the port number,
// then the line settings, read size, thresholds and buffer sizes, in this
// order, and opens the port last. Reads never wait: the callers poll.
// Bytes pass untouched both ways, code 0 included.

#include "serialporterror.h"
#include "wait.h"

#include <QByteArray>
#include <QString>

namespace modcfg {

class SerialPort
{
public:
    virtual ~SerialPort() = default;

    // The number behind "COM". Fails (error() and errorString() say why) when
    // no device is known under that number.
    [[nodiscard]] virtual bool setPortNumber(int number) = 0;
    virtual int portNumber() const = 0;
    // The device behind the port number (/dev/ttyACM0), empty when unknown;
    // for messages and traces.
    virtual QString deviceName() const { return {}; }
    // "300, N, 8, 1" or "115200, N, 8, 1": baud, parity, data bits, stop bits.
    // Fails on a text it cannot read.
    [[nodiscard]] virtual bool setSettings(const QString &settings) = 0;
    virtual QString settings() const = 0;
    // 0: a read returns everything received.
    virtual void setInputLen(int length) = 0;
    // 0 and 0: no notifications; the program polls.
    virtual void setRThreshold(int threshold) = 0;
    virtual void setSThreshold(int threshold) = 0;
    virtual void setInBufferSize(int bytes) = 0;
    virtual void setOutBufferSize(int bytes) = 0;

    // Fails on a missing or busy port, keeping the reason.
    [[nodiscard]] virtual bool open() = 0;
    // Harmless on a port that is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends all of data; fails when the port is not open or the device is gone.
    [[nodiscard]] virtual bool write(const QByteArray &data) = 0;
    // At once, everything received since the last read (possibly nothing).
    // Fails when the port is not open or the device is gone.
    [[nodiscard]] virtual bool read(QByteArray &data) = 0;

    // Waits like Wait(ms), but may return as soon as received data is ready
    // to read. Callers still measure their own time-outs.
    virtual void waitForData(double ms) { Wait(ms); }

    // The last failure: its kind and a text for people.
    virtual SerialPortError error() const = 0;
    virtual QString errorString() const = 0;
};

} // namespace modcfg
