/*
 * Defines the two logging categories, which by default pass warnings and above, and turns raw
 * bytes into one-line text for tracing.
 */
#include "devicelog.h"

namespace modcfg {

Q_LOGGING_CATEGORY(lcDevice, "modcfg.device", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTerminal, "modcfg.terminal", QtWarningMsg)

QString EscapedBytes(const QByteArray &bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed: 0xE9 would then be negative and index Digits out of bounds.
        const auto b = quint8(c);
        switch (b) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                text += QLatin1Char(char(b));
            } else {
                // Two digits in each case: byte 0x07 becomes \x07.
                text += QLatin1String("\\x");
                text += QLatin1Char(Digits[b >> 4]);
                text += QLatin1Char(Digits[b & 0xF]);
            }
        }
    }
    return text;
}

} // namespace modcfg
