/*
 * Asks Windows twice for a path's short form, first for the buffer size, then for the text.
 */
#include "station.h"

#include <QDir>

#include <string>

#include <windows.h>

QString ShortPathOf(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    const auto *wide = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD size = ::GetShortPathNameW(wide, nullptr, 0);
    if (size == 0)
        return path;
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetShortPathNameW(wide, buffer.data(), size);
    // Success counts no terminating null, so a length reaching size means the name outgrew the
    // buffer.
    if (length == 0 || length >= size)
        return path;
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), qsizetype(length)));
}
