/*
 * Reports milliseconds since construction, with fractions, and passes waiting on to Wait().
 */
#include "steadyclock.h"

#include "wait.h"

namespace modcfg {

SteadyClock::SteadyClock()
{
    m_timer.start();
}

double SteadyClock::nowMs()
{
    return double(m_timer.nsecsElapsed()) / 1e6;
}

void SteadyClock::wait(double ms)
{
    Wait(ms);
}

} // namespace modcfg
