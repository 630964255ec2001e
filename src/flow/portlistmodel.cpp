#include "portlistmodel.h"

#include "messages.h"
#include "portenumerator.h"
#include "portname.h"

namespace modcfg {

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

void PortListModel::selectDevListEntry(int index)
{
    if (index < 0 || index >= m_devList.size())
        return;
    m_devIndex = index;
    m_devToolTip = m_devListDescr.value(index);
    emit changed();
}

void PortListModel::selectBootListEntry(int index)
{
    if (index < 0 || index >= m_bootList.size())
        return;
    m_bootIndex = index;
    m_txtSelPort = m_bootList.at(index).text;
    m_bootToolTip = m_bootListDescr.value(index);
    m_selectEnabled = true;
    emit changed();
}

void PortListModel::bootListTextChanged()
{
    m_bootToolTip = m_bootListDescr.value(m_bootIndex);
    emit changed();
}

void PortListModel::clearSelectedPort()
{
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
    m_devList.clear();
    m_bootList.clear();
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
            const PortListEntry entry{port.DeviceID, PortNumberFromName(port.DeviceID)};
            if (port.PNPDeviceID.contains(RunningIdentity)) {
                m_devList << entry;
                m_devListDescr << port.Description;
            } else if (port.PNPDeviceID.contains(BootIdentity)) {
                m_bootList << entry;
                m_bootListDescr << port.Description;
            }
        }
    }

    if (m_devList.isEmpty()) {
        m_devList << PortListEntry{NotFound, 0};
        m_devListDescr << QString();
    }
    if (m_bootList.isEmpty()) {
        m_bootList << PortListEntry{NotFound, 0};
        m_bootListDescr << QString();
    }

    selectDevListEntry(0);
    selectBootListEntry(0);
    for (int i = 0; i < m_devList.size(); ++i) {
        if (m_devList.at(i).text == devRemembered) {
            selectDevListEntry(i);
            break;
        }
    }
    for (int i = 0; i < m_bootList.size(); ++i) {
        if (m_bootList.at(i).text == bootRemembered) {
            selectBootListEntry(i);
            break;
        }
    }
    m_txtSelPort = bootListSelected().text;
    m_selectEnabled = true;
    blocker.unblock();
    emit changed();
    return result;
}

} // namespace modcfg
