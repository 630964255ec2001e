#include "functions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace modcfg {

namespace {

// Counts reach these functions as 16-bit numbers; anything larger is cut here
// so that a wild count can never ask for gigabytes of text.
constexpr int kMaxDecToHexCount = 32767;

// Values of at least this size are written in exponent form.
constexpr std::uint64_t kExponentFrom = 1000000000000000ULL; // 10^15
constexpr int kSignificantDigits = 15;

// LeadingNumber keeps its results within this magnitude, the largest double
// below 2^63, so that every result converts to a 64-bit integer and a
// number too large for that still fails every limit check.
constexpr double kLeadingNumberLimit = 9223372036854774784.0;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

bool isDecDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Upper case for the ASCII letters only. Texts are single-byte; a full
// Unicode mapping would turn some Latin-1 letters into two characters and
// shift every position after them.
QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return out;
}

// A digit pair is worth the hex number formed by its leading hex digits:
// "1G" is 1, "G1" is 0.
int pairValue(QChar high, QChar low)
{
    const int h = hexDigitValue(high);
    if (h < 0)
        return 0;
    const int l = hexDigitValue(low);
    if (l < 0)
        return h;
    return h * 16 + l;
}

const char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(QString &out, int byte)
{
    out.append(QLatin1Char(kHexDigits[(byte >> 4) & 0xF]));
    out.append(QLatin1Char(kHexDigits[byte & 0xF]));
}

// Hex text of the value, count bytes, by repeated division (see DecToHex).
QString decToHexValue(double number, int count, int order)
{
    if (count <= 0)
        return QString();
    count = std::min(count, kMaxDecToHexCount);
    if (!std::isfinite(number))
        number = 0.0;

    std::vector<int> bytes; // most significant first
    bytes.reserve(static_cast<std::size_t>(count));
    for (int k = count - 1; k >= 0; --k) {
        // 256^k overflows to infinity for k >= 128; the quotient is then 0.
        const double weight = std::ldexp(1.0, 8 * k);
        double q = std::isinf(weight) ? 0.0 : std::trunc(number / weight);
        if (q == 0.0) {
            bytes.push_back(0);
            continue;
        }
        // Low byte of the quotient as two's complement; fmod stays exact for
        // every double, so values beyond 32 bits keep their low bytes.
        double low = std::fmod(q, 256.0);
        if (low < 0)
            low += 256.0;
        bytes.push_back(static_cast<int>(low));
        // Exact: q * weight lies within a factor of two of number.
        number -= q * weight;
    }
    if (order == 0)
        std::reverse(bytes.begin(), bytes.end());

    QString out;
    out.reserve(2 * count);
    for (int b : bytes)
        appendHexByte(out, b);
    return out;
}

// The decimal digits of a big unsigned integer given as bytes, most
// significant first.
QString bytesToDecimalDigits(const std::vector<std::uint8_t> &bytes)
{
    constexpr std::uint32_t kBase = 1000000000; // 9 decimal digits per limb
    std::vector<std::uint32_t> limbs;           // least significant first

    // Three bytes at a time: limb * 2^24 + carry still fits 64 bits.
    std::size_t pos = 0;
    const std::size_t first = bytes.size() % 3 == 0 ? 3 : bytes.size() % 3;
    while (pos < bytes.size()) {
        const std::size_t take = pos == 0 ? first : 3;
        std::uint64_t chunk = 0;
        for (std::size_t i = 0; i < take; ++i)
            chunk = (chunk << 8) | bytes[pos + i];
        pos += take;
        const unsigned shift = static_cast<unsigned>(8 * take);
        std::uint64_t carry = chunk;
        for (std::uint32_t &limb : limbs) {
            const std::uint64_t t = (static_cast<std::uint64_t>(limb) << shift) + carry;
            limb = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
        while (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }
    if (limbs.empty())
        return QStringLiteral("0");

    QString out = QString::number(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;)
        out += QStringLiteral("%1").arg(limbs[i], 9, 10, QLatin1Char('0'));
    return out;
}

// Exponent form with 15 significant digits, rounded half up, trailing zeros
// of the mantissa dropped: 1.84467440737096E+19, 1E+15.
QString exponentForm(const QString &digits)
{
    qsizetype exponent = digits.size() - 1;
    QByteArray mantissa = digits.left(kSignificantDigits).toLatin1();
    if (digits.size() > kSignificantDigits && digits.at(kSignificantDigits).unicode() >= '5') {
        qsizetype i = mantissa.size() - 1;
        while (i >= 0 && mantissa[i] == '9') {
            mantissa[i] = '0';
            --i;
        }
        if (i < 0) {
            mantissa.prepend('1');
            mantissa.chop(1);
            ++exponent;
        } else {
            ++mantissa[i];
        }
    }
    while (mantissa.size() > 1 && mantissa.endsWith('0'))
        mantissa.chop(1);

    QString out = QString::fromLatin1(mantissa.left(1));
    if (mantissa.size() > 1)
        out += QLatin1Char('.') + QString::fromLatin1(mantissa.mid(1));
    out += QStringLiteral("E+%1").arg(exponent, 2, 10, QLatin1Char('0'));
    return out;
}

// The leading decimal number of text: blanks (code 32) are skipped wherever
// they stand before the end of the number, then an optional sign, digits and
// an optional fraction after one point. There is no exponent: "1e3" is 1.
// Reading stops at the first other character (a tab or line break, a second
// sign or point, a letter); nothing readable gives 0. A number beyond the
// range of a double stands as the largest double of its sign.
double readLeadingNumber(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
    };

    skipBlanks();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    QByteArray whole;
    QByteArray fraction;
    bool point = false;
    for (;;) {
        skipBlanks();
        if (i >= n)
            break;
        const QChar c = text[i];
        if (isDecDigit(c)) {
            // Leading zeros of the whole part say nothing; dropping them
            // keeps the digit count a measure of the magnitude.
            if (point)
                fraction.append(static_cast<char>(c.unicode()));
            else if (!whole.isEmpty() || c != QLatin1Char('0'))
                whole.append(static_cast<char>(c.unicode()));
            ++i;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }

    // More whole digits than the largest double has (309) cannot be held.
    constexpr qsizetype kMaxWholeDigits = DBL_MAX_10_EXP + 1;
    double value = 0.0;
    if (whole.size() > kMaxWholeDigits) {
        value = DBL_MAX;
    } else if (!whole.isEmpty() || !fraction.isEmpty()) {
        QByteArray number = whole.isEmpty() ? QByteArray("0") : whole;
        if (!fraction.isEmpty())
            number += '.' + fraction;
        bool ok = false;
        value = number.toDouble(&ok);
        // Not held: 309 whole digits above the largest double, or a fraction
        // alone too small for a double.
        if (!ok || !std::isfinite(value))
            value = whole.isEmpty() ? 0.0 : DBL_MAX;
    }
    if (value == 0.0)
        return 0.0; // no negative zero
    return negative ? -value : value;
}

} // namespace

QString StrToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString StrToHexSpaced(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray HexToStr(QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    QString kept;
    kept.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        if (isHexDigit(c))
            kept.append(c);
    }
    if (kept.size() % 2 != 0)
        return QByteArray();
    text = kept;
    QByteArray out;
    out.reserve(kept.size() / 2);
    for (qsizetype i = 0; i < kept.size(); i += 2)
        out.append(static_cast<char>(hexDigitValue(kept[i]) * 16 + hexDigitValue(kept[i + 1])));
    return out;
}

QByteArray HexToStr(const QString &text)
{
    QString copy = text;
    return HexToStr(copy);
}

QString DecToHex(const QString &dec, int count, int order)
{
    return decToHexValue(readLeadingNumber(dec), count, order);
}

QString HexToDec(const QString &hex, qint32 count, int order)
{
    QString text = hex;
    text.remove(QLatin1Char(' '));
    text = asciiUpper(text);
    if (text.startsWith(QLatin1String("0X")))
        text.remove(0, 2);

    // Only the first count pairs count. Padding adds zero pairs on the side
    // that is most significant, so it changes the value only through the
    // alignment of an odd digit count; no need to build all of it.
    const qint64 wanted = 2 * static_cast<qint64>(std::max<qint32>(count, 0));
    if (text.size() >= wanted) {
        text.truncate(static_cast<qsizetype>(wanted));
    } else if (text.size() % 2 != 0) {
        if (order != 0)
            text.prepend(QLatin1Char('0'));
        else
            text.append(QLatin1Char('0'));
    }

    std::vector<std::uint8_t> bytes; // most significant first
    bytes.reserve(static_cast<std::size_t>(text.size() / 2));
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(pairValue(text[i], text[i + 1])));
    if (order == 0)
        std::reverse(bytes.begin(), bytes.end());
    const auto nonZero = std::find_if(bytes.begin(), bytes.end(), [](auto b) { return b != 0; });
    bytes.erase(bytes.begin(), nonZero);

    if (bytes.size() <= 7) {
        std::uint64_t value = 0;
        for (std::uint8_t b : bytes)
            value = (value << 8) | b;
        if (value < kExponentFrom)
            return QString::number(value);
    }
    return exponentForm(bytesToDecimalDigits(bytes));
}

QString LongToHex(double value)
{
    // The number itself, not a text of it: a text in exponent form would be
    // read back as its mantissa.
    return decToHexValue(value, 4, 1);
}

double HexToLong(const QString &hex)
{
    return LeadingNumber(HexToDec(hex, 4, 1));
}

QByteArray LongToBytes(double value)
{
    return HexToStr(decToHexValue(value, 4, 0));
}

double BytesToLong(const QByteArray &bytes)
{
    return LeadingNumber(HexToDec(StrToHex(bytes), 4, 0));
}

bool IsHexString(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
    });
}

bool IsDecString(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), isDecDigit);
}

QString CleanHex(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out = asciiUpper(out);
    out.remove(QLatin1Char('\t'));
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1String("0X"));
    return IsHexString(out) ? out : QString();
}

bool TestBit(const QString &hex, qint32 bit, int order)
{
    if (bit < 0)
        return false;
    const qsizetype len = hex.size();
    if (bit / 4 + 1 > len)
        return false;
    const qsizetype byteIndex = bit / 8;
    QChar high;
    QChar low;
    if (order == 0) {
        // Byte 0 is the first pair; "00" stands behind the text.
        const qsizetype pos = 2 * byteIndex;
        high = hex.at(pos);
        low = pos + 1 < len ? hex.at(pos + 1) : QLatin1Char('0');
    } else if (order == 1) {
        // Byte 0 is the last pair; "00" stands in front of the text.
        const qsizetype pos = len - 2 * byteIndex - 2; // may be -1 for an odd length
        high = pos >= 0 ? hex.at(pos) : QLatin1Char('0');
        low = hex.at(pos + 1);
    } else {
        return false;
    }
    return (pairValue(high, low) >> (bit % 8)) & 1;
}

QString HexAnd(QString &a, QString &b)
{
    QByteArray x = HexToStr(a);
    AndBytes(x, HexToStr(b));
    return StrToHex(x);
}

QString HexAnd(const QString &a, const QString &b)
{
    QString ca = a;
    QString cb = b;
    return HexAnd(ca, cb);
}

QString HexOr(QString &a, QString &b)
{
    QByteArray x = HexToStr(a);
    OrBytes(x, HexToStr(b));
    return StrToHex(x);
}

QString HexOr(const QString &a, const QString &b)
{
    QString ca = a;
    QString cb = b;
    return HexOr(ca, cb);
}

QString HexNot(QString &a)
{
    QByteArray x = HexToStr(a);
    NotBytes(x);
    return StrToHex(x);
}

QString HexNot(const QString &a)
{
    QString ca = a;
    return HexNot(ca);
}

void AndBytes(QByteArray &x, const QByteArray &y)
{
    qsizetype j = y.size() - 1;
    for (qsizetype i = x.size() - 1; i >= 0; --i, --j)
        x[i] = j >= 0 ? static_cast<char>(x[i] & y[j]) : '\0';
}

void OrBytes(QByteArray &x, const QByteArray &y)
{
    qsizetype j = y.size() - 1;
    for (qsizetype i = x.size() - 1; i >= 0; --i, --j)
        x[i] = j >= 0 ? static_cast<char>(x[i] | y[j]) : '\0';
}

void NotBytes(QByteArray &x)
{
    for (char &c : x)
        c = static_cast<char>(c ^ 0xFF);
}

double LeadingNumber(const QString &text)
{
    return std::clamp(readLeadingNumber(text), -kLeadingNumberLimit, kLeadingNumberLimit);
}

QString VisibleText(const QString &text, bool lineBreaks)
{
    // Most texts hold no control character: they are handed back shared.
    const auto hidden = [lineBreaks](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 || (u >= 0x7F && u < 0xA0)) && !(lineBreaks && (u == u'\r' || u == u'\n'));
    };
    if (std::none_of(text.begin(), text.end(), hidden))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && !(u >= 0x7F && u < 0xA0)) {
            shown += c;
        } else if (lineBreaks && (u == u'\r' || u == u'\n')) {
            shown += c;
        } else if (u == u'\t') {
            shown += QLatin1String("\\t");
        } else if (u == u'\r') {
            shown += QLatin1String("\\r");
        } else if (u == u'\n') {
            shown += QLatin1String("\\n");
        } else {
            shown += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        }
    }
    return shown;
}

} // namespace modcfg
