#pragma once

#include "serialport.h"

#include <functional>

namespace modcfg {

// A serial port that tells what is written to it: every call goes to the
// port it wraps, and each write that succeeded is handed to the watcher
// (the command line names the command it sent on its status line).
class WatchedSerialPort : public SerialPort
{
public:
    using Watcher = std::function<void(const QByteArray &written)>;

    // port must outlive this object.
    WatchedSerialPort(SerialPort &port, Watcher watcher);

    bool setPortNumber(int number) override { return m_port.setPortNumber(number); }
    int portNumber() const override { return m_port.portNumber(); }
    QString deviceName() const override { return m_port.deviceName(); }
    bool setSettings(const QString &settings) override { return m_port.setSettings(settings); }
    QString settings() const override { return m_port.settings(); }
    void setInputLen(int length) override { m_port.setInputLen(length); }
    void setRThreshold(int threshold) override { m_port.setRThreshold(threshold); }
    void setSThreshold(int threshold) override { m_port.setSThreshold(threshold); }
    void setInBufferSize(int bytes) override { m_port.setInBufferSize(bytes); }
    void setOutBufferSize(int bytes) override { m_port.setOutBufferSize(bytes); }
    bool open() override { return m_port.open(); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray &data) override;
    bool read(QByteArray &data) override { return m_port.read(data); }
    void waitForData(double ms) override { m_port.waitForData(ms); }
    QSerialPort::SerialPortError error() const override { return m_port.error(); }
    QString errorString() const override { return m_port.errorString(); }

private:
    SerialPort &m_port;
    Watcher m_watcher;
};

} // namespace modcfg
