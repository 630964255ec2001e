#pragma once

// The module's configuration as the main window holds it: the one device
// model (identity, option definitions, predefined configurations with
// "READED CONFIG", the edited configuration) and the write box txtCfgEdited,
// whose change handling rebuilds the option tree. The readout loads it, the
// predefined configurations, the tree editor and a configuration file change
// the edited configuration, the write sends it.

#include "deviceinfo.h"
#include "outcome.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace modcfg {

class FlowGuard;
class Messages;
class OptionTree;

class ModuleConfiguration : public QObject
{
    Q_OBJECT
public:
    // The references are borrowed and must outlive the object. tree is
    // tvOptions (the widget adapter or an in-memory tree). Messages are not
    // shown while guard has a stop request.
    ModuleConfiguration(OptionTree &tree, Messages &messages, FlowGuard &guard,
                        QObject *parent = nullptr);

    const DeviceInfo &deviceInfo() const { return m_info; }
    OptionTree &tree() const { return m_tree; }

    // A load filled the predefined configurations: the list, "Select" and
    // "Write" can be used. False at first and from the start of a readout.
    bool isLoaded() const { return m_loaded; }
    // A readout starts: nothing can be written or selected until its load;
    // the tree and the write box are emptied.
    void unload();

    // The configuration loading of a readout's record: parses the option
    // definitions (the parser's reason and "Module do not support info file
    // feature" when that fails: the device model stays as it was), cleans
    // the configuration and checks its length ("Module has wrong
    // configuration"), adds "READED CONFIG" with the attributes of the
    // predefined configuration of the same identifier, makes the last
    // predefined configuration the edited one and shows it, which rebuilds
    // the tree ("Something wrong" when that fails). Returns Done,
    // DefinitionsRefused (detail: the parser's reason), WrongConfiguration or
    // TreeFailed, with the message shown. unreadDefinitions, when given,
    // says why the document was not received whole (an answer too long): it
    // is shown instead of the parser's reason, and the document is refused.
    FlowResult load(DeviceInfo record, const QString &unreadDefinitions = QString());

    // The write box: the edited configuration as upper-case hex text. Giving
    // it a different text runs the change handling (sets the changed flag
    // and rebuilds the tree from deviceInfo().EditedCfg, "Something wrong"
    // when that fails); giving it the text it has does nothing. The handling
    // never reads the text back: whoever changes it has changed EditedCfg
    // first.
    QString txtCfgEdited() const { return m_txtCfgEdited; }
    void setTxtCfgEdited(const QString &text);
    // The box's DataChanged flag.
    bool isCfgEditedDataChanged() const { return m_cfgEditedDataChanged; }
    void setCfgEditedDataChanged(bool changed) { m_cfgEditedDataChanged = changed; }

    // The edited configuration, for the flows that change it in place (the
    // option codec writes into it); they call showEdited() afterwards.
    QByteArray &editedCfg() { return m_info.EditedCfg; }
    // Shows the edited configuration in the write box. False when the tree
    // could not be built for it ("Something wrong" was shown).
    bool showEdited();
    // Makes configuration the edited configuration and shows it. False as
    // showEdited().
    bool setEditedConfiguration(const QByteArray &configuration);

    // Whether id is the identifier of one of the module's predefined
    // configurations. The "READED CONFIG" entry that a load adds does not
    // count: it carries whatever identifier the module held.
    bool isPredefinedIdentifier(const QString &id) const;

    // The configuration the module holds, as far as this program knows it:
    // the one read by the last load, or what a write has since put there (the
    // module's "READED CONFIG" entry keeps what was read). Empty when the
    // module's configuration did not fit its option definitions. Every option
    // of the tree whose edited value differs from it is shown in italics,
    // with the module's value as its tooltip.
    const QByteArray &moduleCfg() const { return m_moduleCfg; }
    // A write has put configuration into the module (or the module was read
    // back holding it): the marks follow.
    void setModuleCfg(const QByteArray &configuration);
    // The edited configuration differs from what the module holds (or, when
    // that is not known, from what the last load made the edited one).
    bool hasUnwrittenChanges() const;
    // Before the edited configuration is thrown away (a readout, another
    // predefined configuration, a configuration file, the window's close):
    // true when there are no unwritten changes or the technician agreed to
    // lose them (OK), false for Cancel.
    bool confirmDiscard();

signals:
    // Any of the properties above changed.
    void changed();
    // unload() ran: the predefined configurations are no longer offered.
    void unloaded();
    // A load has put new predefined configurations in place (delivered
    // inside load(), before the edited configuration is shown).
    void predefinedsReplaced();

private:
    void show(const QString &text);
    void cfgEditedChanged();
    bool build();

    OptionTree &m_tree;
    Messages &m_messages;
    FlowGuard &m_guard;
    DeviceInfo m_info;
    QByteArray m_moduleCfg;
    QByteArray m_loadedCfg; // the edited configuration as the last load made it
    QString m_txtCfgEdited;
    bool m_cfgEditedDataChanged = false;
    bool m_loaded = false;
    bool m_readedAdded = false; // the last predefined configuration is "READED CONFIG"
    // The change handling of the write box built its tree.
    bool m_treeBuilt = true;
};

} // namespace modcfg
