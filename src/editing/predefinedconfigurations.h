#pragma once

// The predefined configurations of the main window: the list cmbConfigList
// (one entry per predefined configuration of the loaded module, READED
// CONFIG last), the chosen entry, its short info text and "Select", which
// makes the chosen configuration the edited one.

#include "outcome.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace modcfg {

class FlowGuard;
class ModuleConfiguration;

class PredefinedConfigurations : public QObject
{
    Q_OBJECT
public:
    // Both must outlive the object. Each load of configuration refills the
    // list and chooses its last entry; its unload empties the list.
    PredefinedConfigurations(ModuleConfiguration &configuration, FlowGuard &guard,
                             QObject *parent = nullptr);

    // cmbConfigList: the names in order, the chosen index (-1 for none) and
    // whether it takes input.
    QStringList configList() const { return m_configList; }
    int configListIndex() const { return m_configListIndex; }
    bool isConfigListEnabled() const { return m_enabled; }
    // "Select".
    bool isSelPredefCfgEnabled() const { return m_enabled; }
    // "Short configuration info" at start.
    QString lblShortInfoCfgName() const { return m_lblShortInfoCfgName; }
    QString txtConfigInfo() const { return m_txtConfigInfo; }

    // The technician chose entry index (Show choice), or typed into the
    // list's text line (index -1: only the index changes).
    void setConfigListIndex(int index);
    // Chooses entry index by code and shows its name and info text; an index
    // outside the list shows the empty info text and "Short info".
    void showChoice(int index);
    // The list lost the focus: shows the chosen entry's info text again.
    void showInfo();
    // The edited configuration came from elsewhere (a file): chooses the
    // entry that holds exactly it, the last such entry first (READED CONFIG
    // when it is the module's), else the last one carrying its identifier
    // (the one its tree stands for), else none, and shows the choice.
    void chooseMatchingEdited();
    // "Select": the chosen predefined configuration becomes the edited one.
    // NothingChosen (nothing done) while no entry is chosen, Busy (nothing
    // done) while a flow runs; Declined (nothing done) when the technician
    // kept the unwritten changes that the choice would replace; TreeFailed
    // when its tree could not be built ("Something wrong" was shown).
    FlowResult applyChoice();

signals:
    void changed();

private:
    void refill();
    void clear();

    ModuleConfiguration &m_configuration;
    FlowGuard &m_guard;
    QStringList m_configList;
    int m_configListIndex = -1;
    bool m_enabled = false;
    QString m_lblShortInfoCfgName = QStringLiteral("Short configuration info");
    QString m_txtConfigInfo;
};

} // namespace modcfg
