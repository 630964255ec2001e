#pragma once

// The numbers that system ports keep from one run to the next: a small INI
// file in the user's configuration folder, shared by every program of the
// user that runs at the same time (the window, the command lines of several
// stations). One section per device, named after its port:
//
//   [COM3]
//   USB=C252:1701        vendor and product (hex); missing for a port without them
//   Serial=SIM0001       the USB serial number
//   Location=pci-...     the USB port it hangs on, or its device node
//   Seen=2025-11-04      the last day a program gave it this number
//
// Serial and Location are percent-encoded, so that any text reads back as it
// was. The section name is the number, so the file cannot give one number to
// two devices. Sections that do not read as an entry (a name that is no port
// number, a second section of one number, a second entry of one device, no
// location) are left out when read and dropped at the next change.

#include "portidentity.h"
#include "settingsstatus.h"

#include <QDate>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace modcfg {

class IniDocument;

struct StoredPort
{
    int number = 0; // 1..65535
    PortKey key;
    QDate seen; // invalid when the file had none
};

class PortNumberStore
{
public:
    // How long a change waits for another program's lock: the programs hold
    // it for a few milliseconds each.
    static constexpr std::chrono::milliseconds DefaultLockTimeout{3000};
    // Entries kept at most; beyond that the devices seen longest ago are
    // forgotten, so that new devices do not climb to ever higher numbers.
    static constexpr int MaxEntries = 256;
    // The largest file read: far more than MaxEntries entries take. A larger
    // file cannot be read (numbers are then handed out for the run only) and
    // is never replaced.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit PortNumberStore(const QString &path,
                             std::chrono::milliseconds lockTimeout = DefaultLockTimeout);

    // ports.ini in the user's configuration folder (created when missing).
    static QString defaultPath();

    const QString &path() const { return m_path; }

    // The entries as the file stands, in file order. A missing file has none;
    // nothing when the file is there but cannot be read, is larger than
    // MaxFileSize or stands behind a symbolic link that is not followed
    // (another user's, in a shared folder; see fileaccess::resolveLinks).
    std::optional<QList<StoredPort>> read() const;

    // Changes the entries under the file's lock (taken beside the file, as
    // the settings file's) and writes them in one atomic replacement of the
    // file, when they changed. change gets the entries as they stand.
    using Change = std::function<void(QList<StoredPort> &)>;
    [[nodiscard]] SettingsStatus update(const Change &change) const;

    // The file's format, both ways.
    static QList<StoredPort> parse(const IniDocument &document);
    static IniDocument format(const QList<StoredPort> &entries);

private:
    QString m_path;
    std::chrono::milliseconds m_lockTimeout;
};

} // namespace modcfg
