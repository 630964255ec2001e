/*
 * Tests port texts and extracts their numbers.
 */
#include "portname.h"

#include "functions.h"

#include <cmath>

namespace modcfg {

int PortNumberFromName(const QString &name)
{
    const double n = std::round(LeadingNumber(name.mid(3)));
    // Checked first, since casting NaN or an out-of-range double to int is undefined.
    if (!std::isfinite(n) || n < 0 || n > 65535)
        return 0;
    return int(n);
}

bool IsUsablePortText(const QString &text)
{
    return text.startsWith(QLatin1String("COM"));
}

} // namespace modcfg
