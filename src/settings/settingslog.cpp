/*
 * Defines the category, with debug and info messages off by default.
 */
#include "settingslog.h"

namespace modcfg {

Q_LOGGING_CATEGORY(lcSettings, "modcfg.settings", QtWarningMsg)

} // namespace modcfg
