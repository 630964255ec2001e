#pragma once

// The entry that makes a simulated port visible to the program's discovery:
// one file <PortName>.port in <runtime dir>/modcfg/ports with the lines
// name=, pnp=, description=, device= and pid=. The file is written
// atomically and removed by unregister() or the destructor.

#include <QString>

namespace modsim {

class PortRegistration
{
public:
    PortRegistration() = default;
    ~PortRegistration();
    PortRegistration(const PortRegistration &) = delete;
    PortRegistration &operator=(const PortRegistration &) = delete;

    // The folder all simulators register in.
    static QString folder();

    // Replaces any entry this object holds by one for portName.
    [[nodiscard]] bool registerPort(const QString &portName, const QString &pnp,
                                    const QString &description, const QString &device,
                                    QString *error);
    // Removes the entry, if there is one.
    void unregister();

    bool isRegistered() const { return !m_path.isEmpty(); }
    QString portName() const { return m_portName; }

private:
    QString m_path;
    QString m_portName;
};

} // namespace modsim
