#include "optionkeys.h"

#include "functions.h"

namespace modcfg {

namespace {

const QString OptionWord = QStringLiteral("OPTION");
const QString ValueWord = QStringLiteral("VALUE");

// Key layout: "OPTION" + 8 digits, then "_VALUE" + 8 digits.
constexpr int OptionIndexPos = 6;
constexpr int ValueWordPos = 15;
constexpr int ItemIndexPos = 20;
constexpr int IndexDigits = 8;

int IndexAt(const QString &key, int pos, qsizetype count)
{
    const QString digits = key.mid(pos, IndexDigits);
    if (digits.size() != IndexDigits || !IsHexString(digits))
        return -1;
    const double index = HexToLong(digits);
    return index >= 0 && index < double(count) ? int(index) : -1;
}

} // namespace

int OptionIndexOfKey(const QString &key, qsizetype count)
{
    return IndexAt(key, OptionIndexPos, count);
}

int ItemIndexOfKey(const QString &key, qsizetype count)
{
    return IndexAt(key, ItemIndexPos, count);
}

bool IsOptionKey(const QString &key)
{
    return key.startsWith(OptionWord);
}

bool IsValueNodeKey(const QString &key)
{
    return key.mid(ValueWordPos, ValueWord.size()) == ValueWord;
}

} // namespace modcfg
