#include "moduleconfiguration.h"

#include "configurationchanges.h"
#include "flowguard.h"
#include "functions.h"
#include "messages.h"
#include "optiondefinitions.h"
#include "optiontree.h"
#include "optiontreebuilder.h"

#include <utility>

namespace modcfg {

namespace {

const QString ReadedConfig = QStringLiteral("READED CONFIG");
const QString NoInfo = QStringLiteral("No info about configuration");
const QString NotSupported = QStringLiteral("Module do not support info file feature");
const QString WrongConfiguration = QStringLiteral("Module has wrong configuration");
const QString SomethingWrong = QStringLiteral("Something wrong");
const QString DiscardQuestion =
    QStringLiteral("The changes to the configuration have not been written to the module.\n"
                   "Throw them away?");

} // namespace

bool ModuleConfiguration::isPredefinedIdentifier(const QString &id) const
{
    qsizetype count = std::min<qsizetype>(m_info.Predefs.Count, m_info.Predefs.Items.size());
    if (m_readedAdded)
        --count;
    for (qsizetype c = 0; c < count; ++c)
        if (m_info.Predefs.Items.at(c).I == id)
            return true;
    return false;
}

ModuleConfiguration::ModuleConfiguration(OptionTree &tree, Messages &messages, FlowGuard &guard,
                                         QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_messages(messages)
    , m_guard(guard)
{
}

void ModuleConfiguration::show(const QString &text)
{
    // A flow that is being stopped tells the technician nothing more.
    if (!m_guard.isStopRequested())
        m_messages.show(text);
}

void ModuleConfiguration::unload()
{
    m_loaded = false;
    // Nothing of the configuration unloaded stays on show: not its tree, not
    // its text in the write box.
    m_tree.clear();
    m_txtCfgEdited.clear();
    emit unloaded();
    emit changed();
}

void ModuleConfiguration::setTxtCfgEdited(const QString &text)
{
    if (text == m_txtCfgEdited)
        return;
    m_txtCfgEdited = text;
    // Listeners see the new text while the tree is still the old one; cfgEditedChanged() emits
    // again after the rebuild.
    emit changed();
    cfgEditedChanged();
}

bool ModuleConfiguration::build()
{
    if (!BuildOptionTree(m_info.EditedCfg, m_info, m_tree))
        return false;
    MarkChangedOptions(m_tree, m_info, m_moduleCfg, m_info.EditedCfg);
    return true;
}

void ModuleConfiguration::cfgEditedChanged()
{
    m_cfgEditedDataChanged = true;
    m_treeBuilt = build();
    if (!m_treeBuilt)
        show(SomethingWrong);
    emit changed();
}

void ModuleConfiguration::setModuleCfg(const QByteArray &configuration)
{
    m_moduleCfg = configuration;
    // The edited values are the same as before, so the marks are renewed without rebuilding the
    // tree.
    MarkChangedOptions(m_tree, m_info, m_moduleCfg, m_info.EditedCfg);
    emit changed();
}

bool ModuleConfiguration::hasUnwrittenChanges() const
{
    if (!m_loaded)
        return false;
    // An empty or differently sized module configuration cannot be compared byte for byte. The
    // edited one is then measured against what the last load put in the box.
    const bool known = !m_moduleCfg.isEmpty() && m_moduleCfg.size() == m_info.EditedCfg.size();
    return m_info.EditedCfg != (known ? m_moduleCfg : m_loadedCfg);
}

bool ModuleConfiguration::confirmDiscard()
{
    return !hasUnwrittenChanges() || m_messages.askOkCancel(DiscardQuestion, DefaultButton::Cancel);
}

bool ModuleConfiguration::showEdited()
{
    // cfgEditedChanged() overwrites this during the call below, which is how the outcome of the
    // build gets back to the caller.
    m_treeBuilt = true;
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
    return m_treeBuilt;
}

bool ModuleConfiguration::setEditedConfiguration(const QByteArray &configuration)
{
    m_info.EditedCfg = configuration;
    return showEdited();
}

FlowResult ModuleConfiguration::load(DeviceInfo record, const QString &unreadDefinitions)
{
    QString reason = unreadDefinitions;
    if (!reason.isEmpty() || !ParseOptionDefinitions(record, &reason)) {
        if (!reason.isEmpty())
            show(reason);
        show(NotSupported);
        return FlowResult{Outcome::DefinitionsRefused, NotSupported, reason};
    }

    FlowResult result;
    record.AppCfg = CleanHex(record.AppCfg);
    if (record.AppCfg.size() != 2 * qsizetype(record.Options.Length)) {
        show(WrongConfiguration);
        result = FlowResult{Outcome::WrongConfiguration, WrongConfiguration,
                            QStringLiteral("%1 hex digits for a configuration of %2 bytes")
                                .arg(record.AppCfg.size())
                                .arg(record.Options.Length)};
    } else {
        const qsizetype n = record.Predefs.Count;
        PredefCfg readed;
        readed.N = ReadedConfig;
        readed.Data = HexToStr(std::as_const(record.AppCfg));
        readed.D = QStringLiteral("0");
        readed.E = QStringLiteral("0");
        readed.V = QStringLiteral("0");
        readed.H = NoInfo;
        readed.I = LongToHex(BytesToLong(HexToStr(record.AppCfg.left(10))));
        for (qsizetype k = 0; k < n && k < record.Predefs.Items.size(); ++k) {
            const PredefCfg &entry = record.Predefs.Items.at(k);
            if (entry.I == readed.I) {
                readed.D = entry.D;
                readed.E = entry.E;
                readed.V = entry.V;
                readed.H = entry.H;
                break;
            }
        }
        record.Predefs.Items.resize(n);
        record.Predefs.Items.append(readed);
        record.Predefs.Count = qint32(n + 1);
    }

    m_readedAdded = result.isDone();
    m_info = std::move(record);
    m_info.EditedCfg.clear();
    m_moduleCfg = result.isDone() ? HexToStr(m_info.AppCfg) : QByteArray();
    const qsizetype listed = qMin<qsizetype>(m_info.Predefs.Count, m_info.Predefs.Items.size());
    if (listed > 0) {
        m_loaded = true;
        m_info.EditedCfg = m_info.Predefs.Items.at(listed - 1).Data;
    }
    m_loadedCfg = m_info.EditedCfg;
    emit predefinedsReplaced();
    emit changed();

    m_cfgEditedDataChanged = false;
    m_treeBuilt = true;
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
    if (!m_cfgEditedDataChanged) {
        // The box already showed this text: the tree is built all the same.
        m_treeBuilt = build();
        if (!m_treeBuilt)
            show(SomethingWrong);
    }
    if (!m_treeBuilt && result.isDone())
        result = FlowResult{Outcome::TreeFailed, SomethingWrong, QString()};
    return result;
}

} // namespace modcfg
