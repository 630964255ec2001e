#pragma once

// An in-memory serial port for tests of everything that talks to a module.
//
// What a read returns is scripted: each read takes the next entry of the
// script (a chunk of bytes, possibly empty, or a failure); once the script is
// used up, reads bring nothing. A responder may add entries whenever the
// program writes, so a test can play a module that answers commands.
// Every call of the SerialPort operations is recorded in calls(), writes also
// in written(), so a test can check what was set up, in which order, and what
// was sent.
//
// Time: waitForData(ms) advances a private clock (clockMs()) by ms and, unless
// setSleeps(false) was called, also waits for real (Wait(ms)). Code that
// measures time with a clock of its own must keep the real waits on.

#include "serialport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace modcfg {

class ScriptedSerialPort : public SerialPort
{
public:
    ScriptedSerialPort() = default;

    // --- scripting ---------------------------------------------------------
    // Appends one read result: the bytes the next unused read returns.
    void pushRead(const QByteArray &chunk);
    // Appends count reads that bring nothing.
    void pushEmptyReads(int count);
    // Appends a read that fails with error (the port still counts as open).
    void pushReadFailure(SerialPortError error = SerialPortError::Gone);
    // Reads not yet taken.
    int pendingReads() const { return int(m_script.size()); }

    // Called with each written block; the chunks it returns are appended to
    // the script (each becomes one read).
    using Responder = std::function<QList<QByteArray>(const QByteArray &written)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // Failures of the set-up and of writes. An error kind NoError switches
    // the failure off again.
    void setPortNumberFailure(SerialPortError error);
    void setOpenFailure(SerialPortError error);
    void setWriteFailure(SerialPortError error);

    // Whether waitForData() really waits (default true).
    void setSleeps(bool sleeps) { m_sleeps = sleeps; }
    // Milliseconds passed through waitForData() and advanceClock() since
    // construction.
    double clockMs() const { return m_clockMs; }
    // Moves the clock on without waiting (a ScriptedClock's wait).
    void advanceClock(double ms) { m_clockMs += ms; }

    // --- what happened -----------------------------------------------------
    // One entry per call, in order: "setPortNumber 5", "setSettings 300, N, 8, 1",
    // "setInputLen 0", "setRThreshold 0", "setSThreshold 0",
    // "setInBufferSize 8192", "setOutBufferSize 8192", "open", "close",
    // "write <bytes as Latin-1>", "read <bytes as Latin-1>" (failed calls end
    // with " failed"). waitForData is not recorded.
    const QStringList &calls() const { return m_calls; }
    // Every successful write, in order.
    const QList<QByteArray> &written() const { return m_written; }
    // All written bytes joined.
    QByteArray allWritten() const;
    int readCount() const { return m_readCount; }
    void clearRecord();

    // --- SerialPort ----------------------------------------------------------
    bool setPortNumber(int number) override;
    int portNumber() const override { return m_number; }
    bool setSettings(const QString &settings) override;
    QString settings() const override { return m_settings; }
    void setInputLen(int length) override;
    void setRThreshold(int threshold) override;
    void setSThreshold(int threshold) override;
    void setInBufferSize(int bytes) override;
    void setOutBufferSize(int bytes) override;
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &data) override;
    bool read(QByteArray &data) override;
    void waitForData(double ms) override;
    SerialPortError error() const override { return m_error; }
    QString errorString() const override { return m_errorString; }

private:
    struct Entry
    {
        QByteArray bytes;
        SerialPortError failure = SerialPortError::NoError;
    };
    void fail(SerialPortError error, const QString &text);

    QList<Entry> m_script;
    Responder m_responder;
    SerialPortError m_numberFailure = SerialPortError::NoError;
    SerialPortError m_openFailure = SerialPortError::NoError;
    SerialPortError m_writeFailure = SerialPortError::NoError;
    bool m_sleeps = true;
    double m_clockMs = 0;

    QStringList m_calls;
    QList<QByteArray> m_written;
    int m_readCount = 0;

    int m_number = 0;
    QString m_settings;
    bool m_open = false;
    SerialPortError m_error = SerialPortError::NoError;
    QString m_errorString;
};

} // namespace modcfg
