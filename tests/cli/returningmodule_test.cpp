// --wait takes the port a module comes back on: by its USB port where that
// is known, else by its USB serial, and never a port it cannot tell apart.

#include "returningmodule.h"

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// A USB device's interface as the system names it: the hub's port, the
// device, its interface.
QString Usb(const char *device, const char *interface = "1.0")
{
    return QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/%1/%1:%2")
        .arg(QLatin1String(device), QLatin1String(interface));
}

struct ReturnCase
{
    const char *what;
    PortPlace module;
    QList<PortPlace> fresh;
    QStringList expected;
};

TEST(ReturningModule, TheSameUsbPortFirstThenTheSameSerial)
{
    const ReturnCase cases[] = {
        {"a twin with the same serial on another USB port comes first",
         {"COM201", "TWIN", Usb("1-2.1")},
         {{"COM102", "TWIN", Usb("1-2.3")}, {"COM202", "TWIN", Usb("1-2.1")}},
         {"COM202"}},
        {"the boot loader offers its port on another interface of the device",
         {"COM201", "TWIN", Usb("1-2.1", "1.2")},
         {{"COM202", "TWIN", Usb("1-2.1")}},
         {"COM202"}},
        {"a device on a port of a hub on that USB port is another device",
         {"COM201", "TWIN", Usb("1-2.1")},
         {{"COM202", "TWIN",
           QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2.1/1-2.1.4/1-2.1.4:1.0")}},
         {}},
        {"the same USB port, the serial read differently",
         {"COM201", "SIM0001", Usb("1-2.1")},
         {{"COM202", "", Usb("1-2.1")}},
         {"COM202"}},
        {"USB ports unknown: the serial",
         {"COM201", "TWIN", ""},
         {{"COM102", "OTHER", ""}, {"COM202", "TWIN", ""}},
         {"COM202"}},
        {"only the new port's USB port unknown: the serial",
         {"COM201", "TWIN", Usb("1-2.1")},
         {{"COM202", "TWIN", ""}},
         {"COM202"}},
        {"two with the serial, USB ports unknown: both",
         {"COM201", "TWIN", ""},
         {{"COM102", "TWIN", ""}, {"COM202", "TWIN", ""}},
         {"COM102", "COM202"}},
        {"no serial and no USB port: no new port is this module",
         {"COM201", "", ""},
         {{"COM102", "", ""}, {"COM202", "", Usb("1-2.1")}},
         {}},
        {"no serial, the USB port known",
         {"COM201", "", Usb("1-2.1")},
         {{"COM102", "", ""}, {"COM202", "", Usb("1-2.1")}},
         {"COM202"}},
    };
    for (const ReturnCase &c : cases)
        EXPECT_EQ(PortsOfReturningModule(c.module, c.fresh).join(u' ').toStdString(),
                  c.expected.join(u' ').toStdString())
            << c.what;
}

} // namespace
} // namespace modcfg
