#include "visibletext.h"

namespace modcfg {

QString WrittenOut(const QString &text, bool lineBreaks)
{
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
