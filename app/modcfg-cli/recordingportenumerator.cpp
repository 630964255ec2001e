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

QString RecordingPortEnumerator::pnpIdentity(const QString &name) const
{
    for (const PortRecord &record : m_last.records)
        if (record.DeviceID == name)
            return record.PNPDeviceID;
    return {};
}

QString RecordingPortEnumerator::usbSerial(const QString &pnpIdentity)
{
    if (!pnpIdentity.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
        return {};
    const QStringList parts = pnpIdentity.split(QLatin1Char('\\'));
    return parts.size() >= 3 ? parts.last() : QString();
}

} // namespace modcfg
