// The port lists over fake enumerations: which ports land in which list,
// the placeholders, selection restore and the failure message.

#include "portlistmodel.h"

#include "fakeportenumerator.h"
#include "porttable.h"
#include "recordingmessages.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace modcfg;

namespace {

// The serial part is SIM1 in records from app() and boot() alike, so tests built on them can tell
// ports apart by name only. Tests about a module that moves between ports use module() instead.
// The pid is spliced into the identity to try the product match.
PortRecord app(const QString &name, const QString &pid = QStringLiteral("1701"))
{
    return {name, QStringLiteral("USB\\VID_C252&PID_%1\\SIM1").arg(pid),
            QStringLiteral("module %1 on /dev/pts/1").arg(name)};
}

// The loader identity comes with its own wording and /dev/pts/2, so a tooltip check also shows
// which of the two lists the text was taken from.
PortRecord boot(const QString &name)
{
    return {name, QStringLiteral("USB\\VID_0483&PID_5740\\SIM1"),
            QStringLiteral("loader %1 on /dev/pts/2").arg(name)};
}

// A module by its USB serial, under either identity.
PortRecord module(const QString &name, const QString &serial, bool inBoot)
{
    // The description names the serial and not the port, so a tooltip such as "A on /dev/pts/9"
    // proves which module is selected whatever its port is called.
    return {name,
            (inBoot ? QStringLiteral("USB\\VID_0483&PID_5740\\")
                    : QStringLiteral("USB\\VID_C252&PID_1701\\")) +
                serial,
            QStringLiteral("%1 on /dev/pts/9").arg(serial)};
}

QStringList texts(const QList<PortListEntry> &list)
{
    QStringList result;
    for (const PortListEntry &e : list)
        result << e.text;
    return result;
}

// Both expected lists need at least one entry, the placeholder if no port belongs there, because
// the test takes the first entry of booting and of the description lists.
struct SortCase
{
    const char *name;
    std::vector<PortRecord> records;
    QStringList running;
    QStringList booting;
};

// GoogleTest finds this overload through the namespace of SortCase; without it a failing case
// would be printed as raw bytes.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class PortListSorting : public testing::TestWithParam<SortCase>
{
};

TEST_P(PortListSorting, SortsIntoLists)
{
    const SortCase &c = GetParam();
    FakePortEnumerator enumerator;
    RecordingMessages messages;
    for (const PortRecord &r : c.records)
        enumerator.next.records << r;
    PortListModel model(enumerator, messages);
    // Attached after construction and before the scan, so the count further down belongs to
    // UpdatePortList alone.
    QSignalSpy changed(&model, &PortListModel::changed);
    // Selecting is off until a first scan has run. The same check after the scan expects it on,
    // even where both lists hold nothing but the placeholder.
    EXPECT_FALSE(model.isSelectEnabled());

    model.UpdatePortList();

    EXPECT_EQ(texts(model.cmbUSBDevList()), c.running);
    EXPECT_EQ(texts(model.cmbUSBBootList()), c.booting);
    // Descriptions run parallel to the entries by index, and the placeholder has one too, so the
    // two sizes must agree even with no ports.
    EXPECT_EQ(model.DevListDescr().size(), model.cmbUSBDevList().size());
    EXPECT_EQ(model.BootListDescr().size(), model.cmbUSBBootList().size());
    EXPECT_EQ(model.devListIndex(), 0);
    EXPECT_EQ(model.bootListIndex(), 0);
    // The selected port comes from the boot list and not from the running list: in PrefixMatch
    // COM12 and COM13 are running, yet the text here is the placeholder.
    EXPECT_EQ(model.txtSelPort(), c.booting.first());
    EXPECT_EQ(model.devListToolTip(), model.DevListDescr().first());
    EXPECT_EQ(model.bootListToolTip(), model.BootListDescr().first());
    EXPECT_TRUE(model.isSelectEnabled());
    EXPECT_TRUE(messages.shown().isEmpty());
    // A scan replaces both lists and both selections but emits one signal.
    EXPECT_EQ(changed.count(), 1);
    // The item value is the port number, which portName turns back into the text. 0 is kept for
    // the placeholder, so it cannot be mistaken for a port.
    for (const PortListEntry &e : model.cmbUSBDevList() + model.cmbUSBBootList()) {
        if (e.text == NotFound)
            EXPECT_EQ(e.itemValue, 0);
        else
            EXPECT_EQ(PortTable::portName(e.itemValue), e.text);
    }
}

const QString N = NotFound;

// PID 1701 and 17FF match while 1801 does not, so the product counts by its leading 17. The
// comparison respects case in the vendor and product part: COM4 and COM6 are dropped, but COM5
// stays because just its serial is in lower case. A record with both identities goes to the
// running list alone, and nothing is sorted: COM3 stays before COM1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortListSorting,
    testing::Values(SortCase{"NoPorts", {}, {N}, {N}},
                    SortCase{"NoMatch",
                             {{"COM1", "ACPI\\PNP0501\\0", "Serial on /dev/ttyS0"},
                              {"COM2", "USB\\VID_1234&PID_5678\\X", "Other on /dev/ttyUSB0"}},
                             {N},
                             {N}},
                    SortCase{"PrefixMatch",
                             {app("COM12", "1701"), app("COM13", "17FF")},
                             {"COM12", "COM13"},
                             {N}},
                    SortCase{"OtherProductNotMatched", {app("COM12", "1801")}, {N}, {N}},
                    SortCase{"LowerCaseIgnored",
                             {{"COM4", "USB\\vid_c252&pid_1701\\S", "d"},
                              {"COM5", "USB\\VID_0483&PID_5740\\s", "e"},
                              {"COM6", "usb\\vid_0483&pid_5740\\S", "f"}},
                             {N},
                             {"COM5"}},
                    SortCase{"BothIdentitiesGoToRunning",
                             {{"COM7", "USB\\VID_0483&PID_5740&VID_C252&PID_1701", "both"}},
                             {"COM7"},
                             {N}},
                    SortCase{"OrderAsDelivered",
                             {boot("COM9"), app("COM3"), boot("COM2"), app("COM1")},
                             {"COM3", "COM1"},
                             {"COM9", "COM2"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortListModel, ItemValuesAndDescriptions)
{
    FakePortEnumerator enumerator;
    RecordingMessages messages;
    enumerator.next.records = {app("COM12"), boot("COM201")};
    PortListModel model(enumerator, messages);
    model.UpdatePortList();
    // The number is read off the port name, COM12 giving 12, and the third field is the serial
    // from the end of the USB identity.
    EXPECT_EQ(model.cmbUSBDevList().first(), (PortListEntry{"COM12", 12, "SIM1"}));
    EXPECT_EQ(model.cmbUSBBootList().first(), (PortListEntry{"COM201", 201, "SIM1"}));
    EXPECT_EQ(model.devListToolTip(), QStringLiteral("module COM12 on /dev/pts/1"));
    EXPECT_EQ(model.bootListToolTip(), QStringLiteral("loader COM201 on /dev/pts/2"));
}

class PortListSelection : public testing::Test
{
protected:
    FakePortEnumerator enumerator;
    RecordingMessages messages;
    // Declared last because it is built from references to the two members above; members are
    // constructed in declaration order and destroyed in reverse.
    PortListModel model{enumerator, messages};
};

TEST_F(PortListSelection, SelectionKeptAcrossScans)
{
    enumerator.next.records = {app("COM1"), app("COM8"), boot("COM3"), boot("COM5")};
    model.UpdatePortList();
    // The boot pick comes first and the running pick second, so the check of COM5 also shows that
    // picking a running module leaves the selected port alone.
    model.selectBootListEntry(1);
    model.selectDevListEntry(1);
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM5"));

    // A new scan finds the same ports in another order, and more.
    enumerator.next.records = {boot("COM2"), boot("COM3"), app("COM8"), boot("COM5"), app("COM1")};
    model.UpdatePortList();
    EXPECT_EQ(model.bootListSelected().text, QStringLiteral("COM5"));
    // The boot list is now COM2, COM3, COM5, so COM5 moved from index 1 to 2, while COM8 moved
    // from 1 to 0. Restoring by index would select the wrong ports.
    EXPECT_EQ(model.bootListIndex(), 2);
    EXPECT_EQ(model.devListSelected().text, QStringLiteral("COM8"));
    EXPECT_EQ(model.devListIndex(), 0);
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM5"));
    EXPECT_EQ(model.bootListToolTip(), QStringLiteral("loader COM5 on /dev/pts/2"));
}

TEST_F(PortListSelection, VanishedSelectionFallsBackToFirst)
{
    enumerator.next.records = {boot("COM3"), boot("COM5")};
    model.UpdatePortList();
    model.selectBootListEntry(1);
    // Index 1 still exists and is now COM6, but the selection must go back to the first entry and
    // not slide onto a port nobody picked.
    enumerator.next.records = {boot("COM3"), boot("COM6")};
    model.UpdatePortList();
    EXPECT_EQ(model.bootListIndex(), 0);
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM3"));

    // With no ports left the old name must not linger in the selected port; the placeholder
    // replaces it.
    enumerator.next.records = {};
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), NotFound);
}

TEST_F(PortListSelection, TwoScansUnchanged)
{
    enumerator.next.records = {app("COM1"), app("COM4"), boot("COM3"), boot("COM5")};
    model.UpdatePortList();
    // Both picks are at index 1, because a scan that wrongly reset the selection to the first
    // entry would go unnoticed at index 0.
    model.selectDevListEntry(1);
    model.selectBootListEntry(1);
    const auto dev = model.cmbUSBDevList();
    const auto bootList = model.cmbUSBBootList();
    const auto devDescr = model.DevListDescr();
    const auto bootDescr = model.BootListDescr();
    const QString selected = model.txtSelPort();
    // The second pass catches a scan that comes out right once but leaves state behind that alters
    // the next one.
    for (int i = 0; i < 2; ++i) {
        model.UpdatePortList();
        EXPECT_EQ(model.cmbUSBDevList(), dev);
        EXPECT_EQ(model.cmbUSBBootList(), bootList);
        EXPECT_EQ(model.DevListDescr(), devDescr);
        EXPECT_EQ(model.BootListDescr(), bootDescr);
        EXPECT_EQ(model.devListIndex(), 1);
        EXPECT_EQ(model.bootListIndex(), 1);
        EXPECT_EQ(model.txtSelPort(), selected);
    }
}

TEST_F(PortListSelection, SelectionRules)
{
    enumerator.next.records = {app("COM1"), app("COM4"), boot("COM3"), boot("COM5")};
    model.UpdatePortList();
    // Created after the scan, so it counts the signals of the selection calls alone.
    QSignalSpy changed(&model, &PortListModel::changed);

    // The running list: tooltip only.
    model.selectDevListEntry(1);
    EXPECT_EQ(model.devListToolTip(), QStringLiteral("module COM4 on /dev/pts/1"));
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM3"));

    // Cancel empties the selected port; a pick in the boot list fills it.
    model.clearSelectedPort();
    EXPECT_EQ(model.txtSelPort(), QString());
    model.selectBootListEntry(1);
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM5"));
    EXPECT_EQ(model.bootListToolTip(), QStringLiteral("loader COM5 on /dev/pts/2"));

    // A text change of the boot list: the tooltip follows, txtSelPort not.
    model.clearSelectedPort();
    model.bootListTextChanged();
    EXPECT_EQ(model.txtSelPort(), QString());
    EXPECT_EQ(model.bootListToolTip(), QStringLiteral("loader COM5 on /dev/pts/2"));

    // Out of range: nothing happens.
    model.selectBootListEntry(7);
    model.selectDevListEntry(-1);
    // Both lists have two entries, so 7 lies past the end and -1 before the start. The indexes
    // stay at the 1 chosen earlier and are not clamped.
    EXPECT_EQ(model.bootListIndex(), 1);
    EXPECT_EQ(model.devListIndex(), 1);
    // Five calls above act on valid input, and two are out of range. The bound is a minimum, so
    // extra signals do not fail the test.
    EXPECT_GE(changed.count(), 5);
}

TEST(PortListModel, UsbSerialIsTheEndOfTheIdentity)
{
    EXPECT_EQ(UsbSerial(QStringLiteral("USB\\VID_0483&PID_5740\\SIM0001")),
              QStringLiteral("SIM0001"));
    // The cut is after the second backslash, so a serial may itself contain one. The USB prefix is
    // accepted in lower case here, unlike the identity match that sorts ports into lists.
    EXPECT_EQ(UsbSerial(QStringLiteral("usb\\VID_C252&PID_1701\\A\\B")), QStringLiteral("A\\B"));
    // An identity without a serial gives an empty string, whether the last backslash is there or
    // not, and so does one from another bus.
    EXPECT_EQ(UsbSerial(QStringLiteral("USB\\VID_C252&PID_1701\\")), QString());
    EXPECT_EQ(UsbSerial(QStringLiteral("USB\\VID_C252&PID_1701")), QString());
    EXPECT_EQ(UsbSerial(QStringLiteral("SERIAL\\ttyS0")), QString());
}

// "Enter Boot" on module A while module B's boot loader is selected: the
// boot list selects A once it shows up, then leaves the choice to the
// technician again.
TEST_F(PortListSelection, SwitchedModuleIsSelectedWhenItShowsUp)
{
    enumerator.next.records = {module("COM201", "A", false), module("COM210", "B", true)};
    model.UpdatePortList();
    ASSERT_EQ(model.txtSelPort(), QStringLiteral("COM210"));
    // Called while A is still the selected running module, because the next scan no longer lists
    // it and its serial could not be learned then.
    model.followSelectedIntoBootList();

    // Still restarting: the previous selection stays.
    enumerator.next.records = {module("COM210", "B", true)};
    // A scan without A must not use up the pending follow; it has to last until A appears.
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM210"));

    // A returns as COM202 instead of COM201, so it can be recognised by its serial only. It takes
    // the selection from B although B is still present.
    enumerator.next.records = {module("COM202", "A", true), module("COM210", "B", true)};
    model.UpdatePortList();
    EXPECT_EQ(model.bootListSelected().text, QStringLiteral("COM202"));
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM202"));
    EXPECT_EQ(model.bootListToolTip(), QStringLiteral("A on /dev/pts/9"));

    // Followed once: the technician's pick holds from now on.
    model.selectBootListEntry(1);
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM210"));
}

TEST_F(PortListSelection, PickBeforeTheSwitchedModuleShowsUpEndsTheFollowing)
{
    enumerator.next.records = {module("COM201", "A", false), module("COM210", "B", true)};
    model.UpdatePortList();
    model.followSelectedIntoBootList();
    // Entry 0 is B, which is selected already. Picking it again still counts as a choice and
    // cancels the follow, so A's arrival as COM202 changes nothing.
    model.selectBootListEntry(0);
    enumerator.next.records = {module("COM202", "A", true), module("COM210", "B", true)};
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM210"));
}

// "Leave Boot": the running list follows the module the same way.
TEST_F(PortListSelection, ModuleLeavingBootIsSelectedInTheRunningList)
{
    enumerator.next.records = {module("COM201", "C", false), module("COM202", "A", true)};
    model.UpdatePortList();
    ASSERT_EQ(model.devListSelected().text, QStringLiteral("COM201"));
    model.followSelectedIntoDevList();
    // A lands at index 1, behind C, so falling back to the first entry would give COM201 and fail
    // the check.
    enumerator.next.records = {module("COM201", "C", false), module("COM205", "A", false)};
    model.UpdatePortList();
    EXPECT_EQ(model.devListSelected().text, QStringLiteral("COM205"));
    EXPECT_EQ(model.devListToolTip(), QStringLiteral("A on /dev/pts/9"));
    // The boot list is empty now. Following into the running list does not write its port into the
    // selected port.
    EXPECT_EQ(model.txtSelPort(), NotFound);
}

// A module that comes back under another number stays selected; a port name
// that another module took over is not taken for it.
TEST_F(PortListSelection, SelectionFollowsTheModuleNotThePortName)
{
    enumerator.next.records = {module("COM203", "A", true), module("COM205", "B", true)};
    model.UpdatePortList();
    model.selectBootListEntry(1);

    // B moved from COM205 to COM208. A match by name would find nothing and fall back to COM203.
    enumerator.next.records = {module("COM203", "A", true), module("COM208", "B", true)};
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM208"));

    // COM208 now belongs to C while B sits on COM209, so the serial has to be tried before the
    // name.
    enumerator.next.records = {module("COM208", "C", true), module("COM209", "B", true)};
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM209"));

    // The module gone: the port name is all there is to go by.
    enumerator.next.records = {module("COM203", "A", true), module("COM209", "D", true)};
    // No entry has B's serial, so the name decides: COM209 is kept although D holds it, where a
    // fallback to the first entry would give COM203.
    model.UpdatePortList();
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM209"));
}

TEST_F(PortListSelection, EnumerationFailureShowsThreeLines)
{
    // A good scan comes first, so that the failing one has a real port to clear away.
    enumerator.next.records = {boot("COM3")};
    model.UpdatePortList();
    enumerator.next = PortEnumeration{};
    enumerator.next.ok = false;
    enumerator.next.errorNumber = -2147217405;
    enumerator.next.errorText = QStringLiteral("Access denied");

    model.UpdatePortList();

    ASSERT_EQ(messages.shown().size(), 1);
    // The number is printed as signed decimal and the lines are parted by CR LF, with none after
    // the last.
    EXPECT_EQ(messages.shown().first(), QStringLiteral("Error occured during device searching\r\n"
                                                       "Error Number: -2147217405\r\n"
                                                       "Description: Access denied"));
    EXPECT_EQ(texts(model.cmbUSBDevList()), QStringList{NotFound});
    EXPECT_EQ(texts(model.cmbUSBBootList()), QStringList{NotFound});
    EXPECT_EQ(model.txtSelPort(), NotFound);
    EXPECT_TRUE(model.isSelectEnabled());
}

TEST_F(PortListSelection, WalkFailureKeepsEntriesSilently)
{
    enumerator.next.records = {boot("COM3")};
    // Here ok keeps its default and only the walk over the results breaks off. What was read
    // before that is used, and the error number is not shown, unlike in the test above.
    enumerator.next.walkFailed = true;
    enumerator.next.errorNumber = 5;
    model.UpdatePortList();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(texts(model.cmbUSBBootList()), QStringList{"COM3"});
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM3"));
}

} // namespace
