#include "optionkeys.h"

#include <algorithm>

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
    // Read for every node at every keystroke in the filter box: the digits
    // are read in place, with no text made of them.
    const QStringView digits = QStringView(key).mid(pos, IndexDigits);
    if (digits.size() != IndexDigits)
        return -1;
    quint64 index = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return -1;
        index = index * 16 + quint64(digit);
    }
    return index < quint64(std::max<qsizetype>(count, 0)) ? int(index) : -1;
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
