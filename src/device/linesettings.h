#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

namespace modcfg {

// A line settings text such as "300, N, 8, 1": baud rate, parity (N, E, O, M
// or S, either case), data bits (5 to 8) and stop bits (1, 1.5 or 2),
// separated by commas; blanks around the parts are allowed.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Nothing for a text that is not of that form.
    static std::optional<LineSettings> parse(const QString &text);
    bool operator==(const LineSettings &) const = default;
};

} // namespace modcfg
