#pragma once

#include "portenumerator.h"

namespace modcfg {

// An enumeration for tests: every walk returns next (set it to what the
// "machine" shows now) and counts the walks. Delivered ports are not
// entered in the PortTable.
class FakePortEnumerator : public PortEnumerator
{
public:
    PortEnumeration next;
    int calls = 0;

    PortEnumeration enumerate() override
    {
        ++calls;
        return next;
    }
};

} // namespace modcfg
