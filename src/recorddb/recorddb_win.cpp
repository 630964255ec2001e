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

QString MissingDriverReason()
{
    // No PostgreSQL client library is built for Windows: the settings file
    // is the only record store there.
    return QStringLiteral("the Windows programs have no PostgreSQL client; records are kept in "
                          "the settings file only");
}

} // namespace modcfg
