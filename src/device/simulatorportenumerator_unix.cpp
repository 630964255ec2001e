// Who holds a simulator's registration, asked of a Unix system.

#include "simulatorportenumerator.h"

#include <fcntl.h>

namespace modcfg {

qint64 SimulatorPortEnumerator::lockHolder(int handle)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (handle < 0 || ::fcntl(handle, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return 0;
    return lock.l_pid;
}

} // namespace modcfg
