#pragma once

#include <QString>

#include <optional>

namespace modcfg {

// A line settings text such as "300, N, 8, 1": baud rate, parity (N, E, O, M
// or S, either case), data bits (5 to 8) and stop bits (1, 1.5 or 2),
// separated by commas; blanks around the parts are allowed.
struct LineSettings
{
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    qint32 baudRate = 9600;
    Parity parity = Parity::None;
    // 5 to 8.
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    // Nothing for a text that is not of that form.
    static std::optional<LineSettings> parse(const QString &text);
    bool operator==(const LineSettings &) const = default;
};

} // namespace modcfg
