#pragma once

// The settings layer's logging category: every change of the settings file
// (which file, what it waited for, how it ended), for the session trace.

#include <QLoggingCategory>

namespace modcfg {

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace modcfg
