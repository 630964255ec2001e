/*
 * Joins several port enumerators into one: add() takes ownership of each source, and enumerate()
 * walks them in the order added, gathering records until one fails.
 */
#include "combinedportenumerator.h"

#include "simulatorportenumerator.h"
#include "systemportenumerator.h"

namespace modcfg {

void CombinedPortEnumerator::add(std::unique_ptr<PortEnumerator> source)
{
    if (source)
        m_sources.push_back(std::move(source));
}

std::unique_ptr<CombinedPortEnumerator> CombinedPortEnumerator::makeDefault(PortTable &table)
{
    auto combined = std::make_unique<CombinedPortEnumerator>();
    combined->add(std::make_unique<SystemPortEnumerator>(table));
    combined->add(std::make_unique<SimulatorPortEnumerator>(table));
    return combined;
}

PortEnumeration CombinedPortEnumerator::enumerate()
{
    PortEnumeration result;
    bool first = true;
    for (const auto &source : m_sources) {
        PortEnumeration part = source->enumerate();
        // A failure of the first source is passed on unchanged, with ok false.
        if (!part.ok) {
            if (first)
                return part;
            // The walk has delivered ports already: it ends here, silently.
            result.walkFailed = true;
            result.errorNumber = part.errorNumber;
            result.errorText = part.errorText;
            return result;
        }
        // Cleared even when the source had no ports, so a later source that cannot start still
        // leaves ok true.
        first = false;
        // Appended before walkFailed is checked, so the records of a walk that stopped part way
        // are kept.
        result.records += part.records;
        if (part.walkFailed) {
            result.walkFailed = true;
            result.errorNumber = part.errorNumber;
            result.errorText = part.errorText;
            return result;
        }
    }
    return result;
}

} // namespace modcfg
