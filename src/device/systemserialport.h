#pragma once

#include "linesettings.h"
#include "serialport.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace modcfg {

class PortTable;

// A serial port of the machine (or a simulator's pseudo-terminal), found by
// its number in a port table. On Unix it is opened through Qt Serial Port
// (systemserialport.cpp, with the calls on the system's handle in
// systemserialport_unix.cpp); on Windows it is the communications API's
// (systemserialport_win.cpp).
//
// Reads take what Qt has buffered and then everything else the system holds
// at that moment, without waiting (except a moment for the next piece when
// the system hands out a long text in pieces), 1 MiB from the system at
// most, so that a device that never stops sending cannot hold a read; the
// rest waits for the next read. Writes hand all bytes to the system
// before they return (giving up when the device takes nothing for 10 s).
// A device that hung up (unplugged, a module that restarts, a simulator that
// ended) makes reads and writes fail at once with SerialPortError::Gone;
// bytes that arrived before the hang-up are still delivered by the next read.
// Once the hang-up is seen the port lets go of the system's handle (nothing
// watches a dead device), and stays open until close().
//
// Read size, thresholds and buffer sizes are kept for the record only: reads
// always return everything, and no notifications are used.
class SystemSerialPort : public SerialPort
{
public:
    // table must outlive the port.
    explicit SystemSerialPort(PortTable &table);
    ~SystemSerialPort() override;

    // Looks the number up in the port table; an unknown number makes one
    // scan of the ports first (which fills the table). Fails with DeviceNotFound when still
    // unknown, and with AlreadyOpen while the port is open.
    bool setPortNumber(int number) override;
    int portNumber() const override { return m_number; }
    // Opens a device path that no scan lists (registered in the port table).
    [[nodiscard]] bool setDevicePath(const QString &path);
    QString devicePath() const { return m_path; }
    QString deviceName() const override { return m_path; }

    // Fails with Unsupported on a text LineSettings cannot read
    // (the previous settings stay).
    bool setSettings(const QString &settings) override;
    QString settings() const override { return m_settingsText; }
    void setInputLen(int length) override { m_inputLen = length; }
    void setRThreshold(int threshold) override { m_rThreshold = threshold; }
    void setSThreshold(int threshold) override { m_sThreshold = threshold; }
    void setInBufferSize(int bytes) override { m_inBufferSize = bytes; }
    void setOutBufferSize(int bytes) override { m_outBufferSize = bytes; }
    int inputLen() const { return m_inputLen; }
    int rThreshold() const { return m_rThreshold; }
    int sThreshold() const { return m_sThreshold; }
    int inBufferSize() const { return m_inBufferSize; }
    int outBufferSize() const { return m_outBufferSize; }

    // A missing device gives DeviceNotFound, a device held by another
    // program or without the rights Permission (the system's texts kept).
    bool open() override;
    void close() override;
    bool isOpen() const override;

    bool write(const QByteArray &data) override;
    bool read(QByteArray &data) override;
    // Handles events until data is ready to read, the device hangs up or ms
    // pass, whichever comes first.
    void waitForData(double ms) override;

    SerialPortError error() const override { return m_error; }
    QString errorString() const override { return m_errorString; }

    // How long a read waits for the next piece after a full one (20 ms), and
    // how long a write waits for a device that takes no byte before it gives
    // up with Timeout (10 s). Milliseconds, 0 or more.
    void setNextPieceWait(int ms) { m_nextPieceMs = qMax(0, ms); }
    void setWriteStallTime(int ms) { m_writeStallMs = qMax(0, ms); }

private:
    // The system's side of an open port: Qt's port on Unix, the handle on
    // Windows.
    class Handle;

    enum class Io { Done, Failed, HungUp };
    enum class Readiness { Nothing, Data, HungUp };

    void fail(SerialPortError error, const QString &text);
    // Takes what Qt and the system hold into m_pending, noticing a hang-up.
    Io takeIn();
    // The device is gone: keeps what Qt received and lets go of the handle.
    void letGoOfDeadDevice();
    // The port's event handling met a failure on the handle (Qt's read
    // notifier).
    void portErrorOccurred(SerialPortError error);
    // The system's handle of the open port.
    qintptr systemHandle() const;
    // Handles the pending events when the last turn was 10 ms ago or more.
    void serveEventsWhenDue();
    // The device path of a "COM" number the table does not hold (yet), or
    // the empty text.
    QString pathOfUnlisted(int number);
    // A new handle is open: made non-blocking, with nothing of the last
    // opening left.
    void opened();
    // Puts m_settings on the open handle; fails the port when the system
    // refuses them. True when the port is closed.
    bool applySettings();

    // The system's side, on the open handle (systemserialport_unix.cpp).
    // Makes reads and writes of the handle return at once.
    void prepareHandle();
    // Appends everything the handle holds now to data.
    Io readHandle(QByteArray &data);
    // Hands all of data to the handle.
    Io writeHandle(const QByteArray &data);
    // Waits up to timeoutMs for bytes or a hang-up.
    Readiness pollHandle(int timeoutMs) const;
    // Fails the port for a system error: a hang-up (the device is gone) or
    // any other.
    Io failWithErrno(int err);

    PortTable &m_table;
    std::unique_ptr<Handle> m_handle;
    int m_number = 0;
    QString m_path;
    LineSettings m_settings;
    QString m_settingsText = QStringLiteral("9600, N, 8, 1");
    int m_inputLen = 0;
    int m_rThreshold = 0;
    int m_sThreshold = 0;
    int m_inBufferSize = 8192;
    int m_outBufferSize = 8192;
    int m_nextPieceMs = 20;
    int m_writeStallMs = 10000;
    // Received, not yet read: taken from Qt and the system, oldest first.
    QByteArray m_pending;
    // Hung up while open: the handle is let go, reads and writes fail.
    bool m_gone = false;
    QElapsedTimer m_lastEvents;
    SerialPortError m_error = SerialPortError::NoError;
    QString m_errorString;
};

} // namespace modcfg
