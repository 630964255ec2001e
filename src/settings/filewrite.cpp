#include "filewrite.h"

namespace modcfg {

bool WriteWholeFile(const QString &path, const QByteArray &data, QString *reason,
                    const fileaccess::ReplaceOptions &options)
{
    QString resolved;
    if (!fileaccess::resolveLinks(path, &resolved, reason))
        return false;
    return fileaccess::replaceFile(resolved, data, options, reason);
}

} // namespace modcfg
