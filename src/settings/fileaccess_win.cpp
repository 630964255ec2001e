// What the written files need of a Windows file system. A new file takes
// the rights its folder hands on to new files, so there is nothing to hand
// on; whether a folder takes new files is found out by making one, since
// its read-only attribute does not stop them. Paths go to the system as
// wide text, so any name works.

#include "fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace modcfg::fileaccess {

namespace {

const wchar_t *Wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

} // namespace

std::optional<Ownership> ownershipOf(const QString &)
{
    return std::nullopt;
}

bool handOn(QFileDevice &, const Ownership &, bool)
{
    return true;
}

bool handOn(const QString &, const Ownership &, bool)
{
    return true;
}

bool isWritable(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const DWORD attributes = ::GetFileAttributesW(Wide(native));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return false;
        const HANDLE file = ::CreateFileW(Wide(native), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(file);
        return true;
    }
    // A probe that goes again when its handle closes.
    const QString probe =
        native + QStringLiteral("\\.modcfg-probe-%1").arg(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileW(
        Wide(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

std::optional<bool> keepsSettingsBeside(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    for (const char *variable :
         {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const QString system = qEnvironmentVariable(variable);
        if (system.isEmpty())
            continue;
        const QString root = QDir::cleanPath(QDir::fromNativeSeparators(system));
        if (folder.compare(root, Qt::CaseInsensitive) == 0 ||
            folder.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString userSettingsBase()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
}

bool isAdministrator()
{
    // An administrator on Windows is held by the folders' rights like
    // anyone else.
    return false;
}

namespace {

thread_local const WriteFault *t_fault = nullptr;

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

// True, with the last error set, when a test asked this step to fail.
bool faultAt(WriteStep step)
{
    if (!t_fault || t_fault->step() != step)
        return false;
    ::SetLastError(DWORD(t_fault->error()));
    return true;
}

QString nativeOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A new file beside path that nobody else has: its name is path's with a
// random ending.
HANDLE createBeside(const QString &path, QString *created)
{
    if (faultAt(WriteStep::Create))
        return INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            nativeOf(path) + QStringLiteral(".%1").arg(QRandomGenerator::system()->generate(), 8,
                                                       16, QLatin1Char('0'));
        const HANDLE file = ::CreateFileW(Wide(candidate), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            *created = candidate;
            return file;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const char *data, qint64 size)
{
    const bool failHalfway = t_fault && t_fault->step() == WriteStep::Write;
    const qint64 end = failHalfway ? size / 2 : size;
    qint64 done = 0;
    while (done < end) {
        DWORD put = 0;
        const DWORD chunk = DWORD(qMin<qint64>(end - done, 1 << 20));
        if (!::WriteFile(file, data + done, chunk, &put, nullptr))
            return false;
        if (put == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += put;
    }
    return !faultAt(WriteStep::Write);
}

bool syncAndClose(HANDLE file)
{
    if (faultAt(WriteStep::Sync) || !::FlushFileBuffers(file)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::SetLastError(error);
        return false;
    }
    if (!::CloseHandle(file))
        return false;
    return !faultAt(WriteStep::Close);
}

// Renames temporary over path. A reader that has path open (without the
// sharing that allows a delete, as most readers open files) makes the
// replacement fail for as long as it reads: the rename is tried again for
// a moment before it gives up.
bool renameOver(const QString &temporary, const QString &path)
{
    if (faultAt(WriteStep::Rename))
        return false;
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(Wide(temporary), Wide(nativeOf(path)),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 100)
            return false;
        ::Sleep(20);
    }
}

} // namespace

WriteFault::WriteFault(WriteStep step, int error)
    : m_step(step)
    , m_error(error)
    , m_outer(t_fault)
{
    t_fault = this;
}

WriteFault::~WriteFault()
{
    t_fault = m_outer;
}

bool resolveLinks(const QString &path, QString *resolved, QString *)
{
    // A link on Windows (a shortcut is no link, and making a symbolic link
    // needs a right that users do not have) is left to the system. A short
    // name becomes the long one: the part of the path that exists is
    // expanded, the rest is taken as it is written.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = full;
    QString rest;
    while (!existing.isEmpty() && ::GetFileAttributesW(Wide(QDir::toNativeSeparators(existing))) ==
                                      INVALID_FILE_ATTRIBUTES) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    QString result = full;
    const QString native = QDir::toNativeSeparators(existing);
    const DWORD size = ::GetLongPathNameW(Wide(native), nullptr, 0);
    if (size > 0) {
        std::wstring buffer(size, L'\0');
        const DWORD length = ::GetLongPathNameW(Wide(native), buffer.data(), size);
        if (length > 0 && length < size)
            result = QDir::fromNativeSeparators(
                         QString::fromWCharArray(buffer.data(), qsizetype(length))) +
                     rest;
    }
    if (resolved)
        *resolved = result;
    return true;
}

bool replaceFile(const QString &path, const QByteArray &data, const ReplaceOptions &,
                 QString *reason)
{
    QString temporary;
    const HANDLE file = createBeside(path, &temporary);
    if (file == INVALID_HANDLE_VALUE) {
        if (reason)
            *reason = systemReason(::GetLastError());
        return false;
    }
    const auto fail = [&](DWORD error) {
        ::DeleteFileW(Wide(temporary));
        if (reason)
            *reason = systemReason(error);
        return false;
    };
    if (!writeAll(file, data.constData(), data.size())) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return fail(error);
    }
    if (!syncAndClose(file))
        return fail(::GetLastError());
    if (!renameOver(temporary, path))
        return fail(::GetLastError());
    return true;
}

bool probeReplacement(const QString &path, qint64 size, QString *reason)
{
    QString temporary;
    const HANDLE file = createBeside(path, &temporary);
    if (file == INVALID_HANDLE_VALUE) {
        if (reason)
            *reason = systemReason(::GetLastError());
        return false;
    }
    const QByteArray block(64 * 1024, '\0');
    bool written = true;
    for (qint64 left = size; written && left > 0; left -= block.size())
        written = writeAll(file, block.constData(), qMin<qint64>(left, block.size()));
    if (size == 0)
        written = writeAll(file, nullptr, 0);
    const DWORD error = ::GetLastError();
    bool done = written;
    if (!written)
        ::CloseHandle(file);
    else
        done = syncAndClose(file);
    const DWORD closeError = ::GetLastError();
    ::DeleteFileW(Wide(temporary));
    if (!done && reason)
        *reason = systemReason(written ? closeError : error);
    return done;
}

namespace {

// The file at path opened for reading, as a descriptor of the C runtime;
// -1 when it cannot be opened (error set to the system's code) or when it
// is no file on a disk (a device, a pipe, a folder; error set to 0).
int openDiskFile(const QString &path, DWORD *error)
{
    const HANDLE handle = ::CreateFileW(Wide(nativeOf(path)), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool diskFile = ::GetFileType(handle) == FILE_TYPE_DISK &&
                          ::GetFileInformationByHandle(handle, &info) &&
                          !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!diskFile) {
        ::CloseHandle(handle);
        *error = 0;
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        *error = ERROR_TOO_MANY_OPEN_FILES;
    }
    return fd;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path, QString &error)
{
    // Devices (COM1, NUL, \\.\pipe\...) are no files on a disk.
    const QString native = nativeOf(path);
    const DWORD attributes = ::GetFileAttributesW(Wide(native));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = systemReason(::GetLastError());
        return false;
    }
    const QString notRegular = QStringLiteral("it is not a regular file");
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
        native.startsWith(QLatin1String("\\\\.\\")) ||
        native.startsWith(QLatin1String("\\\\?\\"))) {
        error = notRegular;
        return false;
    }
    // Checked again on the open handle: the name may have been given
    // another file.
    DWORD code = 0;
    const int fd = openDiskFile(path, &code);
    if (fd < 0) {
        error = code == 0 ? notRegular : systemReason(code);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        error = file.errorString();
        return false;
    }
    return true;
}

QString programFolder()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QFileInfo(QDir::fromNativeSeparators(
                                 QString::fromWCharArray(buffer.data(), qsizetype(length))))
                .absolutePath();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace modcfg::fileaccess
