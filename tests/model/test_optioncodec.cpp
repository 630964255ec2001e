/*
 * Checks how an option's bits are read from a configuration as text and how such text is written
 * back. A table row becomes an option through Option(), passes through ReadOptionValue or
 * WriteOptionValue, and the value, display text and configuration bytes are compared with the row.
 * S and L count bits from the lowest bit of byte 0, so an option may straddle bytes. Plain tests
 * add the lookup of list items, and the last one sends random values through a write and a read at
 * many positions.
 */
#include "optioncodec.h"

#include "modeltestutil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <climits>

using namespace modcfg;
using namespace modcfg::test;

namespace {

CfgOption Option(const char *type, qint32 s, qint32 l, const char *unit = "")
{
    CfgOption option;
    option.N = QStringLiteral("Option");
    option.T = QString::fromLatin1(type);
    option.S = s;
    option.L = l;
    option.U = QString::fromLatin1(unit);
    return option;
}

// Call order matters, because the first item with a matching V supplies the display. ItemCount is
// taken from the list after each append, so the two stay equal.
void AddItem(CfgOption &option, const char *v, const char *name)
{
    CfgOptionItem item;
    item.V = QString::fromLatin1(v);
    item.Name = QString::fromLatin1(name);
    option.Items.append(item);
    option.ItemCount = int(option.Items.size());
}

// ---- reading -------------------------------------------------------------------

struct ReadCase
{
    const char *what;
    const char *configuration;
    const char *type;
    // Start bit and bit count: 4 and 8 cover the upper half of byte 0 and the lower half of byte
    // 1.
    qint32 s, l;
    const char *value;
    const char *display;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ReadCase.
// Without it a failing row is reported as the raw bytes of the struct.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.what;
}

class Read : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(Read, ValueAndDisplay)
{
    const auto &c = GetParam();
    const QByteArray configuration = Bytes(c.configuration);
    QString display;
    // Each row gets the unit "u", which shows where a unit is appended: not to a bit field and not
    // to "Wrong Value".
    EXPECT_EQ(ReadOptionValue(configuration, Option(c.type, c.s, c.l, "u"), display),
              QString::fromLatin1(c.value));
    EXPECT_EQ(display, QString::fromLatin1(c.display));
    EXPECT_EQ(configuration, Bytes(c.configuration));
}

// For 12 34 56 with S 4 and L 8, the upper half of 12 gives the low digit 1 and the lower half of
// 34 the high digit 4, hence 41. BIN lists bytes in storage order, while INT takes byte 0 as the
// lowest, so 34 12 reads as 00001234. An option has to end inside the configuration: 17 + 8 is 25
// bits, one more than three bytes hold.
constexpr ReadCase ReadCases[] = {
    {"byte straddling two bytes, BIN", "12 34 56", "BIN", 4, 8, "41", "41u"},
    {"byte straddling two bytes, INT", "12 34 56", "INT", 4, 8, "00000041", "00000041u"},
    {"bit field shows no unit", "12 34 56", "BITFIELD", 4, 8, "41", "41"},
    {"INT over two bytes", "00 34 12", "INT", 8, 16, "00001234", "00001234u"},
    {"INT of 40 bits keeps the low 32", "01 02 03 04 05", "INT", 0, 40, "04030201", "04030201u"},
    {"INT of 3 bits, upper bits 0", "FF", "INT", 2, 3, "00000007", "00000007u"},
    {"BIN of 12 bits", "FF FF", "BIN", 2, 12, "FF0F", "FF0Fu"},
    {"last bit of the configuration", "00 80", "BIN", 15, 1, "01", "01u"},
    {"STR", "41 42 43", "STR", 0, 24, "ABC", "ABCu"},
    {"zero bits", "00", "INT", 8, 0, "00000000", "00000000u"},
    {"needs 4 bytes of 3", "12 34 56", "BIN", 20, 8, "", "Wrong Value"},
    {"one bit too far", "12 34 56", "BIN", 17, 8, "", "Wrong Value"},
    {"empty configuration", "", "INT", 0, 1, "", "Wrong Value"},
    {"no type", "12 34 56", "", 0, 8, "", "Wrong Value"},
    {"lower-case type", "12 34 56", "int", 0, 8, "", "Wrong Value"},
    {"unknown type", "12 34 56", "FLOAT", 0, 8, "", "Wrong Value"},
    {"negative start", "12 34 56", "BIN", -1, 8, "", "Wrong Value"},
    {"negative length", "12 34 56", "BIN", 0, -8, "", "Wrong Value"},
    {"start near 2^31", "12 34 56", "BIN", INT_MAX, 8, "", "Wrong Value"},
    {"sum past 32 bits", "12 34 56", "BIN", INT_MAX, INT_MAX, "", "Wrong Value"},
    {"most negative start", "12 34 56", "BIN", INT_MIN, 8, "", "Wrong Value"},
    {"length near 2^31", "12 34 56", "INT", 0, INT_MAX, "", "Wrong Value"},
};
// The instances run under the suite name Table/Read, so the plain tests below can use Read without
// mixing two fixtures in one suite, which gtest rejects.
INSTANTIATE_TEST_SUITE_P(Table, Read, ::testing::ValuesIn(ReadCases));

TEST(Read, TwoArgumentFormDropsTheDisplay)
{
    EXPECT_EQ(ReadOptionValue(Bytes("12 34 56"), Option("BIN", 4, 8)), QStringLiteral("41"));
    // QString compares null and empty as equal, so this accepts either for a failed read.
    EXPECT_EQ(ReadOptionValue(Bytes("12"), Option("BIN", 4, 8)), QString());
}

TEST(Read, ListItemsNameTheValue)
{
    // An INT is read as eight hex digits, so the items give V in that form.
    CfgOption option = Option("INT", 0, 8);
    AddItem(option, "00000001", "On");
    AddItem(option, "00000000", "Off");
    AddItem(option, "00000001", "Second On");
    QString display;
    EXPECT_EQ(ReadOptionValue(Bytes("01"), option, display), QStringLiteral("00000001"));
    EXPECT_EQ(display, QStringLiteral("On")); // the first match
    ReadOptionValue(Bytes("00"), option, display);
    EXPECT_EQ(display, QStringLiteral("Off"));
    ReadOptionValue(Bytes("02"), option, display);
    // No item has this value, so the digits themselves are shown.
    EXPECT_EQ(display, QStringLiteral("00000002"));

    // The unit follows an item name just as it follows digits. The blank between them is part of
    // the unit; none is inserted.
    option.U = QStringLiteral(" kbit/s");
    ReadOptionValue(Bytes("01"), option, display);
    EXPECT_EQ(display, QStringLiteral("On kbit/s"));
}

TEST(Read, BitFieldsNeverLookUpItems)
{
    // Both the item and the unit would show up in the display if they were used; the bare 81 rules
    // out either.
    CfgOption option = Option("BITFIELD", 0, 8, "u");
    AddItem(option, "81", "Both");
    QString display;
    EXPECT_EQ(ReadOptionValue(Bytes("81"), option, display), QStringLiteral("81"));
    EXPECT_EQ(display, QStringLiteral("81"));
}

TEST(Read, StringItemsMatchTheCharacters)
{
    CfgOption option = Option("STR", 0, 24);
    AddItem(option, "ABC", "Letters");
    // 414243 is the hex form of the same three bytes and must not match a STR option.
    AddItem(option, "414243", "Digits");
    QString display;
    ReadOptionValue(Bytes("41 42 43"), option, display);
    EXPECT_EQ(display, QStringLiteral("Letters"));
}

// ---- writing -------------------------------------------------------------------

struct WriteCase
{
    const char *what;
    const char *before;
    const char *type;
    qint32 s, l;
    const char *value;
    // Text returned by the write. "Wrong Value" means it was refused, and then neither the
    // configuration nor the caller's text changes.
    const char *display;
    const char *after;
    const char *valueAfter; // the caller's value text afterwards
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.what;
}

class Write : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(Write, ConfigurationAndDisplay)
{
    const auto &c = GetParam();
    QByteArray configuration = Bytes(c.before);
    // Not const, because the write tidies this text in place: "AB CD EF" comes back as "ABCDEF".
    QString value = QString::fromLatin1(c.value);
    EXPECT_EQ(WriteOptionValue(configuration, Option(c.type, c.s, c.l), value),
              QString::fromLatin1(c.display));
    EXPECT_EQ(Hex(configuration), Hex(Bytes(c.after)));
    EXPECT_EQ(value, QString::fromLatin1(c.valueAfter));
}

// Writing 7F at S 4 puts F into the upper half of 12 and 7 into the lower half of 34, giving F2
// 37. Ten zero bits from S 3 leave bits 0 to 2 of the first FF, 07, and bits 5 to 7 of the second,
// E0. A 40-bit INT can be read but not written.
constexpr WriteCase WriteCases[] = {
    {"straddling byte keeps its neighbours", "12 34 56", "BIN", 4, 8, "7F", "7F", "F2 37 56", "7F"},
    {"INT keeps only the option's bits", "00 00 00", "INT", 0, 8, "00001234", "00001234",
     "34 00 00", "00001234"},
    {"INT of 40 bits is refused", "00 00 00 00 00", "INT", 0, 40, "00000001", "Wrong Value",
     "00 00 00 00 00", "00000001"},
    {"BIN with too few bytes", "00 00", "BIN", 0, 16, "AB", "Wrong Value", "00 00", "AB"},
    {"BIN with extra bytes and blanks", "00 00", "BIN", 0, 16, "AB CD EF", "ABCDEF", "AB CD",
     "ABCDEF"},
    {"BIN with an odd digit count", "00 00", "BIN", 0, 8, "ABC", "Wrong Value", "00 00", "ABC"},
    {"bit field in the middle of a byte", "FF FF FF", "BITFIELD", 3, 10, "0000", "0000", "07 E0 FF",
     "0000"},
    {"bit field set between zeros", "00 00 00", "BITFIELD", 3, 10, "FF03", "FF03", "F8 1F 00",
     "FF03"},
    {"value bits above L are not written", "00 00", "BITFIELD", 4, 4, "FF", "FF", "F0 00", "FF"},
    {"STR", "00 00 00", "STR", 8, 16, "HI", "HI", "00 48 49", "HI"},
    {"STR too short", "00 00 00", "STR", 8, 16, "H", "Wrong Value", "00 00 00", "H"},
    {"does not fit", "00 00 00", "BIN", 20, 8, "FF", "Wrong Value", "00 00 00", "FF"},
    {"negative start", "00 00 00", "BIN", -8, 8, "FF", "Wrong Value", "00 00 00", "FF"},
    {"sum past 32 bits", "00 00 00", "BIN", INT_MAX, INT_MAX, "FF", "Wrong Value", "00 00 00",
     "FF"},
    {"unknown type", "00 00 00", "HEX", 0, 8, "FF", "Wrong Value", "00 00 00", "FF"},
};
INSTANTIATE_TEST_SUITE_P(Table, Write, ::testing::ValuesIn(WriteCases));

TEST(Write, DisplayComesFromAllNewBytesAndTheItems)
{
    // Only 34 reaches the configuration; the display shows what was asked.
    CfgOption option = Option("INT", 0, 8, " units");
    AddItem(option, "00000034", "Thirty-four");
    QByteArray configuration = Bytes("00");
    QString value = QStringLiteral("00001234");
    EXPECT_EQ(WriteOptionValue(configuration, option, value), QStringLiteral("00001234 units"));
    // The short text still finds the item held as 00000034.
    value = QStringLiteral("34");
    EXPECT_EQ(WriteOptionValue(configuration, option, value), QStringLiteral("Thirty-four units"));
    EXPECT_EQ(ReadOptionValue(configuration, option), QStringLiteral("00000034"));
}

// Every start and length in the first bytes, on random neighbours: writing
// changes exactly the option's bits, and reading gives the written value back.
TEST(Write, RoundTripNeverTouchesNeighbours)
{
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (qint32 s = 0; s < 20; ++s) {
        for (qint32 l = 1; l <= 26; ++l) {
            const CfgOption option = Option("BIN", s, l);
            // Six bytes hold 48 bits; the furthest option ends at 19 + 26 = 45.
            QByteArray before(6, '\0');
            for (char &b : before)
                b = char(random.bounded(256));
            QByteArray bytes((l + 7) / 8, '\0');
            for (char &b : bytes)
                b = char(random.bounded(256));
            // Clears the bits above L in the last byte, since a read returns them as 0 and the
            // texts would differ. For L 10 the mask is 3. A multiple of 8 is skipped because its
            // mask would be 0 and wipe a full byte.
            if (l % 8)
                bytes.back() = char(uchar(bytes.back()) & ((1 << (l % 8)) - 1));

            QByteArray configuration = before;
            QString value = Hex(bytes);
            ASSERT_EQ(WriteOptionValue(configuration, option, value), Hex(bytes));
            ASSERT_EQ(ReadOptionValue(configuration, option), Hex(bytes)) << s << ' ' << l;
            for (int bit = 0; bit < 48; ++bit) {
                const bool inside = bit >= s && bit < s + l;
                // The shift binds tighter than the &, so the bit is moved down first and then
                // isolated.
                const bool was = uchar(before[bit / 8]) >> (bit % 8) & 1;
                const bool is = uchar(configuration[bit / 8]) >> (bit % 8) & 1;
                if (!inside)
                    ASSERT_EQ(was, is) << "bit " << bit << " changed for S " << s << " L " << l;
                else
                    ASSERT_EQ(is, bool(uchar(bytes[(bit - s) / 8]) >> ((bit - s) % 8) & 1));
            }
        }
    }
}

} // namespace
