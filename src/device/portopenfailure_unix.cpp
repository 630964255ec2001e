// Whether this user may read and write a device, asked of a Unix file system.

#include "portopenfailure.h"

#include <QFile>

#include <cerrno>

#include <unistd.h>

namespace modcfg {

bool LacksAccessRights(const QString &path)
{
    if (path.isEmpty())
        return false;
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

} // namespace modcfg
