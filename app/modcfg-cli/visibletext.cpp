#include "visibletext.h"

#include "functions.h"

namespace modcfg {

QString WrittenOut(const QString &text, bool lineBreaks)
{
    // The window's tree and lists write them out the same way.
    return VisibleText(text, lineBreaks);
}

} // namespace modcfg
