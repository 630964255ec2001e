#pragma once

// The option tree's behaviour: a check box toggled on a list value or a
// bit-field item changes the option; a leaf option opens its value editor on
// a double-click (and an INT leaf on a check toggle as well); locked options
// keep their preset. Every change goes into the edited configuration and
// from there into the write box, which rebuilds the tree.

#include "binvalueeditor.h"
#include "intvalueeditor.h"
#include "optiontree.h"
#include "strvalueeditor.h"

#include <QObject>

namespace modcfg {

class FlowGuard;
class ModuleConfiguration;
class StatusLine;
class ValueEditors;
struct CfgOption;

class OptionTreeEditor : public QObject
{
    Q_OBJECT
public:
    // The references are borrowed and must outlive the object. The tree is
    // configuration's. Tree events are ignored while a flow runs; an open
    // value editor is a flow of its own. A change refused because its option
    // is locked says so on status.
    OptionTreeEditor(ModuleConfiguration &configuration, ValueEditors &editors, StatusLine &status,
                     FlowGuard &guard, QObject *parent = nullptr);

    // The tree's pending-check flag: set by a check toggle, cleared by the
    // next mouse release or double-click.
    bool isCheckPending() const { return m_checkPending; }

    // The three value editors; they live as long as this object and keep
    // their texts between openings.
    IntValueEditor &intEditor() { return m_intEditor; }
    BinValueEditor &binEditor() { return m_binEditor; }
    StrValueEditor &strEditor() { return m_strEditor; }

    // tvOptions events. node is the node whose check box the technician
    // toggled (the view has already changed its checked state).
    void checkToggled(OptionTree::Node node);
    void mouseReleased();
    void doubleClicked();

    // The option context menu of node (an option node, or a value node for
    // its option). "Revert to module value": the option gets the value the
    // module holds (ModuleConfiguration::moduleCfg()); "Revert to preset":
    // the value of the predefined configuration the tree is shown under.
    // can...: the option is there, no flow runs, the value is known and
    // differs from the edited one. A locked option keeps its preset (said on
    // the status line). True when the option was changed.
    bool canRevertToModule(OptionTree::Node node) const;
    bool canRevertToPreset(OptionTree::Node node) const;
    bool revertToModule(OptionTree::Node node);
    bool revertToPreset(OptionTree::Node node);

private:
    struct OptionContext;
    enum class Source { Module, Preset };

    bool optionContext(OptionTree::Node configNode, const QString &key,
                       OptionContext &context) const;
    void integerEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void binaryEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void stringEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    qsizetype fillLength(qsizetype length) const;
    void applyValue(const QString &value, OptionTree::Node optionNode, const CfgOption &option);
    bool stopping() const;
    void tellLocked(const OptionContext &context);
    // The option node of node and its context, and the value of source for
    // it; false when there is none.
    bool revertTarget(OptionTree::Node node, Source source, OptionTree::Node &optionNode,
                      OptionContext &context, QString &value) const;
    bool revert(OptionTree::Node node, Source source);

    ModuleConfiguration &m_configuration;
    OptionTree &m_tree;
    ValueEditors &m_editors;
    StatusLine &m_status;
    FlowGuard &m_guard;
    IntValueEditor m_intEditor;
    BinValueEditor m_binEditor;
    StrValueEditor m_strEditor;
    bool m_checkPending = false;
};

} // namespace modcfg
