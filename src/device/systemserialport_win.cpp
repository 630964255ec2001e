// The system port on Windows, over the communications API: the port is a
// file handle on \\.\COMn, its line settings a DCB, and reads return at once
// through the time-outs (a read interval of MAXDWORD with no total time).

#include "systemserialport.h"

#include "devicelog.h"
#include "porttable.h"
#include "systemerror_win.h"
#include "wait.h"

#include <QDeadlineTimer>

#include <utility>

#include <windows.h>

namespace modcfg {

class SystemSerialPort::Handle
{
public:
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool isValid() const { return handle != INVALID_HANDLE_VALUE; }
};

namespace {

// One read takes at most this much, so that a device that never stops
// sending cannot hold the reader (or fill its memory) in a single read.
constexpr qsizetype MaxReadBytes = 1024 * 1024;
constexpr DWORD ReadChunk = 4096;

// The errors a port gives once its device went away (unplugged, a module
// that restarts into its boot loader and so leaves the bus).
bool IsHangUp(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

BYTE ParityOf(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::Parity::None:
        break;
    case LineSettings::Parity::Even:
        return EVENPARITY;
    case LineSettings::Parity::Odd:
        return ODDPARITY;
    case LineSettings::Parity::Mark:
        return MARKPARITY;
    case LineSettings::Parity::Space:
        return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE StopBitsOf(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::One:
        break;
    case LineSettings::StopBits::OneAndHalf:
        return ONE5STOPBITS;
    case LineSettings::StopBits::Two:
        return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

// The line settings on the handle, with no handshake of any kind and the
// bytes passed through untouched (no error character, no NUL stripping).
// DTR and RTS stay as the driver has them.
bool ApplyLineSettings(HANDLE handle, const LineSettings &settings)
{
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle, &dcb))
        return false;
    dcb.BaudRate = DWORD(settings.baudRate);
    dcb.ByteSize = BYTE(settings.dataBits);
    dcb.Parity = ParityOf(settings.parity);
    dcb.StopBits = StopBitsOf(settings.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != LineSettings::Parity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return ::SetCommState(handle, &dcb);
}

} // namespace

SystemSerialPort::SystemSerialPort(PortTable &table)
    : m_table(table)
    , m_handle(std::make_unique<Handle>())
{
}

SystemSerialPort::~SystemSerialPort()
{
    close();
}

qintptr SystemSerialPort::systemHandle() const
{
    return qintptr(m_handle->handle);
}

SystemSerialPort::Io SystemSerialPort::failWithErrno(int err)
{
    const DWORD code = DWORD(err);
    if (!IsHangUp(code)) {
        fail(SerialPortError::Other, SystemErrorText(code));
        return Io::Failed;
    }
    fail(SerialPortError::Gone,
         QStringLiteral("The device %1 is gone: %2").arg(m_path, SystemErrorText(code)));
    return Io::HungUp;
}

QString SystemSerialPort::pathOfUnlisted(int number)
{
    // The system names its ports itself: COM7 is \\.\COM7, listed or not.
    return QStringLiteral("\\\\.\\") + PortTable::portName(number);
}

bool SystemSerialPort::applySettings()
{
    if (m_handle->isValid() && !ApplyLineSettings(m_handle->handle, m_settings)) {
        fail(SerialPortError::Unsupported, SystemErrorText(::GetLastError()));
        return false;
    }
    return true;
}

void SystemSerialPort::prepareHandle()
{
    COMMTIMEOUTS timeouts = {};
    // A read returns at once with what the driver holds.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    // A write that moves nothing for this long gives up.
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = DWORD(qMax(1, m_writeStallMs));
    ::SetCommTimeouts(m_handle->handle, &timeouts);
    ::PurgeComm(m_handle->handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
}

bool SystemSerialPort::open()
{
    if (isOpen()) {
        fail(SerialPortError::AlreadyOpen, QStringLiteral("The port is already open"));
        return false;
    }
    if (m_path.isEmpty()) {
        fail(SerialPortError::DeviceNotFound,
             QStringLiteral("No device is known as %1").arg(PortTable::portName(m_number)));
        return false;
    }
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            fail(SerialPortError::DeviceNotFound, SystemErrorText(code));
        else if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION)
            fail(SerialPortError::Permission, SystemErrorText(code));
        else
            fail(SerialPortError::Other, SystemErrorText(code));
        return false;
    }
    ::SetupComm(handle, DWORD(qMax(m_inBufferSize, 8192)), DWORD(qMax(m_outBufferSize, 8192)));
    if (!ApplyLineSettings(handle, m_settings)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        fail(SerialPortError::Unsupported, SystemErrorText(code));
        return false;
    }
    m_handle->handle = handle;
    opened();
    return true;
}

void SystemSerialPort::close()
{
    if (m_handle->isValid()) {
        ::CloseHandle(m_handle->handle);
        m_handle->handle = INVALID_HANDLE_VALUE;
        qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path << "closed";
    }
    m_pending.clear();
    m_gone = false;
}

bool SystemSerialPort::isOpen() const
{
    return m_handle->isValid() || m_gone;
}

void SystemSerialPort::letGoOfDeadDevice()
{
    m_gone = true;
    ::CloseHandle(m_handle->handle);
    m_handle->handle = INVALID_HANDLE_VALUE;
    qCDebug(lcDevice).noquote() << PortTable::portName(m_number) << m_path
                                << "hung up: the device is gone";
}

SystemSerialPort::Io SystemSerialPort::readHandle(QByteArray &data)
{
    char buffer[ReadChunk];
    const qsizetype before = data.size();
    while (data.size() - before < MaxReadBytes) {
        DWORD got = 0;
        if (!::ReadFile(m_handle->handle, buffer, ReadChunk, &got, nullptr)) {
            const DWORD code = ::GetLastError();
            DWORD errors = 0;
            // A line error (framing, overrun) stops the driver until it is
            // cleared; the bytes are read on.
            if (::ClearCommError(m_handle->handle, &errors, nullptr) && errors != 0 &&
                !IsHangUp(code))
                continue;
            return failWithErrno(int(code));
        }
        if (got == 0)
            return Io::Done;
        data.append(buffer, qsizetype(got));
    }
    return Io::Done;
}

SystemSerialPort::Io SystemSerialPort::writeHandle(const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        DWORD put = 0;
        const DWORD size = DWORD(qMin<qsizetype>(data.size() - done, 65536));
        if (!::WriteFile(m_handle->handle, data.constData() + done, size, &put, nullptr))
            return failWithErrno(int(::GetLastError()));
        if (put == 0) {
            // The write time-out passed without a byte taken.
            fail(SerialPortError::Timeout,
                 QStringLiteral("The device %1 takes no data").arg(m_path));
            return Io::Failed;
        }
        done += qsizetype(put);
    }
    return Io::Done;
}

SystemSerialPort::Readiness SystemSerialPort::pollHandle(int) const
{
    DWORD errors = 0;
    COMSTAT status = {};
    if (!::ClearCommError(m_handle->handle, &errors, &status))
        return IsHangUp(::GetLastError()) ? Readiness::HungUp : Readiness::Nothing;
    return status.cbInQue > 0 ? Readiness::Data : Readiness::Nothing;
}

SystemSerialPort::Io SystemSerialPort::takeIn()
{
    if (!m_handle->isValid())
        return Io::Done;
    const Io result = readHandle(m_pending);
    if (result == Io::HungUp)
        letGoOfDeadDevice();
    return result;
}

void SystemSerialPort::waitForData(double ms)
{
    const qint64 whole = qint64(ms < 0 ? 0 : ms + 0.999);
    if (!m_pending.isEmpty() || !m_handle->isValid()) {
        if (m_pending.isEmpty())
            Wait(ms);
        else
            serveEventsWhenDue();
        return;
    }
    // The driver tells how much it holds; asking it every millisecond is
    // cheap, and the windows are still served every 10 ms.
    QDeadlineTimer deadline(whole, Qt::PreciseTimer);
    for (;;) {
        const Readiness ready = pollHandle(0);
        if (ready != Readiness::Nothing) {
            takeIn();
            serveEventsWhenDue();
            return;
        }
        if (deadline.hasExpired())
            return;
        serveEventsWhenDue();
        ::Sleep(DWORD(qMin<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace modcfg
