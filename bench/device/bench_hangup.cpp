// What a module that hangs up costs: processor time of "Enter Boot" (the
// module restarts while its port is open) and of a readout whose module
// vanishes mid-way, each beside the processor time of a normal readout, all
// against simulated modules in one run.
//
// The readouts do on the port what the window's readout does: open at 300
// baud, wait 500 ms, the eleven commands, close. After a module vanished the
// window shows a message box while the port is still open; the vanished
// readout keeps the port open for one more second to stand for it.

#include "bootswitcher.h"
#include "combinedportenumerator.h"
#include "messages.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "recordingstatusline.h"
#include "statusline.h"
#include "systemserialport.h"
#include "terminal.h"
#include "wait.h"

#include "modsimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace modcfg;

namespace {

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

class QuietMessages : public Messages
{
public:
    void show(const QString &) override {}
    bool askOkCancel(const QString &, DefaultButton) override { return true; }
};

struct Cost
{
    double cpuMs = 0;
    double wallMs = 0;
    bool ok = false;
};

Cost measure(const std::function<bool()> &run)
{
    QElapsedTimer wall;
    const double before = cpuMs();
    wall.start();
    Cost cost;
    cost.ok = run();
    cost.cpuMs = cpuMs() - before;
    cost.wallMs = double(wall.nsecsElapsed()) / 1e6;
    return cost;
}

const char *const ReadoutCommands[] = {"GETSN",     "GETVER",      "GETNAME",   "GETPDATE",
                                       "GETVIN",    "GETAPPNAME",  "GETAPPVER", "GETHWVER",
                                       "GETAPPCFG", "GETINFOFILE", "GETAPPINFO"};

// The readout's steps on the port; true when every command was answered.
// holdOpenMs: the time the port stays open after the commands.
bool readout(int number, double holdOpenMs)
{
    PortTable table;
    SystemSerialPort port(table);
    Terminal terminal;
    LastTextStatusLine status;
    if (!port.setPortNumber(number) || !port.setSettings(QStringLiteral("300, N, 8, 1")))
        return false;
    port.setInputLen(0);
    port.setRThreshold(0);
    port.setSThreshold(0);
    port.setInBufferSize(8192);
    port.setOutBufferSize(8192);
    if (!port.open())
        return false;
    Wait(500);
    bool all = true;
    for (const char *command : ReadoutCommands) {
        const std::optional<QString> answer =
            terminal.SendCommand(QString::fromLatin1(command), port, status);
        all = all && answer && *answer != NoAnswer;
    }
    Wait(holdOpenMs);
    port.close();
    return all;
}

struct Sim
{
    ModsimProcess process;
    int number = 0;
    bool start(const QStringList &arguments)
    {
        if (!process.start(arguments)) {
            std::fprintf(stderr, "bench_hangup: %s\n", qPrintable(process.errorText()));
            return false;
        }
        number = process.firstReady().portName.mid(3).toInt();
        return true;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ModsimProcess::runtimeDir(); // a private runtime folder for the simulators
    constexpr int Rounds = 3;
    constexpr double HoldMs = 1000;

    std::vector<double> normal, enterBoot, vanished, hold;
    for (int round = 0; round < Rounds; ++round) {
        const QString serial = QStringLiteral("BENCH%1").arg(round);
        {
            Sim sim;
            if (!sim.start({"--mode", "boot", "--boot-port", "COM232", "--serial", serial}))
                return 1;
            const Cost c = measure([&] { return readout(sim.number, 0); });
            if (!c.ok) {
                std::fprintf(stderr, "bench_hangup: the normal readout was not answered\n");
                return 1;
            }
            normal.push_back(c.cpuMs);
        }
        {
            Sim sim;
            if (!sim.start({"--mode", "app", "--app-port", "COM233", "--boot-port", "COM234",
                            "--serial", serial}))
                return 1;
            PortTable table;
            const std::unique_ptr<CombinedPortEnumerator> enumerator =
                CombinedPortEnumerator::makeDefault(table);
            QuietMessages messages;
            LastTextStatusLine status;
            PortListModel model(*enumerator, messages);
            SystemSerialPort port(table);
            BootSwitcher switcher(model, port, status, messages);
            (void)model.UpdatePortList();
            // The entry also carries the module's USB serial: found by name.
            const QList<PortListEntry> &list = model.cmbUSBDevList();
            const int i = int(std::find_if(list.cbegin(), list.cend(),
                                           [](const PortListEntry &e) {
                                               return e.text == QLatin1String("COM233");
                                           }) -
                              list.cbegin());
            if (i == list.size()) {
                std::fprintf(stderr, "bench_hangup: COM233 is not listed\n");
                return 1;
            }
            model.selectDevListEntry(i);
            const Cost c = measure([&] {
                (void)switcher.enterBoot();
                return true;
            });
            if (!sim.process.waitForReady(QStringLiteral("boot"))) {
                std::fprintf(stderr, "bench_hangup: the module did not restart\n");
                return 1;
            }
            enterBoot.push_back(c.cpuMs);
        }
        {
            Sim sim;
            if (!sim.start({"--mode", "boot", "--boot-port", "COM235", "--serial", serial,
                            "--vanish-on", "GETAPPCFG"}))
                return 1;
            // The commands after GETAPPCFG fail; the port stays open for the
            // message box.
            const Cost c = measure([&] {
                (void)readout(sim.number, HoldMs);
                return true;
            });
            vanished.push_back(c.cpuMs);
        }
        {
            // The time after a hang-up with the port still open, alone.
            Sim sim;
            if (!sim.start({"--mode", "boot", "--boot-port", "COM236", "--serial", serial,
                            "--vanish-on", "GETSN"}))
                return 1;
            PortTable table;
            SystemSerialPort port(table);
            Terminal terminal;
            LastTextStatusLine status;
            if (!port.setPortNumber(sim.number) ||
                !port.setSettings(QStringLiteral("300, N, 8, 1")) || !port.open())
                return 1;
            (void)terminal.SendCommand(QStringLiteral("GETSN"), port, status);
            const Cost c = measure([&] {
                Wait(HoldMs);
                return true;
            });
            port.close();
            hold.push_back(100.0 * c.cpuMs / c.wallMs);
        }
    }

    const double base = median(normal);
    const double boot = median(enterBoot);
    const double gone = median(vanished);
    std::printf("normal readout: cpu %.1f ms (median of %d)\n", base, Rounds);
    std::printf("Enter Boot: cpu %.1f ms; ratio to the normal readout %.2f\n", boot,
                base > 0 ? boot / base : 0.0);
    std::printf("readout whose module vanishes at GETAPPCFG: cpu %.1f ms; ratio %.2f\n", gone,
                base > 0 ? gone / base : 0.0);
    std::printf("a hung-up port left open for %.0f ms: %.1f %% of one core\n", HoldMs,
                median(hold));
    const bool pass = base > 0 && boot < 2 * base && gone < 2 * base;
    std::printf("%s (limit: each below twice the normal readout)\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
