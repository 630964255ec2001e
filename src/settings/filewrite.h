#pragma once

// The one way the programs write a file: the settings file, the port-number
// store, configuration files and the trace all go through WriteWholeFile, so
// that none of them can report a file as written that is not on the disk.

#include "fileaccess.h"

#include <QByteArray>
#include <QString>

namespace modcfg {

// Makes data the whole contents of the file at path. Symbolic links are
// followed only where the system's protection of shared folders would follow
// them (fileaccess::resolveLinks); the real file is then replaced in one
// step: a new file written beside it, each write, the sync to the disk and
// the close checked, and renamed over the old file. True only once the
// rename is done. Otherwise false with reason set to why, in the system's
// words ("No space left on device") or naming the link that is not
// followed; the old file is then whole and no temporary file is left.
[[nodiscard]] bool WriteWholeFile(const QString &path, const QByteArray &data, QString *reason,
                                  const fileaccess::ReplaceOptions &options = {});

} // namespace modcfg
