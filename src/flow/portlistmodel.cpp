#include "portlistmodel.h"

#include "messages.h"
#include "portenumerator.h"
#include "portname.h"

namespace modcfg {

namespace {

// Where a rescanned list puts its selection (see UpdatePortList).
int restoredIndex(const QList<PortListEntry> &list, const QStringList &serials,
                  const QString &followed, const QString &previousText,
                  const QString &previousSerial)
{
    // An empty serial must not be searched for: it would match the first entry that has no serial,
    // such as "Not Found".
    if (!followed.isEmpty()) {
        if (const qsizetype i = serials.indexOf(followed); i >= 0)
            return int(i);
    }
    int sameText = -1;
    int sameModule = -1;
    for (int i = 0; i < list.size(); ++i) {
        const bool textMatches = list.at(i).text == previousText;
        const bool moduleMatches = !previousSerial.isEmpty() && serials.at(i) == previousSerial;
        // Without a remembered serial the port text alone decides. With one, a text match is only
        // a fallback: if COM5 held serial A and now COM5 holds B while COM7 holds A, the loop runs
        // on and COM7 is selected.
        if (textMatches && (moduleMatches || previousSerial.isEmpty()))
            return i;
        if (textMatches && sameText < 0)
            sameText = i;
        if (moduleMatches && sameModule < 0)
            sameModule = i;
    }
    if (sameModule >= 0)
        return sameModule;
    // Index 0 is valid because the caller puts a placeholder into an empty list first.
    return sameText >= 0 ? sameText : 0;
}

} // namespace

QString UsbSerial(const QString &pnpIdentity)
{
    if (!pnpIdentity.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
        return {};
    // Field 2 onwards is the serial: "USB\VID_0483&PID_5740\A1" gives "A1".
    return pnpIdentity.section(QLatin1Char('\\'), 2);
}

PortListModel::PortListModel(PortEnumerator &enumerator, Messages &messages, QObject *parent)
    : QObject(parent)
    , m_enumerator(enumerator)
    , m_messages(messages)
{
}

PortListEntry PortListModel::devListSelected() const
{
    return m_devIndex >= 0 && m_devIndex < m_devList.size() ? m_devList.at(m_devIndex)
                                                            : PortListEntry{};
}

PortListEntry PortListModel::bootListSelected() const
{
    return m_bootIndex >= 0 && m_bootIndex < m_bootList.size() ? m_bootList.at(m_bootIndex)
                                                               : PortListEntry{};
}

void PortListModel::setDevIndex(int index)
{
    m_devIndex = index;
    m_devToolTip = m_devListDescr.value(index);
}

void PortListModel::setBootIndex(int index)
{
    m_bootIndex = index;
    // at() needs a valid index, so callers check the range or pass a result of restoredIndex().
    m_txtSelPort = m_bootList.at(index).text;
    m_bootToolTip = m_bootListDescr.value(index);
    m_selectEnabled = true;
}

void PortListModel::selectDevListEntry(int index)
{
    if (index < 0 || index >= m_devList.size())
        return;
    // Otherwise a later scan would move the selection away to the followed module.
    m_followIntoDevList.clear(); // the technician's own choice
    setDevIndex(index);
    emit changed();
}

void PortListModel::selectBootListEntry(int index)
{
    if (index < 0 || index >= m_bootList.size())
        return;
    m_followIntoBootList.clear();
    setBootIndex(index);
    emit changed();
}

void PortListModel::followSelectedIntoBootList()
{
    // The serial is stored because the port name may change with the switch. With no selection, or
    // "Not Found" selected, it is empty and nothing is followed.
    m_followIntoBootList = m_devListSerials.value(m_devIndex);
}

void PortListModel::followSelectedIntoDevList()
{
    m_followIntoDevList = m_bootListSerials.value(m_bootIndex);
}

void PortListModel::bootListTextChanged()
{
    m_bootToolTip = m_bootListDescr.value(m_bootIndex);
    emit changed();
}

void PortListModel::clearSelectedPort()
{
    // The list selection stays; only the port text that a caller reads is emptied.
    m_txtSelPort.clear();
    emit changed();
}

FlowResult PortListModel::UpdatePortList()
{
    FlowResult result;
    QSignalBlocker blocker(this); // one changed() at the end
    m_devListDescr.clear();
    m_bootListDescr.clear();
    const QString devRemembered = devListSelected().text;
    const QString bootRemembered = bootListSelected().text;
    const QString devSerial = m_devListSerials.value(m_devIndex);
    const QString bootSerial = m_bootListSerials.value(m_bootIndex);
    m_devList.clear();
    m_bootList.clear();
    m_devListSerials.clear();
    m_bootListSerials.clear();
    m_devIndex = -1;
    m_bootIndex = -1;

    const PortEnumeration found = m_enumerator.enumerate();
    if (!found.ok) {
        result = FlowResult{Outcome::NoPort,
                            QStringLiteral("Error occured during device searching\r\n"
                                           "Error Number: %1\r\n"
                                           "Description: %2")
                                .arg(found.errorNumber)
                                .arg(found.errorText),
                            QString()};
        m_messages.show(result.message);
    } else {
        // A walk that stopped part way keeps what it delivered, without a word.
        for (const PortRecord &port : found.records) {
            const PortListEntry entry{port.DeviceID, PortNumberFromName(port.DeviceID),
                                      UsbSerial(port.PNPDeviceID)};
            if (port.PNPDeviceID.contains(RunningIdentity)) {
                m_devList << entry;
                m_devListDescr << port.Description;
                m_devListSerials << UsbSerial(port.PNPDeviceID);
            } else if (port.PNPDeviceID.contains(BootIdentity)) {
                m_bootList << entry;
                m_bootListDescr << port.Description;
                m_bootListSerials << UsbSerial(port.PNPDeviceID);
            }
        }
    }

    if (m_devList.isEmpty()) {
        m_devList << PortListEntry{NotFound, 0, QString()};
        m_devListDescr << QString();
        m_devListSerials << QString();
    }
    if (m_bootList.isEmpty()) {
        m_bootList << PortListEntry{NotFound, 0, QString()};
        m_bootListDescr << QString();
        m_bootListSerials << QString();
    }

    // A followed module that has shown up is followed no longer.
    const int devIndex =
        restoredIndex(m_devList, m_devListSerials, m_followIntoDevList, devRemembered, devSerial);
    if (!m_followIntoDevList.isEmpty() && m_devListSerials.at(devIndex) == m_followIntoDevList)
        m_followIntoDevList.clear();
    const int bootIndex = restoredIndex(m_bootList, m_bootListSerials, m_followIntoBootList,
                                        bootRemembered, bootSerial);
    if (!m_followIntoBootList.isEmpty() && m_bootListSerials.at(bootIndex) == m_followIntoBootList)
        m_followIntoBootList.clear();
    setDevIndex(devIndex);
    setBootIndex(bootIndex);
    m_txtSelPort = bootListSelected().text;
    m_selectEnabled = true;
    blocker.unblock();
    emit changed();
    return result;
}

} // namespace modcfg
