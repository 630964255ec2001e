#include "recordlist.h"

#include <algorithm>
#include <vector>

namespace modcfg {

namespace {

constexpr quint64 kLastNumber = 0xFFFFFFFF;
const QString kRecordPrefix = QStringLiteral("STAT_");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The leading number of QTY plus 1, rounded to the nearest integer (halves
// away from zero), worked out on the decimal digits themselves so that no
// length of digits or exponent can overflow. Nothing for a QTY that cannot
// be the number of a record.
std::optional<quint64> numberAfter(const QString &qty)
{
    const qsizetype n = qty.size();
    qsizetype i = 0;
    while (i < n && (qty[i] == QLatin1Char(' ') || qty[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (qty[i] == QLatin1Char('+') || qty[i] == QLatin1Char('-'))) {
        negative = qty[i] == QLatin1Char('-');
        ++i;
    }
    QString whole;
    while (i < n && isDigit(qty[i]))
        whole += qty[i++];
    QString fraction;
    if (i < n && qty[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(qty[i]))
            fraction += qty[i++];
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return 1; // not a number: counts as 0
    // An exponent counts only with at least one digit ("12e" reads as 12).
    qint64 exponent = 0;
    if (i < n && (qty[i] == QLatin1Char('e') || qty[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < n && (qty[j] == QLatin1Char('+') || qty[j] == QLatin1Char('-'))) {
            negativeExponent = qty[j] == QLatin1Char('-');
            ++j;
        }
        // Far beyond any record number; larger exponents change nothing.
        constexpr qint64 kExponentLimit = 1000000;
        while (j < n && isDigit(qty[j])) {
            exponent = std::min(kExponentLimit, exponent * 10 + (qty[j].unicode() - '0'));
            ++j;
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    QString digits = whole + fraction;
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    digits = digits.mid(zeros);
    if (digits.isEmpty())
        return 1; // zero, whatever its sign or exponent
    if (negative)
        return std::nullopt;
    // Where the decimal point stands among the significant digits.
    const qint64 point = digits.size() + exponent - fraction.size();
    if (point > 10)
        return std::nullopt; // 10^10 and more: beyond FFFFFFFF
    quint64 integer = 0;
    for (qint64 k = 0; k < point; ++k)
        integer = integer * 10 + (k < digits.size() ? digits[k].unicode() - '0' : 0);
    const bool roundUp = point >= 0 && point < digits.size() && digits[point] >= QLatin1Char('5');
    const quint64 next = integer + 1 + (roundUp ? 1 : 0);
    if (next > kLastNumber)
        return std::nullopt;
    return next;
}

// The number of a record section ("STAT_" and 8 hexadecimal digits, in any
// case), or nothing for other sections.
std::optional<quint32> recordNumberOf(const QString &section)
{
    if (section.size() != kRecordPrefix.size() + 8 ||
        !section.startsWith(kRecordPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString digits = section.mid(kRecordPrefix.size());
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return digits.toUInt(nullptr, 16);
}

} // namespace

QString RecordSectionName(quint32 number)
{
    return kRecordPrefix +
           QString::number(number, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

std::optional<quint32> NextRecordNumber(const IniDocument &document)
{
    const quint64 afterCount =
        numberAfter(
            document.value(QStringLiteral("STAT"), QStringLiteral("QTY")).value_or(QString()))
            .value_or(1);
    std::vector<quint32> taken;
    for (const QString &section : document.sectionNames()) {
        if (const auto number = recordNumberOf(section))
            taken.push_back(*number);
    }
    std::sort(taken.begin(), taken.end());
    const quint64 afterHighest = taken.empty() ? 1 : quint64(taken.back()) + 1;
    const quint64 next = std::max(afterCount, afterHighest);
    if (next <= kLastNumber)
        return quint32(next);

    // A record FFFFFFFF exists: the first free number after the count, then
    // from the start. Each search ends within one more step than records.
    const auto isTaken = [&taken](quint64 number) {
        return std::binary_search(taken.begin(), taken.end(), quint32(number));
    };
    for (quint64 number = afterCount; number <= kLastNumber; ++number) {
        if (!isTaken(number))
            return quint32(number);
    }
    for (quint64 number = 1; number < afterCount; ++number) {
        if (!isTaken(number))
            return quint32(number);
    }
    return std::nullopt;
}

RecordResult AddRecord(const SettingsFile &file, const ModuleRecord &record)
{
    RecordResult result;
    result.status = file.update([&](IniDocument &document) {
        const std::optional<quint32> number = NextRecordNumber(document);
        if (!number)
            return SettingsStatus::failure(
                SettingsError::NoRecordNumber,
                QStringLiteral("The settings file %1 has no free record number").arg(file.path()));
        const QString section = RecordSectionName(*number);
        // QTY first, then the keys in their order: the layout the record list
        // has always had.
        (void)document.setValue(QStringLiteral("STAT"), QStringLiteral("QTY"),
                                QString::number(*number));
        const std::pair<QString, const QString &> values[] = {
            {QStringLiteral("SN"), record.serialNumber}, {QStringLiteral("Ver"), record.version},
            {QStringLiteral("Name"), record.name},       {QStringLiteral("Date"), record.date},
            {QStringLiteral("UID"), record.uid},
        };
        for (const auto &[key, value] : values) {
            if (!value.isEmpty())
                (void)document.setValue(section, key, value);
        }
        result.number = *number;
        result.section = section;
        return SettingsStatus::ok();
    });
    if (!result.status.isOk()) {
        result.number = 0;
        result.section.clear();
    }
    return result;
}

} // namespace modcfg
