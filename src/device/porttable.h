#pragma once

// The map from port numbers (the number behind "COM") to device paths such as
// /dev/ttyACM0 or /dev/pts/7. The program keeps one table for its run (the
// window's, or one command's of the command line) and hands it to the serial
// ports and the enumerators that read and fill it.
//
// Rules:
// - No number ever stands for two devices.
// - A system port that discovery finds is known by its USB identity and
//   the USB port it hangs on (PortKey). It keeps its number for the run,
//   also when its device node changes; a device node that another device
//   takes over goes to that device's number.
// - A device gets the number kept for it, the same USB device plugged into
//   another USB port keeps its number (two modules with one USB serial each
//   keep theirs by the USB port), and a new device gets the lowest number
//   that is kept for no other device. Without a store the numbers are kept
//   for the run (a module that left comes back under its number); with a
//   store (PortNumberStore) from run to run and for every program sharing
//   the store. When the store cannot be read or written, numbers are kept
//   for the run only (what could be read still counts).
// - A simulated port keeps the number it registered with. If a system port
//   already holds that number, the system port moves to the lowest free
//   number (and keeps that one in the store); an older simulated port on
//   that number is dropped (a simulator that restarted registers a new
//   device under its old name).
// - Device paths given by the technician (and system ports without a key)
//   get the lowest free number from 1 up when first seen, for the run only.
// Thread-safe; numbers are 1..65535.

#include "portidentity.h"
#include "portnumberstore.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace modcfg {

class PortTable
{
public:
    // Numbers for this run only.
    PortTable();
    // System ports keep their numbers across runs in store.
    explicit PortTable(std::unique_ptr<PortNumberStore> store);
    ~PortTable();
    PortTable(const PortTable &) = delete;
    PortTable &operator=(const PortTable &) = delete;

    // The numbers of the system ports of one walk, in the order given (the
    // table decides them all at once, so that the order of a walk changes
    // nothing). 0 for a port with an empty device path or when no number is
    // free.
    QList<int> registerSystemPorts(const QList<SystemPortIdentity> &ports);
    // The number of a device path, assigning the lowest free one on first
    // sight. 0 when the path is empty or no number is free.
    int registerSystemPort(const QString &path);
    // Puts path under number as a system port whose number the system gives
    // itself (on Windows COM3 is COM3): whatever held the number or the path
    // before goes. False when number is out of range or path empty.
    bool registerNamedSystemPort(int number, const QString &path);
    // Puts path under number as a simulated port (see the rules above).
    // False when number is out of range.
    bool registerSimulatedPort(int number, const QString &path);

    // The device path under number, or empty.
    QString path(int number) const;
    // The number of path, or 0 when it has none.
    int number(const QString &path) const;
    bool isSimulated(int number) const;
    // Whether numbers are kept across runs (a store was given).
    bool hasStore() const { return m_store != nullptr; }

    // "COM" + number.
    static QString portName(int number);
    // The device path for a port name ("COM7"), or empty.
    QString pathForName(const QString &name) const;
    // The port name of path ("COM7"), or empty when it has no number.
    QString nameForPath(const QString &path) const;

private:
    struct Entry
    {
        QString path;
        bool simulated = false;
        std::optional<PortKey> key; // system ports found by discovery
    };
    // Numbers for keys, none of them in the table: from the store when there
    // is one, else from the devices of this run (m_memory). present holds the
    // keys of every port of the walk.
    QList<int> assign(const QList<PortKey> &keys, const QList<PortKey> &present);
    // Decides the numbers of keys over entries (the store's contents, changed
    // to match). changed: entries differ from before.
    QList<int> decide(const QList<PortKey> &keys, const QList<PortKey> &present,
                      QList<StoredPort> &entries, bool &changed) const;
    bool isTaken(int number) const { return m_byNumber.contains(number); }
    int lowestFree() const;
    void insert(int number, const Entry &entry);
    void drop(int number);
    void dropPath(const QString &path);
    // The system port under number has moved to path.
    void movePath(int number, const QString &path);
    // The system port (with a key) that a simulated port pushed off its number.
    void rehome(const Entry &entry);

    mutable QMutex m_mutex;
    std::unique_ptr<PortNumberStore> m_store;
    QMap<int, Entry> m_byNumber;
    QHash<QString, int> m_byPath;
    QHash<PortKey, int> m_byKey;
    // The devices and numbers of the store as last read or written; without
    // a store (or while it fails) the devices of this run: a device that
    // left keeps its number for when it comes back.
    QList<StoredPort> m_memory;
    bool m_storeFailed = false; // said once per run
};

} // namespace modcfg
