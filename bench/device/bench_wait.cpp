// What a wait costs: processor time used by Wait(2000) inside a running
// application, against the wall time it lasts. A wait that sleeps in the
// event loop costs almost nothing; one that spins costs a whole core.

#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Some traffic in the event loop, as a window would have: a 10 ms timer.
    int ticks = 0;
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    busy.start(10);

    constexpr double WaitMs = 2000;
    QElapsedTimer wall;
    const double cpuBefore = cpuSeconds();
    wall.start();
    modcfg::Wait(WaitMs);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000;
    const int waitTicks = ticks;

    // For comparison: the same kind of wait spinning over the event loop.
    constexpr double SpinMs = 500;
    QElapsedTimer spinWall;
    const double spinCpuBefore = cpuSeconds();
    spinWall.start();
    while (spinWall.elapsed() < SpinMs)
        QCoreApplication::processEvents();
    const double spinPercent =
        100.0 * (cpuSeconds() - spinCpuBefore) * 1000 / (double(spinWall.nsecsElapsed()) / 1e6);

    const double percent = 100.0 * cpuMs / wallMs;
    std::printf("Wait(%.0f): wall %.1f ms, cpu %.1f ms, %.2f %% of one core, %d timer events "
                "handled\n",
                WaitMs, wallMs, cpuMs, percent, waitTicks);
    std::printf("spinning wait (%.0f ms) for comparison: %.2f %% of one core; ratio %.3f\n", SpinMs,
                spinPercent, spinPercent > 0 ? percent / spinPercent : 0.0);
    const bool pass = percent < 5.0 && wallMs >= WaitMs && waitTicks > 0;
    std::printf("%s (limit 5 %% of one core, at least %.0f ms, events handled)\n",
                pass ? "PASS" : "FAIL", WaitMs);
    return pass ? 0 : 1;
}
