#include "bootswitcher.h"
#include "commandcontext.h"
#include "commands.h"
#include "console.h"
#include "exitstatus.h"
#include "portwatcher.h"
#include "recordingportenumerator.h"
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
    if (enterBoot)
        ports.selectDevListEntry(index);
    else
        ports.selectBootListEntry(index);

    // The module comes back under its other identity with the same USB serial.
    const QString serial = UsbSerial(context.enumerator.pnpIdentity(*name));
    const auto otherList = [&]() -> const QList<PortListEntry> & {
        return enterBoot ? ports.cmbUSBBootList() : ports.cmbUSBDevList();
    };
    QStringList before;
    for (const PortListEntry &entry : otherList())
        before << entry.text;

    BootSwitcher switcher(ports, context.port, context.status, context.messages);
    const FlowResult switched = enterBoot ? switcher.enterBoot() : switcher.leaveBoot();
    context.json.setResult(switched);
    if (const std::optional<FlowResult> stop = context.interrupted())
        return *stop;
    if (!switched.isDone() || options.waitSeconds < 0) {
        const FlowResult finished = context.finish(switched);
        if (ExitStatusFor(finished.outcome) == ExitStatus::Success)
            context.tell(
                enterBoot ? QStringLiteral("%1 was told to restart into its boot loader").arg(*name)
                          : QStringLiteral("%1 was told to start its application").arg(*name));
        return finished;
    }

    PortWatcher watcher(PortWatcher::portFolders());
    const QDeadlineTimer deadline(qint64(options.waitSeconds) * 1000);
    for (;;) {
        for (const PortListEntry &entry : otherList()) {
            // A port listed before the switch is another module's (one with
            // the same USB serial, too) or one left behind: only a new port
            // can be this module's.
            if (entry.text == NotFound || before.contains(entry.text))
                continue;
            if (serial.isEmpty() ||
                UsbSerial(context.enumerator.pnpIdentity(entry.text)) == serial) {
                context.status.finish();
                context.tell(
                    enterBoot
                        ? QStringLiteral("%1 is in its boot loader as %2").arg(*name, entry.text)
                        : QStringLiteral("%1 runs its application as %2").arg(*name, entry.text));
                context.json.insert(QStringLiteral("newPort"), entry.text);
                if (!options.json)
                    context.print(entry.text + QLatin1Char('\n'));
                return FlowResult{};
            }
        }
        if (deadline.hasExpired())
            break;
        Wait(RescanMs);
        if (const std::optional<FlowResult> stop = context.interrupted())
            return *stop;
        if (watcher.scanDue() || deadline.hasExpired())
            (void)ports.UpdatePortList();
    }
    return context.fail(Outcome::NoPort,
                        QStringLiteral("%1 did not show up in the %2 list within %3 s")
                            .arg(serial.isEmpty() ? *name : QStringLiteral("Module ") + serial,
                                 enterBoot ? QStringLiteral("boot") : QStringLiteral("running"))
                            .arg(options.waitSeconds));
}

} // namespace

FlowResult BootCommand(CommandContext &context)
{
    return SwitchMode(context, true);
}

FlowResult RunCommand(CommandContext &context)
{
    return SwitchMode(context, false);
}

} // namespace modcfg
