#include "porttable.h"

#include "portname.h"

#include <QMutexLocker>

namespace modcfg {

namespace {
constexpr int MaxNumber = 65535;
}

int PortTable::lowestFree() const
{
    int candidate = 1;
    for (auto it = m_byNumber.cbegin(); it != m_byNumber.cend() && it.key() <= candidate; ++it) {
        if (it.key() == candidate)
            ++candidate;
    }
    return candidate <= MaxNumber ? candidate : 0;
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
    m_byNumber.insert(number, Entry{path, false});
    m_byPath.insert(path, number);
    return number;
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
        m_byNumber.remove(it.value());
        m_byPath.erase(it);
    }
    if (const auto held = m_byNumber.constFind(number); held != m_byNumber.cend()) {
        const Entry previous = held.value();
        m_byNumber.erase(held);
        m_byPath.remove(previous.path);
        if (!previous.simulated) {
            // Reserve the number first, so the moved system port cannot get it back.
            m_byNumber.insert(number, Entry{path, true});
            const int moved = lowestFree();
            if (moved != 0) {
                m_byNumber.insert(moved, previous);
                m_byPath.insert(previous.path, moved);
            }
        }
    }
    m_byNumber.insert(number, Entry{path, true});
    m_byPath.insert(path, number);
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

void PortTable::clear()
{
    QMutexLocker lock(&m_mutex);
    m_byNumber.clear();
    m_byPath.clear();
}

} // namespace modcfg
