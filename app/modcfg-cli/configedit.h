#pragma once

// Builds the configuration to write by the window's rules: a predefined
// configuration through the list and "Select", an option's list value or
// bit-field item and a leaf option's value through the tree editor's typed
// operations, which refuse what the window refuses (a locked option, a
// value out of limits or too wide for its option). Each refusal comes back
// as a text, and the caller writes nothing then.

#include "editverdict.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace modcfg {

class InMemoryOptionTree;
class ModuleConfiguration;
class OptionTreeEditor;
class PredefinedConfigurations;
struct ReadSession;

class ConfigEdit
{
public:
    // session must outlive this object. force: a whole configuration that
    // breaks the module's rules is taken all the same (notes() says what).
    explicit ConfigEdit(ReadSession &session, bool force = false);

    // A whole configuration as hex text (blanks allowed); it must have the
    // configuration's length, and without force an identifier of a
    // predefined configuration and no lock or limit broken
    // (OptionTreeEditor::breaches(); the error lists every one).
    [[nodiscard]] bool applyHex(const QString &hex, QString &error);
    // That check: true when breaches is empty or force is on.
    [[nodiscard]] bool acceptBreaches(const QString &source, const QList<EditVerdict> &breaches,
                                      QString &error);
    // What force let through, a line each.
    const QStringList &notes() const { return m_notes; }
    // The predefined configuration named name (as listed by "read").
    [[nodiscard]] bool applyPredef(const QString &name, QString &error);
    // NAME=VALUE:
    // - a list option: the item whose name (or value V) is VALUE is checked;
    // - a bit field: NAME=ITEM checks the item, NAME=-ITEM unchecks it;
    // - an INT, BIN or STR option without a list: VALUE is its value (INT as
    //   hex, STR as characters, BIN as hex); "dec:" before an INT value reads
    //   it as a decimal number, "hex:" before a STR value as hex text of the
    //   characters, "ascii:" as the characters.
    [[nodiscard]] bool applySet(const QString &assignment, QString &error);

private:
    bool m_force;
    QStringList m_notes;
    ModuleConfiguration &m_configuration;
    PredefinedConfigurations &m_predefined;
    OptionTreeEditor &m_treeEditor;
    InMemoryOptionTree &m_tree;
};

} // namespace modcfg
