#pragma once

// The entry that makes one simulated port visible to the program's
// discovery: the file <PortName>.port in <runtime dir>/modcfg/ports with the
// lines name=, pnp=, description=, device= and, last, pid=.
//
// A simulator claims the file of each of its port names for its whole life
// and holds a write lock (fcntl) on it, so that discovery can tell a live
// entry from one left behind by a simulator that was killed: an entry counts
// only while the process named by its pid= line holds the lock. While the
// port is not up the file is empty. A second simulator cannot claim a name
// that a live one holds.

#include <QString>

namespace modsim {

class PortRegistration
{
public:
    PortRegistration() = default;
    ~PortRegistration();
    PortRegistration(const PortRegistration &) = delete;
    PortRegistration &operator=(const PortRegistration &) = delete;

    // The folder all simulators register in, or empty with the reason.
    static QString folder(QString *error);

    // Takes portName for this process: creates or reuses its file, locks it
    // and empties it. False with a text when another live simulator holds the
    // name or the file cannot be made. Gives up an earlier claim first.
    [[nodiscard]] bool claim(const QString &portName, QString *error);
    // Fills the claimed entry; discovery lists the port from now on.
    // usbPort: the USB port announced, none when empty.
    [[nodiscard]] bool publish(const QString &pnp, const QString &description,
                               const QString &device, const QString &usbPort, QString *error);
    // Empties the entry: discovery no longer lists the port. The claim stays.
    void withdraw();
    // Removes the file and gives up the name (also done by the destructor).
    void release();

    bool isClaimed() const { return m_fd >= 0; }
    bool isPublished() const { return m_published; }
    QString portName() const { return m_portName; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_portName;
    bool m_published = false;
};

} // namespace modsim
