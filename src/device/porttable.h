#pragma once

// The map from port numbers (the number behind "COM") to device paths such as
// /dev/ttyACM0 or /dev/pts/7. The program keeps one table for its run (the
// window's, or one command's of the command line) and hands it to the serial
// ports and the enumerators that read and fill it.
//
// Rules:
// - A device path keeps its number for the rest of the run, and no number
//   ever stands for two devices.
// - A simulated port keeps the number it registered with. If a system port
//   already holds that number, the system port moves to the lowest free
//   number; an older simulated port on that number is dropped (a simulator
//   that restarted registers a new device under its old name).
// - System ports (and device paths given by the technician) get the lowest
//   free number from 1 up when first seen.
// Thread-safe; numbers are 1..65535.

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>

namespace modcfg {

class PortTable
{
public:
    PortTable() = default;
    PortTable(const PortTable &) = delete;
    PortTable &operator=(const PortTable &) = delete;

    // The number of a system port's device path, assigning the lowest free
    // one on first sight. 0 when the path is empty or no number is free.
    int registerSystemPort(const QString &path);
    // Puts path under number as a simulated port (see the rules above).
    // False when number is out of range.
    bool registerSimulatedPort(int number, const QString &path);

    // The device path under number, or empty.
    QString path(int number) const;
    // The number of path, or 0 when it has none.
    int number(const QString &path) const;
    bool isSimulated(int number) const;

    // "COM" + number.
    static QString portName(int number);
    // The device path for a port name ("COM7"), or empty.
    QString pathForName(const QString &name) const;
    // The port name of path ("COM7"), or empty when it has no number.
    QString nameForPath(const QString &path) const;

    // Forgets everything.
    void clear();

private:
    struct Entry
    {
        QString path;
        bool simulated = false;
    };
    int lowestFree() const;

    mutable QMutex m_mutex;
    QMap<int, Entry> m_byNumber;
    QHash<QString, int> m_byPath;
};

} // namespace modcfg
