#pragma once

#include "portenumerator.h"

#include <memory>
#include <optional>

namespace modcfg {

// Passes the walks of another enumerator through and keeps the last one, so
// that the command line can read what the port lists do not keep: the PNP
// identity (with the module's USB serial at its end, see UsbSerial()) and
// the stable device path of every port listed.
class RecordingPortEnumerator : public PortEnumerator
{
public:
    explicit RecordingPortEnumerator(std::unique_ptr<PortEnumerator> source);

    PortEnumeration enumerate() override;

    // The records of the last walk.
    const QList<PortRecord> &lastRecords() const { return m_last.records; }
    // The record of the port named name in the last walk, or nothing.
    std::optional<PortRecord> record(const QString &name) const;
    // The PNP identity of the port named name in the last walk, or empty.
    QString pnpIdentity(const QString &name) const;

private:
    std::unique_ptr<PortEnumerator> m_source;
    PortEnumeration m_last;
};

} // namespace modcfg
