#pragma once

// Configurations kept as files, for the technician's records and for service
// scripts: "Save configuration..." writes the edited configuration with the
// module's identity, "Open configuration..." makes a saved one the edited
// configuration of the module read, after checking that it fits that
// module's option definitions.
//
// The file is one JSON object:
//   "format": "modcfg configuration", "formatVersion": 1,
//   "module": the identity of the module it was saved from (serialNumber,
//       name, version, productionDate, vin, applicationName,
//       applicationVersion, hardwareVersion),
//   "configuration": identifier (8 hex digits), predefined (the name of the
//       predefined configuration of that identifier), length (bytes), hex,
//   "options": every option the tree shows, in tree order: name, display
//       (the text after "name:"), value (the value text),
//   "definitionsDigest": "sha256:" and the SHA-256 of the option definitions
//       document the configuration was saved with.
// The named values are the truth, the hex is the check: "open" starts from
// the hex, gives every option in "options" its "value" (an option the list
// does not name keeps the hex's) and takes the result; where the values
// differ from the hex, it says so. The result must then pass the tree's
// rules against the edited configuration (locks, items, limits, the
// identifier: OptionTreeEditor::breaches()). A name the module does not
// have, a value its option cannot hold, a "display" changed alone (a stale
// one beside an edited value is fine), or a file saved with other option
// definitions is refused with the list of reasons. "module" and the
// displays are for people and diffs; "options" is written in the order of
// the definitions.

#include "outcome.h"

#include <QByteArray>
#include <QString>

namespace modcfg {

class FlowGuard;
class Messages;
class ModuleConfiguration;
class OptionTreeEditor;
class StatusLine;
struct DeviceInfo;

inline const QString ConfigurationFileFormat = QStringLiteral("modcfg configuration");
inline constexpr int ConfigurationFileVersion = 1;

class ConfigurationFile
{
public:
    // The references are borrowed and must outlive the object.
    ConfigurationFile(ModuleConfiguration &configuration, OptionTreeEditor &treeEditor,
                      Messages &messages, StatusLine &status, FlowGuard &guard);

    // What becomes of a file whose configuration breaks the module's rules
    // against the edited configuration (locks, items, limits:
    // OptionTreeEditor::breaches()): Ask (the window, the default) lists
    // them and takes the file on OK (Cancel is the default button); Refuse
    // lists them and refuses, ending with hint when it is not empty; Take
    // takes it and the warning lists them (the command line's --force).
    enum class RuleBreaches { Ask, Refuse, Take };
    void setRuleBreaches(RuleBreaches policy, const QString &hint = QString())
    {
        m_breaches = policy;
        m_breachesHint = hint;
    }

    // The file's text for the edited configuration of info.
    static QByteArray toJson(const DeviceInfo &info);
    // "sha256:" and the digest of an option definitions document.
    static QString definitionsDigest(const QString &infoFile);

    // Why save could not write to path at all, found before a module is
    // read: a symbolic link on the way that is not followed (another user's,
    // in a shared folder). Empty when there is none.
    static QString unusableTarget(const QString &path);

    // Writes the edited configuration to path in one replacement. Done (the
    // status line says where), FileNotSaved (nothing loaded, or the file
    // could not be written; the message says why), Busy.
    FlowResult save(const QString &path);
    // Reads path, checks it against the loaded option definitions and makes
    // its configuration the edited one (after asking to throw away
    // unwritten changes). Done (detail: the warning shown: values that
    // differ from the hex, rules broken under Take), FileRefused (nothing
    // loaded, the file unreadable, not a configuration file of a known
    // version, no hex, another length than the module's configuration, an
    // identifier of no predefined configuration, or the reasons above: the
    // message says which; nothing changed), Declined (a question answered
    // Cancel; nothing changed), TreeFailed, Busy.
    FlowResult open(const QString &path);

private:
    FlowResult refuse(Outcome outcome, const QString &text);

    ModuleConfiguration &m_configuration;
    OptionTreeEditor &m_treeEditor;
    Messages &m_messages;
    StatusLine &m_status;
    FlowGuard &m_guard;
    RuleBreaches m_breaches = RuleBreaches::Ask;
    QString m_breachesHint;
};

} // namespace modcfg
