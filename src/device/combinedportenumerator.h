#pragma once

#include "portenumerator.h"

#include <memory>
#include <vector>

namespace modcfg {

class PortTable;

// Several enumerations walked as one, in the order given: the program uses
// the system's ports first, then the simulated ones (makeDefault()).
// A source that cannot be started is reported as the combined failure when
// it is the first one; a later one only ends the walk (walkFailed), as does
// any source whose walk stopped part way.
class CombinedPortEnumerator : public PortEnumerator
{
public:
    CombinedPortEnumerator() = default;
    void add(std::unique_ptr<PortEnumerator> source);

    // System ports, then simulated ports from the runtime folder, entered
    // in table (which must outlive the enumerator).
    static std::unique_ptr<CombinedPortEnumerator> makeDefault(PortTable &table);

    PortEnumeration enumerate() override;

private:
    std::vector<std::unique_ptr<PortEnumerator>> m_sources;
};

} // namespace modcfg
