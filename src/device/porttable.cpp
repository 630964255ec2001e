#include "porttable.h"

#include "devicelog.h"
#include "portname.h"

#include <QMutexLocker>

#include <algorithm>

namespace modcfg {

namespace {

constexpr int MaxNumber = 65535;

// The lowest number that is free and that the store holds for no other
// device; when the store holds every one left, the lowest free one (that
// device is not here, so its number may serve for the run); 0 when none is
// free.
template<typename IsFree>
int LowestNumber(const IsFree &isFree, const QSet<int> &reserved)
{
    for (int candidate = 1; candidate <= MaxNumber; ++candidate)
        if (isFree(candidate) && !reserved.contains(candidate))
            return candidate;
    for (int candidate = 1; candidate <= MaxNumber; ++candidate)
        if (isFree(candidate))
            return candidate;
    return 0;
}

} // namespace

PortTable::PortTable() = default;

PortTable::PortTable(std::unique_ptr<PortNumberStore> store)
    : m_store(std::move(store))
{
}

PortTable::~PortTable() = default;

int PortTable::lowestFree() const
{
    QSet<int> reserved;
    for (const StoredPort &entry : m_memory)
        reserved.insert(entry.number);
    return LowestNumber([this](int n) { return !isTaken(n); }, reserved);
}

void PortTable::insert(int number, const Entry &entry)
{
    m_byNumber.insert(number, entry);
    m_byPath.insert(entry.path, number);
    if (entry.key)
        m_byKey.insert(*entry.key, number);
}

void PortTable::drop(int number)
{
    const auto it = m_byNumber.find(number);
    if (it == m_byNumber.end())
        return;
    if (m_byPath.value(it->path) == number)
        m_byPath.remove(it->path);
    if (it->key && m_byKey.value(*it->key) == number)
        m_byKey.remove(*it->key);
    m_byNumber.erase(it);
}

void PortTable::dropPath(const QString &path)
{
    if (const auto it = m_byPath.constFind(path); it != m_byPath.cend())
        drop(it.value());
}

void PortTable::movePath(int number, const QString &path)
{
    Entry &entry = m_byNumber[number];
    if (entry.path == path)
        return;
    if (m_byPath.value(entry.path) == number)
        m_byPath.remove(entry.path);
    entry.path = path;
    m_byPath.insert(path, number);
}

QList<int> PortTable::registerSystemPorts(const QList<SystemPortIdentity> &ports)
{
    QMutexLocker lock(&m_mutex);
    QList<int> numbers(ports.size(), 0);

    QList<PortKey> present;
    QHash<PortKey, int> seen;
    for (const SystemPortIdentity &port : ports) {
        present << port.key();
        ++seen[present.last()];
    }
    // Several device nodes on one USB interface (a multi-port adapter) are
    // told apart by their nodes.
    for (qsizetype i = 0; i < ports.size(); ++i)
        if (seen.value(present.at(i)) > 1)
            present[i].location += u'@' + ports.at(i).devicePath;

    QList<qsizetype> known;
    QList<qsizetype> pending;
    QSet<QString> paths;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const QString &path = ports.at(i).devicePath;
        if (path.isEmpty() || paths.contains(path))
            continue;
        paths.insert(path);
        (m_byKey.contains(present.at(i)) ? known : pending) << i;
    }

    // Devices of this run whose nodes changed take their new nodes; a node
    // that belonged to a device not in this walk leaves that device's number.
    for (const qsizetype i : std::as_const(known)) {
        const int number = m_byKey.value(present.at(i));
        const QString oldPath = m_byNumber.value(number).path;
        if (oldPath != ports.at(i).devicePath && m_byPath.value(oldPath) == number)
            m_byPath.remove(oldPath);
    }
    for (const qsizetype i : std::as_const(known)) {
        const int number = m_byKey.value(present.at(i));
        const int holder = m_byPath.value(ports.at(i).devicePath, 0);
        if (holder != 0 && holder != number)
            drop(holder);
        movePath(number, ports.at(i).devicePath);
        numbers[i] = number;
    }
    if (pending.isEmpty())
        return numbers;

    // A node that now shows another device: the device that had it is gone.
    QList<PortKey> keys;
    for (const qsizetype i : std::as_const(pending)) {
        dropPath(ports.at(i).devicePath);
        keys << present.at(i);
    }
    const QList<int> assigned = assign(keys, present);
    for (qsizetype k = 0; k < pending.size(); ++k) {
        const int number = assigned.value(k);
        if (number == 0)
            continue;
        insert(number, Entry{ports.at(pending.at(k)).devicePath, false, keys.at(k)});
        numbers[pending.at(k)] = number;
    }
    return numbers;
}

QList<int> PortTable::assign(const QList<PortKey> &keys, const QList<PortKey> &present)
{
    bool changed = false;
    if (!m_store)
        return decide(keys, present, m_memory, changed);

    // Reading needs no lock (the file is only ever replaced as a whole); the
    // lock is taken only when the file must change.
    const std::optional<QList<StoredPort>> entries = m_store->read();
    if (entries) {
        QList<StoredPort> planned = *entries;
        const QList<int> numbers = decide(keys, present, planned, changed);
        if (!changed) {
            m_memory = planned;
            return numbers;
        }
    }

    // Decided again under the lock, on the file as it stands then: another
    // program may have given numbers to these very devices meanwhile.
    QList<int> numbers;
    QList<StoredPort> written;
    const SettingsStatus status = m_store->update([&](QList<StoredPort> &current) {
        bool changedNow = false;
        numbers = decide(keys, present, current, changedNow);
        written = current;
    });
    if (status.isOk()) {
        m_memory = written;
        return numbers;
    }
    if (!m_storeFailed)
        qCWarning(lcDevice).noquote() << "Port numbers are kept for this run only:" << status.text;
    m_storeFailed = true;
    // What the file said still counts, as far as it could be read.
    if (entries)
        m_memory = *entries;
    return decide(keys, present, m_memory, changed);
}

QList<int> PortTable::decide(const QList<PortKey> &keys, const QList<PortKey> &present,
                             QList<StoredPort> &entries, bool &changed) const
{
    const QDate today = QDate::currentDate();
    QList<int> numbers(keys.size(), 0);
    QSet<int> given;
    QSet<qsizetype> used;
    const QSet<PortKey> presentKeys(present.cbegin(), present.cend());
    const auto isFree = [&](int number) { return !isTaken(number) && !given.contains(number); };
    const auto take = [&](qsizetype k, qsizetype e) {
        StoredPort &entry = entries[e];
        numbers[k] = entry.number;
        given.insert(entry.number);
        used.insert(e);
        if (entry.key != keys.at(k) || entry.seen != today)
            changed = true;
        entry.key = keys.at(k);
        entry.seen = today;
    };

    // The device where it was.
    for (qsizetype k = 0; k < keys.size(); ++k) {
        for (qsizetype e = 0; e < entries.size(); ++e) {
            if (!used.contains(e) && entries.at(e).key == keys.at(k) &&
                isFree(entries.at(e).number)) {
                take(k, e);
                break;
            }
        }
    }
    // The same USB device plugged into another USB port: the number of an
    // entry of it whose place is empty in this walk (of two modules with one
    // USB serial, the one that stayed keeps its own).
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (numbers.at(k) != 0)
            continue;
        qsizetype best = -1;
        for (qsizetype e = 0; e < entries.size(); ++e) {
            const StoredPort &entry = entries.at(e);
            if (!used.contains(e) && entry.key.isSameUsbDevice(keys.at(k)) &&
                !presentKeys.contains(entry.key) && isFree(entry.number) &&
                (best < 0 || entry.number < entries.at(best).number))
                best = e;
        }
        if (best >= 0)
            take(k, best);
    }

    // Entries of these devices that no longer hold their numbers (a
    // simulated port took one) go; the devices get new numbers below.
    const QSet<PortKey> keySet(keys.cbegin(), keys.cend());
    QSet<qsizetype> removed;
    for (qsizetype e = 0; e < entries.size(); ++e)
        if (!used.contains(e) && keySet.contains(entries.at(e).key))
            removed.insert(e);
    // Within its size the store forgets the devices seen longest ago, before
    // new ones come in: their numbers are the first to be given again.
    const qsizetype adding = numbers.count(0);
    qsizetype excess =
        entries.size() - removed.size() + adding - qsizetype(PortNumberStore::MaxEntries);
    if (excess > 0) {
        QList<qsizetype> oldest;
        for (qsizetype e = 0; e < entries.size(); ++e)
            if (!used.contains(e) && !removed.contains(e))
                oldest << e;
        std::stable_sort(oldest.begin(), oldest.end(), [&](qsizetype a, qsizetype b) {
            return entries.at(a).seen < entries.at(b).seen; // no date counts as oldest
        });
        for (qsizetype i = 0; i < oldest.size() && excess > 0; ++i, --excess)
            removed.insert(oldest.at(i));
    }
    QSet<int> reserved;
    for (qsizetype e = 0; e < entries.size(); ++e)
        if (!removed.contains(e))
            reserved.insert(entries.at(e).number);

    // New devices: the lowest number that nobody holds, in this run or in the
    // store; when the store holds every one left, the number of a device that
    // is not here.
    QList<StoredPort> added;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (numbers.at(k) != 0)
            continue;
        const int number = LowestNumber(isFree, reserved);
        if (number == 0)
            continue;
        for (qsizetype e = 0; e < entries.size(); ++e)
            if (entries.at(e).number == number)
                removed.insert(e);
        numbers[k] = number;
        given.insert(number);
        added << StoredPort{number, keys.at(k), today};
    }
    if (!removed.isEmpty() || !added.isEmpty())
        changed = true;

    QList<StoredPort> result;
    for (qsizetype e = 0; e < entries.size(); ++e)
        if (!removed.contains(e))
            result << entries.at(e);
    result += added;
    entries = result;
    return numbers;
}

int PortTable::registerSystemPort(const QString &path)
{
    if (path.isEmpty())
        return 0;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_byPath.constFind(path); it != m_byPath.cend())
        return it.value();
    const int number = lowestFree();
    if (number == 0)
        return 0;
    insert(number, Entry{path, false, std::nullopt});
    return number;
}

void PortTable::rehome(const Entry &entry)
{
    int number = 0;
    if (entry.key)
        number = assign({*entry.key}, {*entry.key}).value(0);
    else
        number = lowestFree();
    if (number != 0)
        insert(number, entry);
}

bool PortTable::registerNamedSystemPort(int number, const QString &path)
{
    if (number < 1 || number > MaxNumber || path.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_byPath.constFind(path); it != m_byPath.cend()) {
        if (it.value() == number && !m_byNumber.value(number).simulated)
            return true;
        drop(it.value());
    }
    if (m_byNumber.contains(number))
        drop(number);
    insert(number, Entry{path, false, std::nullopt});
    return true;
}

bool PortTable::registerSimulatedPort(int number, const QString &path)
{
    if (number < 1 || number > MaxNumber || path.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_byPath.constFind(path); it != m_byPath.cend()) {
        if (it.value() == number) {
            m_byNumber[number].simulated = true;
            return true;
        }
        // The path was known under another number (a recycled pty name):
        // it now belongs to the simulator that registered it.
        drop(it.value());
    }
    std::optional<Entry> displaced;
    if (const auto held = m_byNumber.constFind(number); held != m_byNumber.cend()) {
        if (!held->simulated)
            displaced = held.value();
        drop(number);
    }
    // The number first, so that the moved system port cannot get it back.
    insert(number, Entry{path, true, std::nullopt});
    if (displaced)
        rehome(*displaced);
    return true;
}

QString PortTable::path(int number) const
{
    QMutexLocker lock(&m_mutex);
    return m_byNumber.value(number).path;
}

int PortTable::number(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_byPath.value(path, 0);
}

bool PortTable::isSimulated(int number) const
{
    QMutexLocker lock(&m_mutex);
    return m_byNumber.value(number).simulated;
}

QString PortTable::portName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

QString PortTable::pathForName(const QString &name) const
{
    if (!IsUsablePortText(name))
        return {};
    return path(PortNumberFromName(name));
}

QString PortTable::nameForPath(const QString &path) const
{
    const int n = number(path);
    return n == 0 ? QString() : portName(n);
}

} // namespace modcfg
