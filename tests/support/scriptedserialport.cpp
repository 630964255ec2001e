/*
 * Plays a serial port from a queue: pushed chunks and failures, and the responder's replies to
 * writes, wait in m_script, and each read() on an open port takes one entry. Calls on the port are
 * logged as text in m_calls, failed ones included, so a test can check their order. Time is a
 * counter that waitForData() moves on.
 */
#include "scriptedserialport.h"

#include "wait.h"

namespace modcfg {

void ScriptedSerialPort::pushRead(const QByteArray &chunk)
{
    m_script.append(Entry{chunk, SerialPortError::NoError});
}

// Each empty entry uses up one read(): after pushEmptyReads(2) and pushRead("C"), the third read
// brings the C.
void ScriptedSerialPort::pushEmptyReads(int count)
{
    for (int i = 0; i < count; ++i)
        m_script.append(Entry{});
}

// Takes its turn in the queue and fails one read(); the next read goes on with the entry behind
// it.
void ScriptedSerialPort::pushReadFailure(SerialPortError error)
{
    m_script.append(Entry{{}, error});
}

// Unlike a read failure, this one stays in force for each later call until NoError is set; the
// open and write failures work the same way.
void ScriptedSerialPort::setPortNumberFailure(SerialPortError error)
{
    m_numberFailure = error;
}

void ScriptedSerialPort::setOpenFailure(SerialPortError error)
{
    m_openFailure = error;
}

void ScriptedSerialPort::setWriteFailure(SerialPortError error)
{
    m_writeFailure = error;
}

QByteArray ScriptedSerialPort::allWritten() const
{
    QByteArray all;
    for (const QByteArray &block : m_written)
        all += block;
    return all;
}

// Clears the record only: queued reads, set failures, the open state and the clock stay.
void ScriptedSerialPort::clearRecord()
{
    m_calls.clear();
    m_written.clear();
    m_readCount = 0;
}

// A later success does not reset the error, so it is meaningful only right after a call returned
// false.
void ScriptedSerialPort::fail(SerialPortError error, const QString &text)
{
    m_error = error;
    m_errorString = text;
}

bool ScriptedSerialPort::setPortNumber(int number)
{
    if (m_numberFailure != SerialPortError::NoError) {
        m_calls << QStringLiteral("setPortNumber %1 failed").arg(number);
        fail(m_numberFailure, QStringLiteral("No device is known as COM%1").arg(number));
        return false;
    }
    m_calls << QStringLiteral("setPortNumber %1").arg(number);
    m_number = number;
    return true;
}

bool ScriptedSerialPort::setSettings(const QString &settings)
{
    m_calls << QStringLiteral("setSettings ") + settings;
    m_settings = settings;
    return true;
}

// This and the next four setters are only logged; read() hands out a whole chunk whatever length
// was set here.
void ScriptedSerialPort::setInputLen(int length)
{
    m_calls << QStringLiteral("setInputLen %1").arg(length);
}

void ScriptedSerialPort::setRThreshold(int threshold)
{
    m_calls << QStringLiteral("setRThreshold %1").arg(threshold);
}

void ScriptedSerialPort::setSThreshold(int threshold)
{
    m_calls << QStringLiteral("setSThreshold %1").arg(threshold);
}

void ScriptedSerialPort::setInBufferSize(int bytes)
{
    m_calls << QStringLiteral("setInBufferSize %1").arg(bytes);
}

void ScriptedSerialPort::setOutBufferSize(int bytes)
{
    m_calls << QStringLiteral("setOutBufferSize %1").arg(bytes);
}

bool ScriptedSerialPort::open()
{
    if (m_openFailure != SerialPortError::NoError) {
        m_calls << QStringLiteral("open failed");
        fail(m_openFailure, QStringLiteral("Scripted open failure"));
        return false;
    }
    if (m_open) {
        m_calls << QStringLiteral("open failed");
        fail(SerialPortError::AlreadyOpen, QStringLiteral("Port already open"));
        return false;
    }
    m_calls << QStringLiteral("open");
    m_open = true;
    return true;
}

// Entries not yet read stay queued and are delivered after the port is opened again.
void ScriptedSerialPort::close()
{
    m_calls << QStringLiteral("close");
    m_open = false;
}

bool ScriptedSerialPort::write(const QByteArray &data)
{
    const QString shown = QStringLiteral("write ") + QString::fromLatin1(data);
    if (!m_open) {
        m_calls << shown + QStringLiteral(" failed");
        fail(SerialPortError::NotOpen, QStringLiteral("Port not open"));
        return false;
    }
    // A failed write is logged in m_calls but not added to m_written, and the responder does not
    // see it.
    if (m_writeFailure != SerialPortError::NoError) {
        m_calls << shown + QStringLiteral(" failed");
        fail(m_writeFailure, QStringLiteral("Scripted write failure"));
        return false;
    }
    m_calls << shown;
    m_written << data;
    // Replies queue up behind entries still unread. The answer {"", "", "C"} gives two empty
    // reads, then the C.
    if (m_responder) {
        for (const QByteArray &chunk : m_responder(data))
            pushRead(chunk);
    }
    return true;
}

bool ScriptedSerialPort::read(QByteArray &data)
{
    data.clear();
    if (!m_open) {
        m_calls << QStringLiteral("read failed");
        fail(SerialPortError::NotOpen, QStringLiteral("Port not open"));
        return false;
    }
    ++m_readCount;
    // A used-up script reads as a silent line: success with no bytes, not a failure.
    if (m_script.isEmpty()) {
        m_calls << QStringLiteral("read ");
        return true;
    }
    const Entry entry = m_script.takeFirst();
    if (entry.failure != SerialPortError::NoError) {
        m_calls << QStringLiteral("read failed");
        fail(entry.failure, QStringLiteral("Scripted read failure"));
        return false;
    }
    data = entry.bytes;
    m_calls << QStringLiteral("read ") + QString::fromLatin1(data);
    return true;
}

// The clock moves by the full ms even when entries are waiting, so time-outs measured on it come
// out the same with or without real sleeping.
void ScriptedSerialPort::waitForData(double ms)
{
    m_clockMs += ms;
    if (m_sleeps)
        Wait(ms);
}

} // namespace modcfg
