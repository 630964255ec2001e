#include "recorddatabase.h"

#include <windows.h>

namespace modcfg {

QString OperatingSystemUser()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (::GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, qsizetype(size - 1));
    return qEnvironmentVariable("USERNAME");
}

} // namespace modcfg
