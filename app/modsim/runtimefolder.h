#pragma once

// The folder the simulator registers its ports in (<folder>/modcfg/ports)
// and keeps its state in by default: XDG_RUNTIME_DIR, or, when that is unset
// (cron, a service), <temp>/runtime-<user>, where Qt puts a runtime folder
// then and where the program's discovery looks. The fallback is asked of the
// system directly, as QStandardPaths warns on every call without the
// variable; it is created (mode 0700) when missing, and refused when it
// belongs to another user or is open to others.

#include <QString>

namespace modsim {

// The folder, or empty with the reason in *error.
QString runtimeFolder(QString *error);

} // namespace modsim
