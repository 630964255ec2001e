// The enumeration sources: the PNP identity of system ports and the order
// and failures of the combined walk.

#include "combinedportenumerator.h"
#include "systemportenumerator.h"

#include "fakeportenumerator.h"

#include <gtest/gtest.h>

using namespace modcfg;

namespace {

// Checks how port sources are identified and merged, without touching hardware. One test runs a
// table of identities through the static ID builder. The others share a fixture that gives a
// combined enumerator two fakes, system first and simulated second, then edits each fake's
// prepared result before a walk. The order of adding decides both the order of the records and
// which failure counts as the first.
TEST(SystemPortEnumerator, PnpIdentity)
{
    struct Case
    {
        bool usb;
        quint16 vendor, product;
        const char *serial;
        const char *expected;
    };
    // Vendor and product become four upper-case hex digits, so 0x000a gives 000A. The serial "%1x"
    // must come out unchanged, not taken as a placeholder, and an empty one still leaves the
    // closing backslash. Without USB only the port name counts.
    const Case table[] = {
        {true, 0xc252, 0x1701, "A1", "USB\\VID_C252&PID_1701\\A1"},
        {true, 0x0483, 0x5740, "%1x", "USB\\VID_0483&PID_5740\\%1x"},
        {true, 0x000a, 0x00b0, "", "USB\\VID_000A&PID_00B0\\"},
        {false, 0xc252, 0x1701, "A1", "SERIAL\\ttyS0"},
    };
    for (const Case &c : table) {
        EXPECT_EQ(SystemPortEnumerator::pnpDeviceID(c.usb, c.vendor, c.product, c.serial, "ttyS0"),
                  QString::fromLatin1(c.expected));
    }
}

class Combined : public testing::Test
{
protected:
    CombinedPortEnumerator combined;
    // Not owned: the combined enumerator holds the fakes, and these pointers are taken before the
    // move empties the unique_ptrs.
    FakePortEnumerator *system = nullptr;
    FakePortEnumerator *simulated = nullptr;

    void SetUp() override
    {
        auto a = std::make_unique<FakePortEnumerator>();
        auto b = std::make_unique<FakePortEnumerator>();
        system = a.get();
        simulated = b.get();
        combined.add(std::move(a));
        combined.add(std::move(b));
        system->next.records = {{"COM1", "SERIAL\\ttyS0", "on /dev/ttyS0"}};
        simulated->next.records = {{"COM201", "USB\\VID_C252&PID_1701\\S", "on /dev/pts/1"}};
    }
};

TEST_F(Combined, SystemPortsFirstThenSimulated)
{
    const PortEnumeration result = combined.enumerate();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.walkFailed);
    ASSERT_EQ(result.records.size(), 2);
    EXPECT_EQ(result.records[0].DeviceID, QStringLiteral("COM1"));
    EXPECT_EQ(result.records[1].DeviceID, QStringLiteral("COM201"));
}

TEST_F(Combined, FirstSourceUnreachableIsTheFailure)
{
    system->next = PortEnumeration{false, false, 7, "down", {}};
    const PortEnumeration result = combined.enumerate();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorNumber, 7);
    EXPECT_EQ(result.errorText, QStringLiteral("down"));
    EXPECT_TRUE(result.records.isEmpty());
}

TEST_F(Combined, LaterFailureEndsTheWalkKeepingEarlierPorts)
{
    simulated->next.ok = false;
    PortEnumeration result = combined.enumerate();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.walkFailed);
    EXPECT_EQ(result.records.size(), 1);

    // Now the first source stops midway: its COM1 is kept, and the call count stays at the 1 from
    // the walk above.
    simulated->next.ok = true;
    system->next.walkFailed = true;
    result = combined.enumerate();
    EXPECT_TRUE(result.walkFailed);
    EXPECT_EQ(result.records.size(), 1);
    EXPECT_EQ(simulated->calls, 1); // not asked after the stop
}

} // namespace
