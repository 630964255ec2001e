/*
 * Defines the category; by default only warnings and worse get through.
 */
#include "recorddblog.h"

namespace modcfg {

Q_LOGGING_CATEGORY(lcRecordDb, "modcfg.recorddb", QtWarningMsg)

} // namespace modcfg
