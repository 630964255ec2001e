#include "optioncodec.h"

#include "functions.h"

namespace modcfg {

namespace {

using Type = OptionType;

// LongToHex(BytesToLong(first 4 bytes, missing ones 0)): the little-endian
// 32-bit number as 8 upper-case digits, formed here without the round trip
// through decimal text.
QString IntText(const QByteArray &bytes)
{
    quint32 number = 0;
    // Runs from the highest of at most four bytes down, so byte 0 ends up lowest: 34 12 gives
    // 00001234. Empty input skips the loop and gives eight zeros.
    for (qsizetype i = std::min<qsizetype>(bytes.size(), 4) - 1; i >= 0; --i)
        number = (number << 8) | uchar(bytes[i]);
    QString text(8, QLatin1Char('0'));
    for (int digit = 7; digit >= 0; --digit, number >>= 4)
        text[digit] = QLatin1Char("0123456789ABCDEF"[number & 15]);
    return text;
}

// StrToHex(bytes), written straight into one text.
QString HexText(const QByteArray &bytes)
{
    QString text(2 * bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        *out++ = QLatin1Char("0123456789ABCDEF"[uchar(byte) >> 4]);
        *out++ = QLatin1Char("0123456789ABCDEF"[uchar(byte) & 15]);
    }
    return text;
}

QString ValueText(Type type, const QByteArray &bytes)
{
    switch (type) {
    case Type::Int:
        return IntText(bytes);
    case Type::Bin:
    case Type::BitField:
        return HexText(bytes);
    case Type::Str:
        return QString::fromLatin1(bytes);
    case Type::Unknown:
        break;
    }
    return QString();
}

// The item name of the first item whose V equals value, else value; then U.
// Bit fields show the bare value text.
QString DisplayText(Type type, const CfgOption &option, const QString &value)
{
    if (type == Type::BitField)
        return value;
    QString display = value;
    for (const CfgOptionItem &item : option.Items) {
        // Texts are compared as they stand, so an INT item needs V in the eight-digit form of
        // IntText, 00000001 rather than 1.
        if (item.V == value) {
            display = item.Name;
            break;
        }
    }
    return display + option.U;
}

} // namespace

OptionType TypeOf(const CfgOption &option)
{
    if (option.T == QLatin1String("INT"))
        return Type::Int;
    if (option.T == QLatin1String("BIN"))
        return Type::Bin;
    if (option.T == QLatin1String("BITFIELD"))
        return Type::BitField;
    if (option.T == QLatin1String("STR"))
        return Type::Str;
    return Type::Unknown;
}

bool IsListType(OptionType type)
{
    return type == Type::Int || type == Type::Bin || type == Type::Str;
}

// S and L come from the module. They are taken in 64 bits so that S + L + 7
// cannot overflow; a negative one never fits.
bool OptionFits(const QByteArray &configuration, const CfgOption &option)
{
    // Adding 7 rounds up to whole bytes: S 6 and L 4 end in bit 9, and (6 + 4 + 7) / 8 asks for 2
    // bytes.
    const qint64 s = option.S;
    const qint64 l = option.L;
    return s >= 0 && l >= 0 && (s + l + 7) / 8 <= configuration.size();
}

QString ConfigurationIdentifier(const QByteArray &configuration)
{
    return LongToHex(BytesToLong(configuration.left(4)));
}

QString ReadOptionValue(const QByteArray &configuration, const CfgOption &option, QString &display)
{
    display = WrongValue;
    const Type type = TypeOf(option);
    if (type == Type::Unknown || !OptionFits(configuration, option))
        return QString();

    const qint64 s = option.S;
    const qint64 l = option.L;
    QByteArray bytes((l + 7) / 8, '\0');
    const auto *source = reinterpret_cast<const uchar *>(configuration.constData());
    auto *target = reinterpret_cast<uchar *>(bytes.data());
    for (qint64 j = 0; j < l; ++j) {
        const qint64 bit = s + j;
        if (source[bit >> 3] & (1u << (bit & 7)))
            target[j >> 3] |= uchar(1u << (j & 7));
    }

    const QString value = ValueText(type, bytes);
    display = DisplayText(type, option, value);
    return value;
}

QString ReadOptionValue(const QByteArray &configuration, const CfgOption &option)
{
    QString display;
    return ReadOptionValue(configuration, option, display);
}

QString WriteOptionValue(QByteArray &configuration, const CfgOption &option, QString &value)
{
    const Type type = TypeOf(option);
    if (type == Type::Unknown || !OptionFits(configuration, option))
        return WrongValue;

    QByteArray bytes;
    switch (type) {
    case Type::Int:
        bytes = LongToBytes(HexToLong(value));
        break;
    case Type::Bin:
    case Type::BitField:
        bytes = HexToStr(value);
        break;
    case Type::Str:
        bytes = value.toLatin1();
        break;
    case Type::Unknown:
        return WrongValue;
    }

    const qint64 s = option.S;
    const qint64 l = option.L;
    if (bytes.size() < (l + 7) / 8)
        return WrongValue;

    const auto *source = reinterpret_cast<const uchar *>(bytes.constData());
    auto *target = reinterpret_cast<uchar *>(configuration.data());
    for (qint64 j = 0; j < l; ++j) {
        const qint64 bit = s + j;
        const uchar mask = uchar(1u << (bit & 7));
        if (source[j >> 3] & (1u << (j & 7)))
            target[bit >> 3] |= mask;
        else
            target[bit >> 3] &= uchar(~mask);
    }

    return DisplayText(type, option, ValueText(type, bytes));
}

} // namespace modcfg
