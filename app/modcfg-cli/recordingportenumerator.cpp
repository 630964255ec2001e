/*
 * Each walk replaces the kept one and the lookups search only that copy, so before the first
 * enumerate() they find nothing.
 */
#include "recordingportenumerator.h"

namespace modcfg {

RecordingPortEnumerator::RecordingPortEnumerator(std::unique_ptr<PortEnumerator> source)
    : m_source(std::move(source))
{
}

PortEnumeration RecordingPortEnumerator::enumerate()
{
    m_last = m_source->enumerate();
    return m_last;
}

std::optional<PortRecord> RecordingPortEnumerator::record(const QString &name) const
{
    // Names must match exactly, case included; the first match wins.
    for (const PortRecord &record : m_last.records)
        if (record.DeviceID == name)
            return record;
    return std::nullopt;
}

QString RecordingPortEnumerator::pnpIdentity(const QString &name) const
{
    const std::optional<PortRecord> found = record(name);
    return found ? found->PNPDeviceID : QString();
}

} // namespace modcfg
