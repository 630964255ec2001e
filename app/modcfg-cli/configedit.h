#pragma once

// Builds the configuration to write the way a technician would in the
// window: a predefined configuration through the list and "Select", an
// option's list value or bit-field item through its check box in the tree
// (check toggle, then mouse release), a leaf option's value through its
// value editor (double-click, the value typed, OK). The same refusals apply
// (locked options keep their preset, editors refuse wrong values); each
// refusal comes back as a text, and the caller writes nothing then.

#include <QString>

namespace modcfg {

class InMemoryOptionTree;
class ModuleConfiguration;
class OptionTreeEditor;
class PredefinedConfigurations;
class ScriptedValueEditors;
struct ReadSession;

class ConfigEdit
{
public:
    // session must outlive this object.
    explicit ConfigEdit(ReadSession &session);

    // A whole configuration as hex text (blanks allowed); it must have the
    // configuration's length.
    [[nodiscard]] bool applyHex(const QString &hex, QString &error);
    // The predefined configuration named name (as listed by "read").
    [[nodiscard]] bool applyPredef(const QString &name, QString &error);
    // NAME=VALUE:
    // - a list option: the item whose name (or value V) is VALUE is checked;
    // - a bit field: NAME=ITEM checks the item, NAME=-ITEM unchecks it;
    // - an INT, BIN or STR option without a list: VALUE is typed into its
    //   value editor as it opens (INT in Hex mode, STR as characters, BIN as
    //   hex); "dec:" before an INT value selects Dec first, "hex:" before a
    //   STR value selects Hex, "ascii:" keeps ASCII.
    [[nodiscard]] bool applySet(const QString &assignment, QString &error);

private:
    ModuleConfiguration &m_configuration;
    PredefinedConfigurations &m_predefined;
    OptionTreeEditor &m_treeEditor;
    InMemoryOptionTree &m_tree;
    ScriptedValueEditors &m_editors;
};

} // namespace modcfg
