#pragma once

// The record database's logging category: connections, the table made on
// first use, each row stored and every failure, for the session trace. No
// password ever reaches it: none passes through this program.

#include <QLoggingCategory>

namespace modcfg {

Q_DECLARE_LOGGING_CATEGORY(lcRecordDb)

} // namespace modcfg
