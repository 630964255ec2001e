#include "editverdict.h"

namespace modcfg {

QString EditVerdict::text() const
{
    switch (kind) {
    case Kind::Done:
        break;
    case Kind::Locked:
        return option + QStringLiteral(": locked by the predefined configuration ") + lockedBy;
    case Kind::DoesNotFit:
        return option + QStringLiteral(": does not fit: ") + rule;
    case Kind::WrongValue:
        return QStringLiteral("%1: \"%2\" is a wrong value: %3").arg(option, value, rule);
    case Kind::NotShown:
        return option + QStringLiteral(": not shown: ") + rule;
    }
    return QString();
}

} // namespace modcfg
