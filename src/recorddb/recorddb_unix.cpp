/*
 * Finds the account name through the effective user id and words the missing driver message for
 * Unix.
 */
#include "recorddatabase.h"

#include <pwd.h>
#include <unistd.h>

namespace modcfg {

QString OperatingSystemUser()
{
    const uid_t uid = geteuid();
    if (const passwd *entry = getpwuid(uid); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    // An id without a passwd entry still yields text, such as "1000".
    return QString::number(uid);
}

QString MissingDriverReason()
{
    return QStringLiteral("Qt SQL's PostgreSQL driver (QPSQL, Debian's package libqt6sql6-psql) "
                          "is not installed");
}

} // namespace modcfg
