#include "optiontreeeditor.h"

#include "deviceinfo.h"
#include "flowguard.h"
#include "functions.h"
#include "moduleconfiguration.h"
#include "optioncodec.h"
#include "optionkeys.h"
#include "statusline.h"
#include "valueeditors.h"

#include <utility>

namespace modcfg {

namespace {

bool IsListType(const QString &type)
{
    return type == QLatin1String("INT") || type == QLatin1String("BIN") ||
           type == QLatin1String("STR");
}

} // namespace

// What every tree handler derives from a node: the predefined configuration
// it sits under, the option record and whether that option is locked.
struct OptionTreeEditor::OptionContext
{
    int optionIndex = -1;
    CfgOption option;
    bool locked = false;
    QString preset;     // empty for an option that is not locked
    QString predefName; // the predefined configuration the option sits under
    QByteArray predefData;
};

OptionTreeEditor::OptionTreeEditor(ModuleConfiguration &configuration, ValueEditors &editors,
                                   StatusLine &status, FlowGuard &guard, QObject *parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_tree(configuration.tree())
    , m_editors(editors)
    , m_status(status)
    , m_guard(guard)
{
}

bool OptionTreeEditor::stopping() const
{
    return m_guard.isStopRequested();
}

void OptionTreeEditor::tellLocked(const OptionContext &context)
{
    // A check box that springs back, or an editor that does not open, would
    // leave the technician guessing.
    m_status.setText(context.option.N +
                     QStringLiteral(": locked by the predefined configuration ") +
                     context.predefName);
}

bool OptionTreeEditor::optionContext(OptionTree::Node configNode, const QString &key,
                                     OptionContext &context) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    if (configNode == OptionTree::NoNode)
        return false;
    const QString configTag = m_tree.tag(configNode);
    if (!IsHexString(configTag))
        return false;
    const double configIndex = HexToLong(configTag);
    if (configIndex < 0 || configIndex >= double(info.Predefs.Items.size()))
        return false;
    context.optionIndex = OptionIndexOfKey(key, info.Options.Items.size());
    if (context.optionIndex < 0)
        return false;
    const PredefCfg &predef = info.Predefs.Items.at(int(configIndex));
    context.option = info.Options.Items.at(context.optionIndex);
    context.locked = TestBit(predef.D, context.optionIndex, 1);
    context.preset = context.locked ? ReadOptionValue(predef.Data, context.option) : QString();
    context.predefName = predef.N;
    context.predefData = predef.Data;
    return true;
}

void OptionTreeEditor::checkToggled(OptionTree::Node node)
{
    if (m_guard.isBusy())
        return;
    m_tree.setSelected(node);
    m_checkPending = true;
}

void OptionTreeEditor::mouseReleased()
{
    if (m_guard.isBusy() || !m_checkPending)
        return;
    m_checkPending = false;
    const OptionTree::Node s = m_tree.selected();
    if (s == OptionTree::NoNode)
        return;
    const QString key = m_tree.key(s);
    if (!IsOptionKey(key)) {
        m_tree.setChecked(s, false);
        m_tree.clearSelection();
        return;
    }

    OptionContext context;
    if (!IsValueNodeKey(key)) {
        // An option node: only a leaf INT option opens an editor.
        m_tree.setChecked(s, false);
        if (!optionContext(m_tree.parent(s), key, context))
            return;
        const QString tag = m_tree.tag(s);
        if (m_tree.childCount(s) == 0 && context.option.T == QLatin1String("INT")) {
            if (context.locked)
                tellLocked(context);
            else
                integerEdit(s, context.option, tag);
        }
        m_tree.clearSelection();
        return;
    }

    const OptionTree::Node optionNode = m_tree.parent(s);
    if (optionNode == OptionTree::NoNode)
        return;
    if (!optionContext(m_tree.parent(optionNode), key, context))
        return;
    const CfgOption &option = context.option;
    const int itemIndex = ItemIndexOfKey(key, option.Items.size());
    if (itemIndex < 0)
        return;

    if (IsListType(option.T)) {
        const QString value = m_tree.tag(s);
        if (!context.preset.isEmpty() && context.preset != value) {
            m_tree.setChecked(s, false);
            m_tree.clearSelection();
            tellLocked(context);
            return;
        }
        OptionTree::Node child = m_tree.firstChild(optionNode);
        const int count = m_tree.childCount(optionNode);
        for (int i = 0; i < count && child != OptionTree::NoNode; ++i) {
            if (m_tree.key(child) != key) {
                m_tree.setChecked(child, false);
                m_tree.setBold(child, false);
            }
            child = m_tree.nextSibling(child);
        }
        m_tree.setChecked(s, true);
        m_tree.setBold(s, true);
        applyValue(value, optionNode, option);
        return;
    }

    if (option.T == QLatin1String("BITFIELD")) {
        const CfgOptionItem &item = option.Items.at(itemIndex);
        QString value = m_tree.tag(optionNode);
        if (m_tree.isChecked(s))
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.SM)), item.SV);
        else
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.RM)), item.RV);
        if (!context.preset.isEmpty() && context.preset != value) {
            value = context.preset;
            tellLocked(context);
        }

        const QString display = WriteOptionValue(m_configuration.editedCfg(), option, value);
        m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
        m_tree.setTag(optionNode, value);

        OptionTree::Node child = m_tree.firstChild(optionNode);
        const int count = m_tree.childCount(optionNode);
        for (int i = 0; i < count && child != OptionTree::NoNode; ++i) {
            // A child whose key names no item is left alone, so that the
            // write box below still follows the configuration just changed.
            const int childItem = ItemIndexOfKey(m_tree.key(child), option.Items.size());
            if (childItem >= 0) {
                const bool active =
                    m_tree.tag(child) == HexAnd(std::as_const(value), option.Items.at(childItem).M);
                m_tree.setChecked(child, active);
                m_tree.setBold(child, active);
            }
            child = m_tree.nextSibling(child);
        }
        m_configuration.showEdited();
        return;
    }

    m_configuration.showEdited();
}

void OptionTreeEditor::doubleClicked()
{
    if (m_guard.isBusy())
        return;
    m_checkPending = false;
    const OptionTree::Node s = m_tree.selected();
    if (s == OptionTree::NoNode)
        return;
    const QString key = m_tree.key(s);
    if (!IsOptionKey(key)) {
        m_tree.setChecked(s, false);
        m_tree.clearSelection();
        return;
    }
    if (IsValueNodeKey(key))
        return;

    m_tree.setChecked(s, false);
    OptionContext context;
    if (!optionContext(m_tree.parent(s), key, context))
        return;
    const QString tag = m_tree.tag(s);
    if (m_tree.childCount(s) == 0 && context.locked) {
        tellLocked(context);
    } else if (m_tree.childCount(s) == 0) {
        const QString &type = context.option.T;
        if (type == QLatin1String("INT")) {
            integerEdit(s, context.option, tag);
        } else if (type == QLatin1String("BIN")) {
            binaryEdit(s, context.option, tag);
        } else if (type == QLatin1String("STR")) {
            stringEdit(s, context.option, tag);
        }
    }
    m_tree.clearSelection();
}

void OptionTreeEditor::integerEdit(OptionTree::Node node, const CfgOption &option,
                                   const QString &tag)
{
    FlowGuard::Scope flow(m_guard);
    // The editor shows the option it edits, whichever way it was opened.
    m_intEditor.setTitle(option.N);
    m_intEditor.setOptionName(option.N);
    m_intEditor.setUnit(option.U);
    m_intEditor.selectMode(int(IntValueEditor::Mode::Hex));
    m_intEditor.setTxtMax(option.M);
    m_intEditor.setTxtMin(option.m);
    const QString start = IsHexString(tag) ? tag : option.m;
    m_intEditor.setTxtOptValue(start);
    m_tree.setTag(node, start);
    m_intEditor.setResultText(m_intEditor.txtOptValue());
    m_editors.runInt(m_intEditor);
    if (stopping())
        return;
    applyValue(m_intEditor.resultText(), node, option);
}

qsizetype OptionTreeEditor::fillLength(qsizetype length) const
{
    // L comes from the module: an option far longer than the configuration
    // cannot be written anyway (the codec refuses it), so its editor starts
    // with no more zeros than the configuration has bytes.
    return qBound<qsizetype>(0, length, m_configuration.deviceInfo().EditedCfg.size());
}

void OptionTreeEditor::binaryEdit(OptionTree::Node node, const CfgOption &option,
                                  const QString &tag)
{
    FlowGuard::Scope flow(m_guard);
    m_binEditor.setTitle(option.N);
    const int length = option.L / 8;
    m_binEditor.setTxtLen(QString::number(length));
    const QString start =
        IsHexString(CleanHex(tag)) ? tag : QString(2 * fillLength(length), QLatin1Char('0'));
    m_binEditor.setTxtValue(start);
    m_tree.setTag(node, start);
    m_binEditor.setResultText(m_binEditor.txtValue());
    m_editors.runBin(m_binEditor);
    if (stopping())
        return;
    applyValue(m_binEditor.resultText(), node, option);
}

void OptionTreeEditor::stringEdit(OptionTree::Node node, const CfgOption &option,
                                  const QString &tag)
{
    FlowGuard::Scope flow(m_guard);
    m_strEditor.setTitle(option.N);
    const int length = option.L / 8;
    m_strEditor.setTxtLen(QString::number(length));
    m_strEditor.selectMode(int(StrValueEditor::Mode::Ascii));
    const QString start =
        tag.size() == length ? tag : QString(fillLength(length), QLatin1Char('0'));
    m_strEditor.setTxtValue(start);
    m_tree.setTag(node, start);
    m_strEditor.setResultText(m_strEditor.txtValue());
    m_editors.runStr(m_strEditor);
    if (stopping())
        return;
    applyValue(m_strEditor.resultText(), node, option);
}

void OptionTreeEditor::applyValue(const QString &value, OptionTree::Node optionNode,
                                  const CfgOption &option)
{
    QString written = value;
    const QString display = WriteOptionValue(m_configuration.editedCfg(), option, written);
    m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
    m_tree.setTag(optionNode, written);
    m_configuration.showEdited();
}

bool OptionTreeEditor::revertTarget(OptionTree::Node node, Source source,
                                    OptionTree::Node &optionNode, OptionContext &context,
                                    QString &value) const
{
    if (m_guard.isBusy())
        return false;
    const QString key = m_tree.key(node);
    if (!IsOptionKey(key))
        return false;
    optionNode = IsValueNodeKey(key) ? m_tree.parent(node) : node;
    if (!optionContext(m_tree.parent(optionNode), m_tree.key(optionNode), context))
        return false;
    const QByteArray &edited = m_configuration.deviceInfo().EditedCfg;
    const QByteArray &module = m_configuration.moduleCfg();
    if (source == Source::Module && (module.isEmpty() || module.size() != edited.size()))
        return false;
    value = ReadOptionValue(source == Source::Module ? module : context.predefData, context.option);
    return !value.isEmpty() && value != ReadOptionValue(edited, context.option);
}

bool OptionTreeEditor::canRevertToModule(OptionTree::Node node) const
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    return revertTarget(node, Source::Module, optionNode, context, value);
}

bool OptionTreeEditor::canRevertToPreset(OptionTree::Node node) const
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    return revertTarget(node, Source::Preset, optionNode, context, value);
}

bool OptionTreeEditor::revertToModule(OptionTree::Node node)
{
    return revert(node, Source::Module);
}

bool OptionTreeEditor::revertToPreset(OptionTree::Node node)
{
    return revert(node, Source::Preset);
}

bool OptionTreeEditor::revert(OptionTree::Node node, Source source)
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    if (!revertTarget(node, source, optionNode, context, value))
        return false;
    if (!context.preset.isEmpty() && context.preset != value) {
        tellLocked(context);
        return false;
    }
    applyValue(value, optionNode, context.option);
    return true;
}

} // namespace modcfg
