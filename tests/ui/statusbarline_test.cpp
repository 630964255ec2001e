// The status bar keeps to one line whatever breaks its text holds, and
// gives the text back as it was set.

#include "statusbarline.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

struct BreakCase
{
    const char *name;
    const char *text;
    const char *shown;
};

void PrintTo(const BreakCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr BreakCase BreakCases[] = {
    {"cr_lf", "Update completed succesfully\r\n2048 bytes programmed",
     "Update completed succesfully 2048 bytes programmed"},
    {"lf", "first\nsecond", "first second"},
    {"cr", "first\rsecond", "first second"},
    {"none", "Scan for connected devices", "Scan for connected devices"},
};

class StatusBarLineBreaks : public testing::TestWithParam<BreakCase>
{
};

TEST_P(StatusBarLineBreaks, ShowsOneLine)
{
    const BreakCase &c = GetParam();
    StatusBarLine bar;
    bar.setText(QStringLiteral("Binary File was not downloaded"));
    const int oneLine = bar.label()->sizeHint().height();

    const QString text = QString::fromLatin1(c.text);
    bar.setText(text);
    EXPECT_EQ(bar.text(), text);
    EXPECT_EQ(bar.label()->text().toStdString(), c.shown);
    EXPECT_EQ(bar.label()->sizeHint().height(), oneLine);
}

INSTANTIATE_TEST_SUITE_P(Texts, StatusBarLineBreaks, testing::ValuesIn(BreakCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
