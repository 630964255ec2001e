// The conversions between hex text, byte strings and decimal text, on any
// text: the input's bytes are both a byte string and a text (one character
// per byte). The counts and orders the callers pass are taken from the
// input's first bytes.

#include "fuzzcheck.h"

#include "functions.h"

#include <QLocale>

#include <cfloat>
#include <cmath>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

int hexDigitCount(const QString &text)
{
    int count = 0;
    for (QChar c : text)
        count += (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    return count;
}

void checkHexAndBytes(const QByteArray &data, const QString &text)
{
    const QString hex = StrToHex(data);
    FUZZ_CHECK(hex.size() == 2 * data.size());
    FUZZ_CHECK(HexToStr(hex) == data, shown(hex));
    FUZZ_CHECK(StrToHexSpaced(data).remove(u' ') == hex);
    FUZZ_CHECK(HexNot(HexNot(hex)) == hex);
    FUZZ_CHECK(HexAnd(hex, hex) == hex && HexOr(hex, hex) == hex);

    // HexToStr keeps the hex digits of any text, in and out.
    QString operand = text;
    const QByteArray converted = HexToStr(operand);
    const int digits = hexDigitCount(text);
    if (digits % 2 == 0) {
        FUZZ_CHECK(converted.size() == digits / 2, shown(text));
        FUZZ_CHECK(operand.size() == digits && StrToHex(converted) == operand.toUpper(),
                   shown(text));
    } else {
        FUZZ_CHECK(converted.isEmpty() && operand == text, shown(text));
    }

    const QString cleaned = CleanHex(text);
    FUZZ_CHECK(cleaned.isEmpty() || IsHexString(cleaned), shown(text));
    FUZZ_CHECK(cleaned == cleaned.toUpper() && CleanHex(cleaned) == cleaned, shown(text));

    // Bit n of the text is bit n % 8 of byte n / 8; order 1 counts bytes from
    // the end.
    const qint32 bits = qint32(8 * data.size());
    for (qint32 bit = 0; bit < bits && bit < 256; ++bit) {
        const bool first = (uchar(data[bit / 8]) >> (bit % 8)) & 1;
        const bool last = (uchar(data[data.size() - 1 - bit / 8]) >> (bit % 8)) & 1;
        FUZZ_CHECK(TestBit(hex, bit, 0) == first, shown(hex) + QStringLiteral(" bit %1").arg(bit));
        FUZZ_CHECK(TestBit(hex, bit, 1) == last, shown(hex) + QStringLiteral(" bit %1").arg(bit));
    }
    FUZZ_CHECK(!TestBit(hex, bits, 0) && !TestBit(hex, -1, 1) && !TestBit(hex, 0, 2));
}

void checkDecimal(const QString &text, int count)
{
    const double value = LeadingNumber(text);
    FUZZ_CHECK(std::isfinite(value), shown(text));
    // The value read again from its shortest exact text (a leading number
    // has no exponent, so the text is written without one) is itself.
    FUZZ_CHECK(LeadingNumber(QString::number(value, 'f', QLocale::FloatingPointShortest)) == value,
               shown(text));

    const QString big = DecToHex(text, count, 1);
    const QString little = DecToHex(text, count, 0);
    FUZZ_CHECK(big.size() == 2 * qsizetype(count) && IsHexString(big) == (count > 0),
               shown(text) + QStringLiteral(" count %1").arg(count));
    QByteArray reversed = HexToStr(big);
    std::reverse(reversed.begin(), reversed.end());
    FUZZ_CHECK(HexToStr(little) == reversed, shown(text));

    // Whole numbers that the digits hold exactly come back as decimal text
    // (from 10^15 on in exponent form with 15 significant digits); a
    // fraction is cut off.
    const double whole = std::trunc(value);
    if (whole >= 0 && whole < 9007199254740992.0) { // 2^53
        const QString big8 = HexToDec(DecToHex(text, 8, 1), 8, 1);
        const QString little8 = HexToDec(DecToHex(text, 8, 0), 8, 0);
        FUZZ_CHECK(big8 == little8, shown(text) + u' ' + big8 + u' ' + little8);
        if (whole < 1e15)
            FUZZ_CHECK(big8 == QString::number(qint64(whole)), shown(text) + u' ' + big8);
        else
            FUZZ_CHECK(big8.contains(u'E') && std::abs(big8.toDouble() - whole) <= whole * 1e-14,
                       shown(text) + u' ' + big8);
    }
    if (whole >= 0 && whole < 4294967296.0) {
        FUZZ_CHECK(HexToLong(LongToHex(whole)) == whole, shown(text));
        FUZZ_CHECK(BytesToLong(LongToBytes(whole)) == whole, shown(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // A count as the callers pass it: lengths of options, never above 32767.
    const int count = data[0] % 40;
    const QByteArray rest = bytes(data + 1, size - 1);
    const QString text = QString::fromLatin1(rest);

    checkHexAndBytes(rest, text);
    FUZZ_CHECK(HexToDec(text, count, 1).size() > 0 && HexToDec(text, count, 0).size() > 0);
    checkDecimal(text, count);
    return 0;
}
