// The simulator runs on Linux only: on Windows no simulated port is found.

#include "simulatorportenumerator.h"

namespace modcfg {

qint64 SimulatorPortEnumerator::lockHolder(int)
{
    return 0;
}

QString SimulatorPortEnumerator::fallbackRuntimeFolder()
{
    return {};
}

bool SimulatorPortEnumerator::isForeignLink(const QString &)
{
    return false;
}

} // namespace modcfg
