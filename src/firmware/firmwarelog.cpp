/*
 * Defines the transfer logging category, with messages below warning level off by default.
 */
#include "firmwarelog.h"

namespace modcfg {

Q_LOGGING_CATEGORY(lcXmodem, "modcfg.xmodem", QtWarningMsg)

} // namespace modcfg
