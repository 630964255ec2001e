// What waiting on a silent module costs: the processor time of the window
// program and of the command line while each reads a module that never
// answers, both at the same time against their own simulated module, as a
// share of one core.
//
// The window program runs its --screenshot readout (which clicks "Read info"
// and picks the first module in boot mode) on the platform QT_QPA_PLATFORM
// names, offscreen when none is set (run the bench under xvfb-run with
// QT_QPA_PLATFORM=xcb for an X server). Each process is measured from its
// module's GETVER to its GETAPPCFG: seven commands of two read time-outs each.

#include "modsimprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace modcfg;

namespace {

// Processor time of a process so far, all its threads, in milliseconds (the
// scheduler's nanosecond count, finer than the clock ticks of /proc/PID/stat).
double ProcessCpuMs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    double ns = 0;
    for (const QString &thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            ns += schedstat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

struct Watch
{
    const char *label;
    ModsimProcess *sim;
    QProcess *process;
    double cpuStart = -1;
    double wallStart = 0;
    double share = -1; // per cent of one core
    bool started = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ModsimProcess::runtimeDir();
    QTemporaryDir dir;

    // The window takes the first module of the boot list: COM211.
    ModsimProcess windowSim;
    ModsimProcess cliSim;
    const QStringList silent = {"--mode", "boot", "--silent"};
    if (!windowSim.start(silent + QStringList{"--boot-port", "COM211", "--app-port", "COM221",
                                              "--serial", "WAITW"}) ||
        !cliSim.start(silent + QStringList{"--boot-port", "COM212", "--app-port", "COM222",
                                           "--serial", "WAITC"})) {
        std::fprintf(stderr, "bench_waiting: the simulated modules did not start\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess window;
    QProcess cli;
    for (QProcess *process : {&window, &cli}) {
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    window.start(QStringLiteral(MODCFG_PATH),
                 {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("window.png"))});
    cli.start(QStringLiteral(MODCFG_CLI_PATH), {QStringLiteral("read"), QStringLiteral("COM212")});
    if (!window.waitForStarted(10000) || !cli.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_waiting: the programs did not start\n");
        return 1;
    }

    Watch watches[] = {{"window (modcfg)", &windowSim, &window},
                       {"command line (modcfg-cli)", &cliSim, &cli}};
    QElapsedTimer wall;
    wall.start();
    int measured = 0;
    while (measured < 2 && wall.elapsed() < 60000) {
        for (Watch &w : watches) {
            if (w.share >= 0)
                continue;
            if (!w.started) {
                if (w.sim->waitForLine(QStringLiteral("command GETVER"), 20)) {
                    w.started = true;
                    w.cpuStart = ProcessCpuMs(w.process->processId());
                    w.wallStart = double(wall.nsecsElapsed()) / 1e6;
                }
            } else if (w.sim->waitForLine(QStringLiteral("command GETAPPCFG"), 20)) {
                const double cpu = ProcessCpuMs(w.process->processId()) - w.cpuStart;
                const double ms = double(wall.nsecsElapsed()) / 1e6 - w.wallStart;
                w.share = 100.0 * cpu / ms;
                std::printf("%s waiting on a silent module: %.0f ms of processor time in %.0f "
                            "ms: %.2f %% of one core\n",
                            w.label, cpu, ms, w.share);
                ++measured;
            }
        }
    }
    for (QProcess *process : {&window, &cli}) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    if (measured < 2) {
        std::fprintf(stderr, "bench_waiting: a readout did not reach GETAPPCFG in a minute\n");
        return 1;
    }
    const double windowShare = watches[0].share;
    const double cliShare = watches[1].share;
    std::printf("ratio window / command line: %.2f\n", cliShare > 0 ? windowShare / cliShare : 0.0);
    const bool pass = windowShare < 2.0;
    std::printf("%s (limit: the window below 2 %% of one core)\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
