// Whether a simulator's process still runs, asked of a Unix system.

#include "simulatorportenumerator.h"

#include <cerrno>

#include <signal.h>

namespace modcfg {

bool SimulatorPortEnumerator::isProcessAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // EPERM: it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace modcfg
