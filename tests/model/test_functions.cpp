/*
 * Checks the conversion helpers between bytes, hex text and decimal text, along with bit tests,
 * bytewise logic and the reading of leading numbers. Most tests run a table of inputs and expected
 * results, either in a loop or as one parameterized test per row. Several helpers clean their text
 * argument in place while a const overload leaves it alone, so those tests look at the argument
 * after the call as well as at the result. Byte order is a parameter: 0 puts the least significant
 * byte first, 1 puts it last. Round trips tie the opposite directions together.
 */
#include "functions.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>

using namespace modcfg;

namespace {

// Takes the length explicitly, since a QByteArray built from a bare literal would stop at the
// first zero byte.
QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

} // namespace

// gtest finds PrintTo by argument-dependent lookup, so the overloads must be in the namespace of
// the Qt types, which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
// Readable failure messages for Qt values.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Printed as hex pairs, so that zero and control bytes show up in a failure message.
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << "bytes[" << b.toHex(' ').toStdString() << ']';
}
QT_END_NAMESPACE

// ---- StrToHex / StrToHexSpaced / HexToStr ------------------------------------------

struct StrToHexCase
{
    QByteArray in;
    const char *hex;
    // Blanks stand between the pairs, with none after the last one.
    const char *spaced;
};

TEST(StrToHex, Table)
{
    const StrToHexCase cases[] = {
        {"abc", "616263", "61 62 63"},
        {bytes("\0", 1), "00", "00"},
        {QByteArray(), "", ""},
        {bytes("\xff\x0a\x00\x01", 4), "FF0A0001", "FF 0A 00 01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToHex(c.in), QString::fromLatin1(c.hex));
        EXPECT_EQ(StrToHexSpaced(c.in), QString::fromLatin1(c.spaced));
    }
}

TEST(StrToHex, EveryByteValueRoundTrips)
{
    QByteArray all;
    for (int v = 0; v < 256; ++v) {
        const QByteArray one(1, static_cast<char>(v));
        // Deliberately not const, so that HexToStr below picks the overload that takes its
        // argument by reference and may rewrite it.
        QString hex = StrToHex(one);
        ASSERT_EQ(hex.size(), 2) << v;
        EXPECT_EQ(hex, hex.toUpper()) << v;
        EXPECT_EQ(HexToStr(hex), one) << v;
        QString lower = hex.toLower();
        EXPECT_EQ(HexToStr(lower), one) << v;
        // Collects the 256 values in order for the checks on the whole range after the loop.
        all.append(one);
    }
    QString hex = StrToHex(all);
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(HexToStr(hex), all);
    QString spaced = StrToHexSpaced(all);
    // 256 pairs of two digits and 255 blanks between them make 767 characters.
    EXPECT_EQ(spaced.size(), 256 * 3 - 1);
    EXPECT_EQ(HexToStr(spaced), all);
    EXPECT_EQ(spaced, hex); // cleaned in place
}

// Input, resulting bytes and the text left in the argument. With an even number of hex digits that
// text is the digits alone; with an odd number it stays as it was.
struct HexToStrCase
{
    const char *in;
    QByteArray out;
    const char *textAfter;
};

// Percent-encoding keeps line breaks in the input from splitting the printed case. Blanks are
// exempt and stay readable.
void PrintTo(const HexToStrCase &c, std::ostream *os)
{
    *os << QByteArray(c.in).toPercentEncoding(" ").toStdString();
}

class HexToStrTest : public testing::TestWithParam<HexToStrCase>
{
};

TEST_P(HexToStrTest, ConvertsAndCleansInOut)
{
    const auto &c = GetParam();
    // A modifiable copy, needed to reach the overload that cleans its argument.
    QString text = QString::fromLatin1(c.in);
    EXPECT_EQ(HexToStr(text), c.out);
    EXPECT_EQ(text, QString::fromLatin1(c.textAfter));
    // The const overload gives the same bytes and leaves its argument alone.
    const QString constant = QString::fromLatin1(c.in);
    EXPECT_EQ(HexToStr(constant), c.out);
    EXPECT_EQ(constant, QString::fromLatin1(c.in));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HexToStrTest,
    testing::Values(HexToStrCase{"414", "", "414"},      // odd: empty, text kept
                    HexToStrCase{"41 4a", "AJ", "414a"}, // case kept in the cleaned text
                    HexToStrCase{"0x12", "", "0x12"},    // the 0 of 0x counts as a digit
                    HexToStrCase{"01 02", bytes("\x01\x02", 2), "0102"},
                    HexToStrCase{"00 41 00", bytes("\0A\0", 3), "004100"},
                    HexToStrCase{"\r\nFF\r\n", "\xff", "FF"}, HexToStrCase{"G1H2", "\x12", "12"},
                    HexToStrCase{"zz", "", ""}, // no digits: an even count of zero
                    HexToStrCase{"", "", ""}));

// ---- DecToHex ----------------------------------------------------------------------

struct DecToHexCase
{
    // Read as a leading number: a fraction is cut off and trailing text is ignored, so "2.9"
    // counts as 2 and " 12abc" as 12.
    const char *dec;
    // Number of bytes, so the result has twice as many digits. Higher bytes of the value are
    // dropped, and a count of zero or less gives an empty text.
    int count;
    int order;
    const char *hex;
};

void PrintTo(const DecToHexCase &c, std::ostream *os)
{
    *os << c.dec << " count " << c.count << " order " << c.order;
}

class DecToHexTest : public testing::TestWithParam<DecToHexCase>
{
};

TEST_P(DecToHexTest, Table)
{
    const auto &c = GetParam();
    EXPECT_EQ(DecToHex(QString::fromLatin1(c.dec), c.count, c.order), QString::fromLatin1(c.hex))
        << c.dec << " count " << c.count << " order " << c.order;
}

// Negative numbers are not sign-extended. Each byte comes from the quotient by a power of 256, cut
// towards zero. For -300 the low byte is -44, or D4, and the next quotient is -1, or FF. For -5
// the second quotient is already 0, which gives 000000FB and not FFFFFFFB.
INSTANTIATE_TEST_SUITE_P(
    Table, DecToHexTest,
    testing::Values(
        DecToHexCase{"258", 2, 1, "0102"}, DecToHexCase{"258", 2, 0, "0201"},
        DecToHexCase{"258", 3, 7, "000102"}, // any non-zero order is big-endian
        DecToHexCase{"65536", 2, 1, "0000"}, DecToHexCase{"65537", 2, 0, "0100"},
        DecToHexCase{"5", 0, 1, ""}, DecToHexCase{"5", -3, 1, ""},
        DecToHexCase{"4294967295", 4, 1, "FFFFFFFF"}, DecToHexCase{"4294967297", 4, 0, "01000000"},
        DecToHexCase{"100000000000000000000", 8, 1, "6BC75E2D63100000"}, // low 8 bytes of 10^20
        DecToHexCase{"-5", 4, 1, "000000FB"}, DecToHexCase{"-300", 2, 1, "FFD4"},
        DecToHexCase{"-300", 2, 0, "D4FF"}, DecToHexCase{"-1", 1, 1, "FF"},
        DecToHexCase{"-65536", 4, 1, "00FF0000"}, // only bytes with a quotient
        DecToHexCase{"-0.5", 2, 1, "0000"}, DecToHexCase{"2.9", 1, 1, "02"},
        DecToHexCase{" 12abc", 1, 1, "0C"}, DecToHexCase{"", 2, 1, "0000"},
        DecToHexCase{"abc", 1, 1, "00"},
        // The leading number: blanks go wherever they stand, nothing else
        // is skipped, and there is no exponent.
        DecToHexCase{"1 2", 2, 1, "000C"}, DecToHexCase{" - 3 0 0 ", 2, 1, "FFD4"},
        DecToHexCase{"2 . 9", 1, 1, "02"}, DecToHexCase{"1e3", 2, 1, "0001"},
        DecToHexCase{"1E+2", 1, 1, "01"}, DecToHexCase{"\t5", 1, 1, "00"},
        DecToHexCase{"\r5", 1, 1, "00"}, DecToHexCase{"\n5", 1, 1, "00"},
        DecToHexCase{"5\t3", 1, 1, "05"}, DecToHexCase{"+-5", 1, 1, "00"},
        DecToHexCase{"5-3", 1, 1, "05"}, DecToHexCase{"70.e9223372036854775807", 1, 1, "46"},
        DecToHexCase{"1e999", 4, 1, "00000001"}));

TEST(DecToHex, CountsBeyondTheRangeOfPowersOfADouble)
{
    // 256^k no longer fits a double for k >= 128; the high bytes are zero.
    for (int count : {9, 20, 127, 128, 200, 1000}) {
        // The value 1 fills just the last pair, so any other digit would come from a high byte
        // computed wrongly.
        const QString hex = DecToHex(QStringLiteral("1"), count, 1);
        ASSERT_EQ(hex.size(), 2 * count);
        EXPECT_EQ(hex, QString(2 * count - 2, QLatin1Char('0')) + QStringLiteral("01")) << count;
        // The same at the other end and with a sign: -2 gives FE in the first pair, and the bytes
        // above it stay zero.
        EXPECT_EQ(DecToHex(QStringLiteral("-2"), count, 0),
                  QStringLiteral("FE") + QString(2 * count - 2, QLatin1Char('0')))
            << count;
    }
    // Beyond a double: the largest double, whose low bytes are zero.
    EXPECT_EQ(DecToHex(QString(400, QLatin1Char('9')), 3, 1), QStringLiteral("000000"));
}

// ---- HexToDec ----------------------------------------------------------------------

struct HexToDecCase
{
    const char *hex;
    // Number of pairs to read. Shorter text is padded with zeros, longer text is cut after that
    // many pairs, and a count of zero or less gives "0".
    qint32 count;
    // Also decides the side of the padding. "123" with two bytes becomes 0123, or 291, in order 1.
    // In order 0 it becomes 1230, which is 18 + 48 * 256 = 12306.
    int order;
    const char *dec;
};

void PrintTo(const HexToDecCase &c, std::ostream *os)
{
    *os << c.hex << " count " << c.count << " order " << c.order;
}

class HexToDecTest : public testing::TestWithParam<HexToDecCase>
{
};

TEST_P(HexToDecTest, Table)
{
    const auto &c = GetParam();
    EXPECT_EQ(HexToDec(QString::fromLatin1(c.hex), c.count, c.order), QString::fromLatin1(c.dec))
        << c.hex << " count " << c.count << " order " << c.order;
}

// Results carry 15 significant digits. 999999999999999 is still written out, while one more gives
// 1E+15. In longer values the last digit is rounded: 123456789012345678 becomes
// 1.23456789012346E+17. Text from HexToDec is therefore exact for values below 10^15.
INSTANTIATE_TEST_SUITE_P(
    Table, HexToDecTest,
    testing::Values(HexToDecCase{"1", 2, 1, "1"},         // padded on the left: 0001
                    HexToDecCase{"1", 2, 0, "16"},        // padded on the right: 1000
                    HexToDecCase{"123", 2, 1, "291"},     // 0123
                    HexToDecCase{"123", 2, 0, "12306"},   // 1230, first pair least significant
                    HexToDecCase{"0x01 02", 2, 0, "513"}, // blanks removed, 0x dropped
                    HexToDecCase{" 0X0102", 2, 1, "258"}, // blank before 0X removed first
                    HexToDecCase{"0X0X12", 2, 1, "18"},   // 0X dropped once: pairs 0X and 12
                    HexToDecCase{"010203", 2, 1, "258"},  // longer text cut to its first pairs
                    HexToDecCase{"0102030405", 2, 0, "513"}, HexToDecCase{"ff", 1, 1, "255"},
                    HexToDecCase{"1G", 1, 1, "1"}, // leading hex digits of a pair
                    HexToDecCase{"G1", 1, 1, "0"}, // pair not starting with a hex digit
                    HexToDecCase{"1G01", 2, 1, "257"},
                    HexToDecCase{"\t1", 1, 1, "0"}, // only blanks go
                    HexToDecCase{"12", 0, 1, "0"}, HexToDecCase{"12", -1, 0, "0"},
                    HexToDecCase{"", 4, 1, "0"}, HexToDecCase{"FFFFFFFF", 4, 1, "4294967295"},
                    HexToDecCase{"FFFFFFFFFFFF", 6, 1, "281474976710655"}, // 6 bytes exact
                    HexToDecCase{"038D7EA4C67FFF", 7, 1, "999999999999999"},
                    HexToDecCase{"038D7EA4C68000", 7, 1, "1E+15"},
                    HexToDecCase{"0080C6A47E8D03", 7, 0, "1E+15"},
                    HexToDecCase{"2386F26FC0FFFB", 7, 1,
                                 "1E+16"}, // 9999999999999995 rounds up a digit
                    HexToDecCase{"01B69B4BA630F34E", 8, 1, "1.23456789012346E+17"},
                    HexToDecCase{"FFFFFFFFFFFFFFFF", 8, 1, "1.84467440737096E+19"},
                    HexToDecCase{"01"
                                 "00000000000000000000000000000000000000000000000000000000000000000"
                                 "00000000000000000000000000000000000",
                                 51, 1, "2.58224987808691E+120"})); // 2^400

TEST(HexToDec, RoundTripsDecToHexUpToSixBytes)
{
    // The largest value is 2^48 - 1, the most that six bytes can hold. It has 15 digits, so each
    // result is still exact; with seven bytes the text could change to exponent form and the round
    // trip would fail.
    const char *values[] = {"0",           "1",        "255",        "256",
                            "65535",       "16777216", "4294967296", "281474976710655",
                            "123456789012"};
    for (const char *v : values) {
        for (int order : {0, 1}) {
            const QString hex = DecToHex(QString::fromLatin1(v), 6, order);
            EXPECT_EQ(HexToDec(hex, 6, order), QString::fromLatin1(v)) << v << " order " << order;
        }
    }
}

TEST(HexToDec, HugeCountsAndTextsStayDefined)
{
    // Far more digits than a double can represent. The result must still be a number in exponent
    // form and not a text for infinity.
    const QString big(32767, QLatin1Char('F'));
    const QString r = HexToDec(big, 40000, 1);
    EXPECT_TRUE(r.contains(QStringLiteral("E+"))) << r.toStdString();
    // The largest 32-bit count. Padding the text to that many pairs would take more than four
    // billion characters, and doubling the count would overflow 32 bits.
    EXPECT_FALSE(HexToDec(big, 2147483647, 0).isEmpty());
}

// ---- the four-byte helpers ---------------------------------------------------------

struct LongCase
{
    // A double, so that the whole unsigned 32-bit range fits and values beyond it can be tried.
    double value;
    const char *hex;  // LongToHex
    // Lowest byte first, the reverse of the hex text: 305419896 is 12345678 in hex and 78 56 34 12
    // in bytes.
    QByteArray bytes; // LongToBytes
};

TEST(LongHelpers, Table)
{
    const LongCase cases[] = {
        {1, "00000001", bytes("\x01\0\0\0", 4)},
        {0, "00000000", bytes("\0\0\0\0", 4)},
        {305419896, "12345678", bytes("\x78\x56\x34\x12", 4)},
        {4294967295.0, "FFFFFFFF", bytes("\xff\xff\xff\xff", 4)},
        {4294967296.0 + 2, "00000002", bytes("\x02\0\0\0", 4)}, // low 4 bytes kept
        {2.75, "00000002", bytes("\x02\0\0\0", 4)},
        {1e16, "6FC10000", bytes("\0\0\xc1\x6f", 4)}, // no text in exponent form between
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LongToHex(c.value), QString::fromLatin1(c.hex)) << c.value;
        EXPECT_EQ(LongToBytes(c.value), c.bytes) << c.value;
        // The way back yields what four bytes can hold: the fraction is gone and the value is
        // taken modulo 2^32. So 4294967298 comes back as 2, and 2.75 as 2.
        EXPECT_EQ(HexToLong(QString::fromLatin1(c.hex)),
                  std::trunc(std::fmod(c.value, 4294967296.0)));
        // Hex text and bytes have opposite orders but must lead to the same number.
        EXPECT_EQ(BytesToLong(c.bytes), HexToLong(QString::fromLatin1(c.hex)));
    }
    EXPECT_EQ(HexToLong(QStringLiteral("FF")), 255);
    EXPECT_EQ(BytesToLong(QByteArray("\x01")), 1);         // padded on the high side
    EXPECT_EQ(BytesToLong(bytes("\x01\0\0\0\x07", 5)), 1); // only the first four bytes
    EXPECT_EQ(LongToHex(10), QStringLiteral("0000000A"));  // record section numbers
}

// ---- predicates and CleanHex -------------------------------------------------------

TEST(IsHexAndDecString, Table)
{
    struct Case
    {
        const char *text;
        bool hex;
        bool dec;
    };
    // Both predicates demand digits throughout. A sign, a blank or a 0x prefix makes them false,
    // and so does an empty text, so a caller needs no separate check for it.
    const Case cases[] = {
        {"", false, false},     {"0123456789", true, true}, {"abcdefABCDEF", true, false},
        {"12G", false, false},  {"1 2", false, false},      {"-1", false, false},
        {"0x12", false, false}, {"\xe9", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsHexString(QString::fromLatin1(c.text)), c.hex) << c.text;
        EXPECT_EQ(IsDecString(QString::fromLatin1(c.text)), c.dec) << c.text;
    }
}

TEST(CleanHex, Table)
{
    // Whitespace goes first, then each 0X, and what remains must be hex digits: " 0x1a\r\n2B "
    // becomes 0X1A2B and then 1A2B. A single wrong character discards the whole text. Since an
    // empty result also stands for empty input, a caller cannot tell the two apart.
    const char *cases[][2] = {
        {" 0x1a\r\n2B ", "1A2B"},
        {"12G", ""},
        {"", ""},
        {"abc", "ABC"},   // odd count accepted
        {"0x0x12", "12"}, // every 0X, not only the first
        {"0 x12", "12"},  // blanks go before 0X is looked for
        {"\t0X1\t", "1"},
        {"12 34\n56", "123456"},
        {"00XX", ""}, // one pass: 0X stays
        {"0x", ""},
        {"\xff", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanHex(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

// ---- TestBit -----------------------------------------------------------------------

struct TestBitCase
{
    const char *hex;
    // Bit 0 is the lowest bit of the least significant byte, and eight bits further starts the
    // next byte. In "0180" with order 0, bit 15 is the top bit of the second pair, 80, and is set.
    qint32 bit;
    int order;
    bool set;
};

void PrintTo(const TestBitCase &c, std::ostream *os)
{
    *os << c.hex << " bit " << c.bit << " order " << c.order;
}

class TestBitTest : public testing::TestWithParam<TestBitCase>
{
};

TEST_P(TestBitTest, Table)
{
    const auto &c = GetParam();
    EXPECT_EQ(TestBit(QString::fromLatin1(c.hex), c.bit, c.order), c.set)
        << c.hex << " bit " << c.bit << " order " << c.order;
}

// With an odd number of digits the order matters. In order 1 a zero in front completes the text,
// so "180" reads as 0180 and bit 8 is set. In order 0 the last digit has no partner and is not
// read: bits 8 and 11 of "01F" are false although F has all its bits set. A bit number outside the
// text, negative or huge, gives false.
INSTANTIATE_TEST_SUITE_P(
    Table, TestBitTest,
    testing::Values(TestBitCase{"0180", 0, 0, true}, TestBitCase{"0180", 0, 1, false},
                    TestBitCase{"0180", 15, 0, true}, TestBitCase{"0180", 8, 1, true},
                    TestBitCase{"0180", 7, 1, true}, TestBitCase{"0180", 7, 0, false},
                    TestBitCase{"0180", 15, 1, false},
                    TestBitCase{"0180", 16, 0, false}, // beyond the text
                    TestBitCase{"01", 8, 0, false},    // (8 div 4) + 1 exceeds 2 characters
                    TestBitCase{"01", 8, 1, false}, TestBitCase{"0180", 0, 2, false},
                    TestBitCase{"0180", 0, -1, false}, TestBitCase{"FF", -1, 0, false},
                    TestBitCase{"180", 8, 1, true}, // odd length: the "00" in front completes it
                    TestBitCase{"180", 7, 1, true}, TestBitCase{"018", 8, 0, false},
                    TestBitCase{"01F", 8, 0, false}, TestBitCase{"01F", 11, 0, false},
                    TestBitCase{"ff", 7, 0, true}, // lower case digits read too
                    TestBitCase{"1G", 0, 0, true}, // pair value from its leading digits
                    TestBitCase{"G1", 0, 0, false}, TestBitCase{"", 0, 0, false},
                    TestBitCase{"80", 2147483647, 1, false}));

// ---- bytewise logic ----------------------------------------------------------------

TEST(HexLogic, Table)
{
    struct Case
    {
        char op; // & | ~
        const char *a;
        const char *b;
        // As long as the cleaned first operand, whatever the length of the second; empty when the
        // first has an odd number of digits.
        const char *result;
        const char *aAfter;
        const char *bAfter;
    };
    // Operands are aligned at their right ends. FFFF and 0F pair the last bytes, FF & 0F = 0F, and
    // the first byte, left without a partner, becomes 00.
    const Case cases[] = {
        {'&', "FFFF", "0F", "000F", "FFFF", "0F"},
        {'|', "F0F0", "0F", "00FF", "F0F0", "0F"}, // no partner: 00 for OR too
        {'~', "00FF", "", "FF00", "00FF", ""},
        {'&', "ABC", "FF", "", "ABC", "FF"},          // odd first operand
        {'&', "ff ff", "0f", "000F", "ffff", "0f"},   // operands come back cleaned
        {'|', "0F", "FFF0", "FF", "0F", "FFF0"},      // extra bytes of b ignored
        {'|', "12 34", "ABC", "0000", "1234", "ABC"}, // odd second operand: nothing to pair
        {'~', "00 ff", "", "FF00", "00ff", ""},
        {'&', "", "FF", "", "", "FF"},
    };
    for (const auto &c : cases) {
        QString a = QString::fromLatin1(c.a);
        QString b = QString::fromLatin1(c.b);
        // Const copies taken before the calls. They select the overloads that do not write back
        // and show afterwards that their text was left alone.
        const QString ca = a;
        const QString cb = b;
        QString r;
        QString rc;
        switch (c.op) {
        case '&':
            r = HexAnd(a, b);
            rc = HexAnd(ca, cb);
            break;
        case '|':
            r = HexOr(a, b);
            rc = HexOr(ca, cb);
            break;
        // Stands for '~', which has a single operand; b is not passed and must come out as it went
        // in.
        default:
            r = HexNot(a);
            rc = HexNot(ca);
            break;
        }
        EXPECT_EQ(r, QString::fromLatin1(c.result)) << c.op << ' ' << c.a << ' ' << c.b;
        EXPECT_EQ(rc, r);
        EXPECT_EQ(a, QString::fromLatin1(c.aAfter)) << c.a;
        EXPECT_EQ(b, QString::fromLatin1(c.bAfter)) << c.b;
        EXPECT_EQ(ca, QString::fromLatin1(c.a));
    }
}

TEST(ByteLogic, RightAlignedAndKeepsCodeZero)
{
    QByteArray x = bytes("\x0f\x00\xff\xf0", 4);
    // The three mask bytes meet the last three of x: 00 & FF = 00, FF & 3C = 3C, F0 & 00 = 00. The
    // leading 0F has no partner and is cleared.
    AndBytes(x, bytes("\xff\x3c\x00", 3));
    EXPECT_EQ(x, bytes("\x00\x00\x3c\x00", 4));

    x = bytes("\x0f\x00\xff\xf0", 4);
    // A missing partner clears the byte for OR as well, so the leading 0F becomes 00. Code that
    // wants to keep such bytes has to pass a mask of full length.
    OrBytes(x, bytes("\x00\x0f", 2));
    EXPECT_EQ(x, bytes("\x00\x00\xff\xff", 4));

    x = bytes("\x00\x01", 2);
    // A longer mask does not lengthen x; its surplus bytes at the front are ignored.
    AndBytes(x, bytes("\xff\xff\xff\xff", 4));
    EXPECT_EQ(x, bytes("\x00\x01", 2));

    x = bytes("\x12", 1);
    // An empty mask leaves every byte without a partner, so this clears x and does not return it
    // unchanged.
    OrBytes(x, QByteArray());
    EXPECT_EQ(x, bytes("\x00", 1));

    // Zero bytes are ordinary data here: they turn into FF and do not end the array.
    x = bytes("\x00\xff\x00\x5a", 4);
    NotBytes(x);
    EXPECT_EQ(x, bytes("\xff\x00\xff\xa5", 4));
}

// ---- LeadingNumber -----------------------------------------------------------------

TEST(LeadingNumber, Table)
{
    // The largest double below 2^63: results stay within it, so that they
    // always convert to a 64-bit integer (a record counter, a port number).
    constexpr double Limit = 9223372036854774784.0;
    struct Case
    {
        const char *text;
        double value;
    };
    // Reading takes an optional sign, digits and one decimal point, and stops at the first
    // character that does not fit. "1.2.3" ends at the second point and gives 1.2, while "+-5" has
    // no digit after its sign and gives 0. Blanks are passed over even between digits, so "5 6" is
    // 56; a tab in the same place ends the number at 5.
    const Case cases[] = {
        {"12abc", 12},
        {"", 0},
        {" -3.5", -3.5},
        {"+7", 7},
        {"abc", 0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"-", 0},
        {".", 0},
        {"1.2.3", 1.2},
        {"0x10", 0},
        {"007", 7},
        {"3.", 3},
        {"-0", 0},
        {"COM7", 0},
        {"4294967296", 4294967296.0},
        // Blanks are skipped wherever they stand; tabs and line breaks stop.
        {"5 6", 56},
        {" 1 2 . 5 ", 12.5},
        {"- 5", -5},
        {"\t 5", 0},
        {" \t5", 0},
        {"\r\n5", 0},
        {"5\t6", 5},
        {"5\r\n6", 5},
        {"\xa0"
         "5",
         0}, // a no-break space is no blank
        {"+-5", 0},
        {"5-3", 5},
        // No exponent.
        {"1e3", 1},
        {"1E+2x", 1},
        {"2.5e-1", 2.5},
        {"1e999", 1},
        {"1e19", 1},
        {"70.e9223372036854775807", 70},
        {"70.e-9223372036854775808", 70},
        // Beyond 2^63: limited.
        {"9223372036854774784", Limit},
        {"9223372036854775807", Limit},
        {"-99999999999999999999", -Limit},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    // More digits than a double has range for. The result must be the limit and not infinity,
    // which could not be converted to an integer.
    EXPECT_EQ(LeadingNumber(QString(100000, QLatin1Char('9'))), Limit);
    EXPECT_EQ(LeadingNumber(QLatin1Char('-') + QString(400, QLatin1Char('9'))), -Limit);
    // The one digit that is not zero stands at the 401st decimal place, below the smallest double,
    // so the value becomes 0.
    EXPECT_EQ(
        LeadingNumber(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QLatin1Char('1')), 0);
    // A record counter read through it and rounded converts without overflow.
    EXPECT_EQ(static_cast<qint64>(std::round(LeadingNumber(QStringLiteral("1e400000")) + 1)), 2);
    // Neighbouring doubles just below 2^63 are 1024 apart, so adding 1 to the limit rounds back to
    // the limit, and the cast stays in range.
    EXPECT_EQ(static_cast<qint64>(std::round(LeadingNumber(QString(30, QLatin1Char('9'))) + 1)),
              qint64(Limit));
}

// Exponents of 64 bits, found by fuzzing: a leading number has no exponent,
// so the number ends at the "e", however long the exponent after it (it once
// overflowed a sum of digit count and exponent).
struct LongExponentCase
{
    // Used as the suffix of the test name, which has to be unique and free of signs and points.
    // The number itself is therefore printed by PrintTo.
    const char *name;
    const char *text;
    double value;
};

void PrintTo(const LongExponentCase &c, std::ostream *os)
{
    *os << c.text;
}

class LongExponent : public testing::TestWithParam<LongExponentCase>
{
};

TEST_P(LongExponent, EndsTheNumber)
{
    const LongExponentCase &c = GetParam();
    EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value);
}

// The exponents lie at the ends of the signed 64-bit range, whose largest value is
// 9223372036854775807, and one step beyond it. The digits in front vary as well, since a sum of
// digit count and exponent would overflow at different points. In each row the expected value is
// just the part before the "e".
const LongExponentCase LongExponentCases[] = {
    {"BeyondSixtyFourBits", "1e9223372036854775808", 1},
    {"LowestExponent", "1e-9223372036854775808", 1},
    {"HighestExponentAfterTwoDigits", "70.e9223372036854775807", 70},
    {"HighestExponentNegative", "-70.e9223372036854775807", -70},
    {"LowestExponentAfterLeadingZeros", "0.0001e-9223372036854775808", 0.0001},
};
INSTANTIATE_TEST_SUITE_P(Table, LongExponent, testing::ValuesIn(LongExponentCases),
                         [](const auto &info) { return std::string(info.param.name); });
