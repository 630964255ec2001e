#pragma once

#include "serialport.h"

namespace modcfg {

class Console;
class OutcomeRecorder;

// A serial port that tells the technician why it did not open. The flows
// say only "CommPort Error" (or nothing at all: the boot switching and the
// firmware update go on without the port); the command line adds the
// reason on standard error and notes a port error for the exit status. A
// device the user has no rights to names the udev rules that grant them.
// Everything else is passed to the port underneath unchanged.
class ObservedSerialPort : public SerialPort
{
public:
    // All three must outlive this object.
    ObservedSerialPort(SerialPort &port, Console &console, OutcomeRecorder &recorder);

    bool setPortNumber(int number) override { return m_port.setPortNumber(number); }
    int portNumber() const override { return m_port.portNumber(); }
    bool setSettings(const QString &settings) override { return m_port.setSettings(settings); }
    QString settings() const override { return m_port.settings(); }
    void setInputLen(int length) override { m_port.setInputLen(length); }
    void setRThreshold(int threshold) override { m_port.setRThreshold(threshold); }
    void setSThreshold(int threshold) override { m_port.setSThreshold(threshold); }
    void setInBufferSize(int bytes) override { m_port.setInBufferSize(bytes); }
    void setOutBufferSize(int bytes) override { m_port.setOutBufferSize(bytes); }

    bool open() override;
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }

    bool write(const QByteArray &data) override { return m_port.write(data); }
    bool read(QByteArray &data) override { return m_port.read(data); }
    void waitForData(double ms) override { m_port.waitForData(ms); }

    QSerialPort::SerialPortError error() const override { return m_port.error(); }
    QString errorString() const override { return m_port.errorString(); }

private:
    SerialPort &m_port;
    Console &m_console;
    OutcomeRecorder &m_recorder;
};

} // namespace modcfg
