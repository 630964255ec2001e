// The exit status of every outcome a flow can end with: a production script
// switches on these numbers, so each outcome's class is pinned here.

#include "exitstatus.h"

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// One expectation, read by both tests below: the first maps the outcome and compares statuses, the
// second looks the status up in the help text.
struct Row
{
    Outcome outcome;
    ExitStatus status;
};

// Several outcomes may share a status: Busy and Declined both give Failed, and NoChanges gives
// Success just as Done does. A new outcome needs its own row, since the tests walk this array and
// not the enum.
constexpr Row Rows[] = {
    {Outcome::Done, ExitStatus::Success},
    {Outcome::Cancelled, ExitStatus::Failed},
    {Outcome::Stopped, ExitStatus::Interrupted},
    {Outcome::Busy, ExitStatus::Failed},
    {Outcome::NoPort, ExitStatus::NoPort},
    {Outcome::PortError, ExitStatus::PortError},
    {Outcome::DeviceGone, ExitStatus::PortError},
    {Outcome::NoAnswer, ExitStatus::NoAnswer},
    {Outcome::DefinitionsRefused, ExitStatus::Failed},
    {Outcome::WrongConfiguration, ExitStatus::Failed},
    {Outcome::TreeFailed, ExitStatus::Failed},
    {Outcome::NothingChosen, ExitStatus::ValueRefused},
    {Outcome::EmptyConfiguration, ExitStatus::Failed},
    {Outcome::ConfigRefused, ExitStatus::Refused},
    {Outcome::NoFile, ExitStatus::Failed},
    {Outcome::FileUnreadable, ExitStatus::Failed},
    {Outcome::TransferFailed, ExitStatus::TransferFailed},
    {Outcome::NotRecorded, ExitStatus::Refused},
    {Outcome::RecordNotStored, ExitStatus::SettingsUnusable},
    {Outcome::RecordUnconfirmed, ExitStatus::SettingsUnusable},
    {Outcome::SettingsUnusable, ExitStatus::SettingsUnusable},
    {Outcome::NoChanges, ExitStatus::Success},
    {Outcome::Declined, ExitStatus::Failed},
    {Outcome::WrongModule, ExitStatus::WrongModule},
    {Outcome::VerifyFailed, ExitStatus::NotVerified},
    {Outcome::FileRefused, ExitStatus::ValueRefused},
    {Outcome::FileNotSaved, ExitStatus::Failed},
    {Outcome::ValueRefused, ExitStatus::ValueRefused},
    {Outcome::Interrupted, ExitStatus::Interrupted},
    {Outcome::OutputFailed, ExitStatus::Failed},
    {Outcome::UsageError, ExitStatus::Usage},
};

class ExitStatusOfOutcome : public testing::TestWithParam<Row>
{
};

TEST_P(ExitStatusOfOutcome, IsItsClass)
{
    const Row &row = GetParam();
    // The outcome's name goes into the failure message, which would otherwise show only the two
    // statuses.
    EXPECT_EQ(ExitStatusFor(row.outcome), row.status) << OutcomeName(row.outcome).toStdString();
}

// The names become test names, so OutcomeName must give each row a distinct, non-empty text of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Outcomes, ExitStatusOfOutcome, testing::ValuesIn(Rows),
                         [](const auto &info) {
                             return OutcomeName(info.param.outcome).toStdString();
                         });

// Every exit status the table names is explained by --help.
TEST(ExitStatusTable, NamesEveryStatusAnOutcomeMapsTo)
{
    const QString table = ExitStatusTable();
    // The two spaces on each side keep a number from matching inside a longer one, as 1 would
    // inside 12. A status shared by several rows is simply looked up again.
    for (const Row &row : Rows)
        EXPECT_TRUE(table.contains(QStringLiteral("  %1  ").arg(int(row.status))))
            << int(row.status);
}

} // namespace
} // namespace modcfg
