/*
 * Feeds a table of line setting texts to LineSettings::parse and checks that each one gives either
 * the four expected values or no value at all.
 */
#include "linesettings.h"

#include <gtest/gtest.h>

using namespace modcfg;

namespace {

struct Case
{
    const char *text;
    bool ok;
    // A row that stops early is still checked against these defaults: "1200, M, 5, 1" names no
    // stop bits, so One is expected.
    qint32 baud = 0;
    LineSettings::Parity parity = LineSettings::Parity::None;
    int data = 8;
    LineSettings::StopBits stop = LineSettings::StopBits::One;
};

TEST(LineSettings, Parse)
{
    // Accepted rows cover blanks, tabs and lower-case letters; refused ones include 999999999999,
    // which is beyond the 2147483647 a qint32 holds.
    const Case table[] = {
        {"300, N, 8, 1", true, 300},
        {"115200, N, 8, 1", true, 115200},
        {"300,N,8,1", true, 300},
        {"  9600 ,\tn , 7 , 2 ", true, 9600, LineSettings::Parity::None, 7,
         LineSettings::StopBits::Two},
        {"1200, E, 8, 1", true, 1200, LineSettings::Parity::Even},
        {"1200, O, 6, 1.5", true, 1200, LineSettings::Parity::Odd, 6,
         LineSettings::StopBits::OneAndHalf},
        {"1200, M, 5, 1", true, 1200, LineSettings::Parity::Mark, 5},
        {"1200, s, 8, 1", true, 1200, LineSettings::Parity::Space},
        {"", false},
        {"300", false},
        {"300, N, 8", false},
        {"300, N, 8, 1, 1", false},
        {"0, N, 8, 1", false},
        {"-300, N, 8, 1", false},
        {"30x0, N, 8, 1", false},
        {"300, X, 8, 1", false},
        {"300, NN, 8, 1", false},
        {"300, N, 9, 1", false},
        {"300, N, 4, 1", false},
        {"300, N, 8, 3", false},
        {"300, N, 8, ", false},
        {"999999999999, N, 8, 1", false},
    };
    for (const Case &c : table) {
        const std::optional<LineSettings> s = LineSettings::parse(QString::fromLatin1(c.text));
        // A mismatch here ends the whole test, so later rows go unchecked; past it, an empty
        // result is an expected refusal with no fields to read.
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!s)
            continue;
        EXPECT_EQ(s->baudRate, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.data) << c.text;
        EXPECT_EQ(s->stopBits, c.stop) << c.text;
    }
}

} // namespace
