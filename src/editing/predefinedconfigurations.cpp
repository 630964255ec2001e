#include "predefinedconfigurations.h"

#include "flowguard.h"
#include "moduleconfiguration.h"
#include "optioncodec.h"

#include <algorithm>

namespace modcfg {

PredefinedConfigurations::PredefinedConfigurations(ModuleConfiguration &configuration,
                                                   FlowGuard &guard, QObject *parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_guard(guard)
{
    connect(&m_configuration, &ModuleConfiguration::predefinedsReplaced, this,
            &PredefinedConfigurations::refill);
    connect(&m_configuration, &ModuleConfiguration::unloaded, this,
            &PredefinedConfigurations::clear);
}

void PredefinedConfigurations::clear()
{
    m_configList.clear();
    m_configListIndex = -1;
    m_txtConfigInfo.clear();
    m_lblShortInfoCfgName = QStringLiteral("Short info");
    m_enabled = false;
    emit changed();
}

void PredefinedConfigurations::refill()
{
    const PredefCfgList &predefs = m_configuration.deviceInfo().Predefs;
    m_configList.clear();
    for (qsizetype k = 0; k < predefs.Count && k < predefs.Items.size(); ++k)
        m_configList.append(predefs.Items.at(k).N);
    if (!m_configList.isEmpty()) {
        m_enabled = true;
        showChoice(int(m_configList.size()) - 1);
    }
    emit changed();
}

void PredefinedConfigurations::setConfigListIndex(int index)
{
    if (index < 0) {
        // The technician typed into the list's text line: no entry is chosen.
        m_configListIndex = -1;
        emit changed();
        return;
    }
    showChoice(index);
}

void PredefinedConfigurations::showChoice(int index)
{
    const PredefCfgList &predefs = m_configuration.deviceInfo().Predefs;
    m_configListIndex = index;
    if (index >= 0 && index < m_configList.size() && index < predefs.Count &&
        index < predefs.Items.size()) {
        const PredefCfg &entry = predefs.Items.at(index);
        m_txtConfigInfo = entry.H;
        m_lblShortInfoCfgName = QStringLiteral("Short info for configuration: ") + entry.N;
    } else {
        m_txtConfigInfo.clear();
        m_lblShortInfoCfgName = QStringLiteral("Short info");
    }
    emit changed();
}

void PredefinedConfigurations::showInfo()
{
    const PredefCfgList &predefs = m_configuration.deviceInfo().Predefs;
    const int index = m_configListIndex;
    if (index >= 0 && index < m_configList.size() && index < predefs.Items.size()) {
        m_txtConfigInfo = predefs.Items.at(index).H;
        emit changed();
    }
}

void PredefinedConfigurations::chooseMatchingEdited()
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    const qsizetype count = std::min<qsizetype>(m_configList.size(), info.Predefs.Items.size());
    const QString identifier = ConfigurationIdentifier(info.EditedCfg);
    int same = -1;
    int sameIdentifier = -1;
    for (qsizetype k = count - 1; k >= 0 && same < 0; --k) {
        const PredefCfg &entry = info.Predefs.Items.at(k);
        if (entry.Data == info.EditedCfg)
            same = int(k);
        else if (sameIdentifier < 0 && ConfigurationIdentifier(entry.Data) == identifier)
            sameIdentifier = int(k);
    }
    showChoice(same >= 0 ? same : sameIdentifier);
}

FlowResult PredefinedConfigurations::applyChoice()
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    const PredefCfgList &predefs = m_configuration.deviceInfo().Predefs;
    const int index = m_configListIndex;
    // -1 is "nothing chosen"; an index past the records cannot be applied.
    if (index < 0 || index >= predefs.Items.size())
        return FlowResult{Outcome::NothingChosen, QString(), QString()};
    const QByteArray chosen = predefs.Items.at(index).Data;
    if (chosen != m_configuration.deviceInfo().EditedCfg) {
        FlowGuard::Scope question(m_guard);
        if (!m_configuration.confirmDiscard())
            return FlowResult{Outcome::Declined, QString(), QString()};
    }
    if (!m_configuration.setEditedConfiguration(chosen))
        return FlowResult{Outcome::TreeFailed, QStringLiteral("Something wrong"), QString()};
    return FlowResult{};
}

} // namespace modcfg
