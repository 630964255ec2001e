#pragma once

// The option tree's behaviour: a check box toggled on a list value or a
// bit-field item changes the option; a leaf option opens its value editor on
// a double-click (and an INT leaf on a check toggle as well); locked options
// keep their preset. Every change goes into the edited configuration and
// from there into the write box, which rebuilds the tree.
//
// The same rules are typed operations for the command line, configuration
// files and tests: choose an item, set a value, each with an EditVerdict.
// The tree's events decide through them too.

#include "binvalueeditor.h"
#include "editverdict.h"
#include "intvalueeditor.h"
#include "optiontree.h"
#include "strvalueeditor.h"

#include <QList>
#include <QObject>

#include <functional>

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

    // Typed operations on option optionIndex (its index in the option
    // definitions) of the edited configuration, under the predefined
    // configuration whose identifier it carries. They change the edited
    // configuration only when the verdict is Done, and then show it (which
    // rebuilds the tree). The rules, the same for the window:
    // - the option must be shown under that predefined configuration
    //   (NotShown) and the codec must be able to write it (DoesNotFit);
    // - a locked option keeps its preset (Locked);
    // - INT values are hex numbers of at most 32 bits, BIN and BITFIELD
    //   values hex text of whole bytes, STR values one-byte characters;
    // - a list option (INT, BIN or STR with items) takes only the value of
    //   one of its items, an INT without items only one within m..M;
    // - the option must hold the value exactly: nothing cut off by its
    //   length, no bits beyond it;
    // - the configuration identifier must stay one of a predefined
    //   configuration.
    // A value the option holds already is Done without a change.
    //
    // chooseItem: a list option takes item itemIndex's V; a bit-field item is
    // checked (checked) or unchecked through its set and reset masks, and
    // must then read as asked.
    EditVerdict chooseItem(int optionIndex, int itemIndex, bool checked = true);
    // The value text as the tree shows it: INT hex digits, BIN and BITFIELD
    // hex text (blanks allowed), STR the characters.
    EditVerdict setValue(int optionIndex, const QString &value);
    // For a whole configuration built from named values (a configuration
    // file): writes value into configuration when option optionIndex can
    // hold it there: shown under configuration's own predefined
    // configuration, of a type the codec knows, the value in the option's
    // form and width. Locks, items, limits and the identifier are left to
    // breaches(), which judges the whole configuration once it is built. A
    // value text the option holds already is Done without a change.
    EditVerdict holdValueIn(QByteArray &configuration, int optionIndex, const QString &value) const;
    // What setValue() would say, without changing anything.
    EditVerdict checkValue(int optionIndex, const QString &value) const;
    // Whether the option is locked in the edited configuration's predefined
    // configuration, and by which (empty when it is not locked).
    bool isLocked(int optionIndex) const;
    QString lockedBy(int optionIndex) const;
    // Whether the tree of the edited configuration shows the option.
    bool isShown(int optionIndex) const;
    // What a whole configuration (a --hex, a configuration file) breaks: an
    // identifier of no predefined configuration (then only that), else every
    // option whose value changes from the edited one, judged by the rules
    // above under configuration's own predefined configuration (visibility
    // aside), and when that is another one than the edited configuration's,
    // every option it locks that is not at its preset; in option order. Empty when it breaks
    // nothing, or when it has another length than the edited configuration (refused as a whole).
    QList<EditVerdict> breaches(const QByteArray &configuration) const;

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
    bool contextOf(int predefIndex, int optionIndex, OptionContext &context) const;
    // Ends a pending tick, and returns the selected node with its key when
    // it is an option node or a value node; any other (a group, a
    // configuration) is unticked and unselected, and NoNode returned.
    OptionTree::Node takeSelectedOption(QString &key);
    // The context of the option in the edited configuration; false with
    // verdict filled in when there is none.
    bool editedContext(int optionIndex, OptionContext &context, EditVerdict &verdict) const;
    // Which of the rules judge() applies: all of them; all but the
    // identifier's; only whether the option can hold the value at all
    // (type, form, width: no lock, item, limit or identifier).
    enum class Rules { All, AnyIdentifier, HoldOnly };
    // The rules above for value (NotShown aside), written into target.
    // taken receives the value in the form the codec writes and reads (INT:
    // 8 hex digits, BIN: cleaned hex).
    EditVerdict judge(const OptionContext &context, const QString &value, const QByteArray &target,
                      Rules rules = Rules::All, QString *taken = nullptr) const;
    // Writes value into the edited configuration and shows it.
    void write(const CfgOption &option, const QString &value);
    void integerEdit(OptionTree::Node node, const OptionContext &context, const QString &tag);
    void binaryEdit(OptionTree::Node node, const OptionContext &context, const QString &tag);
    void stringEdit(OptionTree::Node node, const OptionContext &context, const QString &tag);
    // Opens editor, whose fields are set for the option and show start, by
    // run; start is the option node's tag from then on and the result text
    // until OK gives another. What it gives back is applied.
    void runEditor(ValueEditor &editor, OptionTree::Node node, const OptionContext &context,
                   const QString &start, const std::function<void()> &run);
    // Shows the option's name as editor's title and its length in bytes,
    // which it returns.
    int showLength(BytesValueEditor &editor, const CfgOption &option);
    qsizetype fillLength(qsizetype length) const;
    void applyValue(const QString &value, OptionTree::Node optionNode,
                    const OptionContext &context);
    void tell(const EditVerdict &verdict);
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
