/*
 * Splits the text at its commas, checks the parts one after another and gives up at the first that
 * does not fit, so a caller gets all four settings or none.
 */
#include "linesettings.h"

#include <QStringList>

namespace modcfg {

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList parts = text.split(u',');
    // Empty parts count as well: "300,N,8,1," has five and is refused.
    if (parts.size() != 4)
        return std::nullopt;
    const QString baud = parts.at(0).trimmed();
    const QString parity = parts.at(1).trimmed().toUpper();
    const QString data = parts.at(2).trimmed();
    const QString stop = parts.at(3).trimmed();

    LineSettings settings;
    // At most eight digits keep the number at 99999999 or below, so toInt() cannot overflow.
    if (baud.isEmpty() || baud.size() > 8)
        return std::nullopt;
    // toInt() alone would also accept a sign, as in "+300".
    for (const QChar c : baud) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    settings.baudRate = baud.toInt();
    // "0" and "000" pass the digit check and are refused here.
    if (settings.baudRate <= 0)
        return std::nullopt;

    if (parity == QLatin1String("N"))
        settings.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        settings.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        settings.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        settings.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        settings.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    if (data == QLatin1String("5"))
        settings.dataBits = QSerialPort::Data5;
    else if (data == QLatin1String("6"))
        settings.dataBits = QSerialPort::Data6;
    else if (data == QLatin1String("7"))
        settings.dataBits = QSerialPort::Data7;
    else if (data == QLatin1String("8"))
        settings.dataBits = QSerialPort::Data8;
    else
        return std::nullopt;

    // Compared as text, not as a number, so "1.0" is refused although "1" is accepted.
    if (stop == QLatin1String("1"))
        settings.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        settings.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return settings;
}

} // namespace modcfg
