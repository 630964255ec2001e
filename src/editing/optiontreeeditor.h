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

private:
    struct OptionContext;

    bool optionContext(OptionTree::Node configNode, const QString &key,
                       OptionContext &context) const;
    void integerEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void binaryEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void stringEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    qsizetype fillLength(qsizetype length) const;
    void applyValue(const QString &value, OptionTree::Node optionNode, const CfgOption &option);
    bool stopping() const;
    void tellLocked(const OptionContext &context);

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
