/*
 * Switches a module between its application and its boot loader and, if asked to wait, finds the
 * port it comes back on. The port must be in the list of the mode being left; the new one is
 * looked for in the list of the other mode. What identifies the module and which ports the other
 * list holds are recorded before the switch, because later scans replace both. The wait then
 * repeats the same steps: compare the new ports with the module, check the deadline, let events
 * run, and scan if one is due.
 */
#include "bootswitcher.h"
#include "commandcontext.h"
#include "commands.h"
#include "console.h"
#include "exitstatus.h"
#include "portwatcher.h"
#include "recordingportenumerator.h"
#include "returningmodule.h"
#include "wait.h"

#include <QDeadlineTimer>

namespace modcfg {

namespace {

// How often --wait looks whether a port came or went; it scans the ports
// only then (or every few seconds in any case).
constexpr int RescanMs = 200;

FlowResult SwitchMode(CommandContext &context, bool enterBoot)
{
    const CliOptions &options = context.options;
    PortListModel &ports = context.ports;
    // Stays null unless the wait finds the new port, so the key is there on failure and without
    // --wait too.
    context.json.insert(QStringLiteral("newPort"), QJsonValue::Null);
    FlowResult resolved;
    const std::optional<QString> name = context.resolvePort(resolved);
    if (!name)
        return resolved;
    const QList<PortListEntry> &from = enterBoot ? ports.cmbUSBDevList() : ports.cmbUSBBootList();
    const int index = IndexOf(from, *name);
    if (index < 0)
        return context.fail(Outcome::NoPort,
                            enterBoot
                                ? QStringLiteral("%1 is not a running module").arg(*name)
                                : QStringLiteral("%1 is not a module in boot mode").arg(*name));
    // BootSwitcher is given the port lists but no port name, so the selection must be made before
    // it runs.
    if (enterBoot)
        ports.selectDevListEntry(index);
    else
        ports.selectBootListEntry(index);

    // The module comes back under its other identity on the same USB port,
    // with the same USB serial.
    const auto placeOf = [&](const QString &port) {
        // Looks in the last walk only. A port without a record gets an empty serial and USB path,
        // and so can match no module.
        const std::optional<PortRecord> record = context.enumerator.record(port);
        return PortPlace{port, record ? UsbSerial(record->PNPDeviceID) : QString(),
                         record ? record->usbPath : QString()};
    };
    // Taken now because the enumerator keeps just one walk: after the next scan the old port may
    // have no record.
    const PortPlace module = placeOf(*name);
    const QString &serial = module.serial;
    // The return type is spelled out to get a reference; a deduced one would copy the list on
    // every call.
    const auto otherList = [&]() -> const QList<PortListEntry> & {
        return enterBoot ? ports.cmbUSBBootList() : ports.cmbUSBDevList();
    };
    QStringList before;
    for (const PortListEntry &entry : otherList())
        before << entry.text;
    // Neither its USB port nor a USB serial: any new port could be another
    // module's, so there is nothing to wait for.
    if (options.waitSeconds >= 0 && module.serial.isEmpty() && module.usbPath.isEmpty())
        return context.fail(Outcome::NoPort,
                            QStringLiteral("%1 has no USB serial and its USB port is not known: "
                                           "the port it comes back on could not be told from "
                                           "another module's. Nothing was sent (without --wait "
                                           "it is switched all the same)")
                                .arg(*name));
    const QString otherListName = enterBoot ? QStringLiteral("boot") : QStringLiteral("running");

    BootSwitcher switcher(ports, context.port, context.status, context.messages);
    const FlowResult switched = enterBoot ? switcher.enterBoot() : switcher.leaveBoot();
    // Stored ahead of the interruption check, so the JSON report has the switch result even if the
    // command is stopped here.
    context.json.setResult(switched);
    if (const std::optional<FlowResult> stop = context.interrupted())
        return *stop;
    // A negative waitSeconds means that no wait was asked for; 0 does enter the loop, which ends
    // after one look.
    if (!switched.isDone() || options.waitSeconds < 0) {
        const FlowResult finished = context.finish(switched);
        if (ExitStatusFor(finished.outcome) == ExitStatus::Success)
            context.tell(
                enterBoot ? QStringLiteral("%1 was told to restart into its boot loader").arg(*name)
                          : QStringLiteral("%1 was told to start its application").arg(*name));
        return finished;
    }

    PortWatcher watcher(PortWatcher::portFolders());
    // Widened before the multiplication: 3000000 s are 3000000000 ms, more than a 32-bit int
    // holds.
    const QDeadlineTimer deadline(qint64(options.waitSeconds) * 1000);
    for (;;) {
        // A port listed before the switch is another module's (one with the
        // same USB serial, too) or one left behind: only a new port can be
        // this module's.
        QList<PortPlace> fresh;
        for (const PortListEntry &entry : otherList())
            if (entry.text != NotFound && !before.contains(entry.text))
                fresh << placeOf(entry.text);
        const QStringList found = PortsOfReturningModule(module, fresh);
        // Gives up at once, since more waiting would not remove the doubt.
        if (found.size() > 1) {
            QStringList listed = found;
            // Split off for the wording: COM5, COM6 and COM7 give "COM5, COM6" and "COM7".
            const QString last = listed.takeLast();
            return context.fail(
                Outcome::NoPort,
                QStringLiteral("Cannot tell which port is %1's: %2 and %3 came up in the %4 list, "
                               "each of them could be it")
                    .arg(*name, listed.join(QStringLiteral(", ")), last, otherListName));
        }
        if (found.size() == 1) {
            const QString &port = found.first();
            context.status.finish();
            context.tell(enterBoot
                             ? QStringLiteral("%1 is in its boot loader as %2").arg(*name, port)
                             : QStringLiteral("%1 runs its application as %2").arg(*name, port));
            context.json.insert(QStringLiteral("newPort"), port);
            // Plain output is the bare port name on a line of its own, while the sentence above
            // goes through tell().
            if (!options.json)
                context.print(port + QLatin1Char('\n'));
            return FlowResult{};
        }
        // Checked after the lists were looked at, so a port found by the last scan still counts.
        if (deadline.hasExpired())
            break;
        Wait(RescanMs);
        if (const std::optional<FlowResult> stop = context.interrupted())
            return *stop;
        // A deadline that passes during the wait forces one last scan, whatever the watcher says;
        // the loop looks at its result and then ends.
        if (watcher.scanDue() || deadline.hasExpired())
            (void)ports.UpdatePortList();
    }
    return context.fail(
        Outcome::NoPort,
        QStringLiteral("%1 did not show up in the %2 list within %3 s")
            .arg(serial.isEmpty() ? *name : QStringLiteral("Module ") + serial, otherListName)
            .arg(options.waitSeconds));
}

} // namespace

// Takes a port from the running list and waits for one in the boot list.
FlowResult BootCommand(CommandContext &context)
{
    return SwitchMode(context, true);
}

// The reverse: from the boot list to the running list.
FlowResult RunCommand(CommandContext &context)
{
    return SwitchMode(context, false);
}

} // namespace modcfg
