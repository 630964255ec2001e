#pragma once

#include "clock.h"

#include <QElapsedTimer>

namespace modcfg {

// The machine's steady clock; wait() is Wait().
class SteadyClock : public Clock
{
public:
    SteadyClock();

    double nowMs() override;
    void wait(double ms) override;

private:
    QElapsedTimer m_timer;
};

} // namespace modcfg
