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
// Only "configuration"/"hex" is read back; the rest is for people and diffs.

#include "outcome.h"

#include <QByteArray>
#include <QString>

namespace modcfg {

class FlowGuard;
class Messages;
class ModuleConfiguration;
class StatusLine;
struct DeviceInfo;

inline const QString ConfigurationFileFormat = QStringLiteral("modcfg configuration");
inline constexpr int ConfigurationFileVersion = 1;

class ConfigurationFile
{
public:
    // The references are borrowed and must outlive the object.
    ConfigurationFile(ModuleConfiguration &configuration, Messages &messages, StatusLine &status,
                      FlowGuard &guard);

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
    // unwritten changes). Done (detail: the warning shown when the file was
    // saved with other option definitions), FileRefused (nothing loaded, the
    // file unreadable, not a configuration file of a known version, no hex,
    // another length than the module's configuration, an identifier of no
    // predefined configuration: the message says which; nothing changed),
    // Declined, TreeFailed, Busy.
    FlowResult open(const QString &path);

private:
    FlowResult refuse(Outcome outcome, const QString &text);

    ModuleConfiguration &m_configuration;
    Messages &m_messages;
    StatusLine &m_status;
    FlowGuard &m_guard;
};

} // namespace modcfg
