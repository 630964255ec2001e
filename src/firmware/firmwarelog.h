#pragma once

// The firmware layer's logging category: every step of a transfer (the
// receiver's start, each sending of a block and its answer, EOT, the result)
// and of the update around it, for the session trace.

#include <QLoggingCategory>

namespace modcfg {

Q_DECLARE_LOGGING_CATEGORY(lcXmodem)

} // namespace modcfg
