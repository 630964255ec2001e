/*
 * Turns a settings text into checked values. The text is split at its commas, then baud rate,
 * parity, data bits and stop bits are matched in turn; the first part that does not fit ends the
 * parse with nothing, so a caller never gets half-filled settings.
 */
#include "linesettings.h"

#include <QStringList>

namespace modcfg {

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList parts = text.split(u',');
    // Empty parts count too, so "300,N,8,1," has five parts and is refused.
    if (parts.size() != 4)
        return std::nullopt;
    const QString baud = parts.at(0).trimmed();
    const QString parity = parts.at(1).trimmed().toUpper();
    const QString data = parts.at(2).trimmed();
    const QString stop = parts.at(3).trimmed();

    LineSettings settings;
    // At most eight digits keep the value below 100000000, so toInt() cannot overflow.
    if (baud.isEmpty() || baud.size() > 8)
        return std::nullopt;
    // toInt() alone would also take a sign, as in "+9600".
    for (const QChar c : baud) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    settings.baudRate = baud.toInt();
    // "0" and "000" pass the digit test and are refused here.
    if (settings.baudRate <= 0)
        return std::nullopt;

    if (parity == QLatin1String("N"))
        settings.parity = Parity::None;
    else if (parity == QLatin1String("E"))
        settings.parity = Parity::Even;
    else if (parity == QLatin1String("O"))
        settings.parity = Parity::Odd;
    else if (parity == QLatin1String("M"))
        settings.parity = Parity::Mark;
    else if (parity == QLatin1String("S"))
        settings.parity = Parity::Space;
    else
        return std::nullopt;

    if (data == QLatin1String("5"))
        settings.dataBits = 5;
    else if (data == QLatin1String("6"))
        settings.dataBits = 6;
    else if (data == QLatin1String("7"))
        settings.dataBits = 7;
    else if (data == QLatin1String("8"))
        settings.dataBits = 8;
    else
        return std::nullopt;

    if (stop == QLatin1String("1"))
        settings.stopBits = StopBits::One;
    else if (stop == QLatin1String("1.5"))
        settings.stopBits = StopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        settings.stopBits = StopBits::Two;
    else
        return std::nullopt;
    return settings;
}

} // namespace modcfg
