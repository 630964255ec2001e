#pragma once

// What a write would change in a module: the edited configuration against
// the one the module holds, option by option in the texts the tree shows,
// hidden options included, plus the identifier and any byte that no option
// covers. The same comparison marks the options of the tree that differ
// from the module.

#include "deviceinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace modcfg {

class OptionTree;

struct ConfigurationChange
{
    enum class Kind {
        Identifier, // the first four bytes: another predefined configuration
        Option,     // one option's value
        Bytes,      // a byte whose changed bits belong to no option
    };
    Kind kind = Kind::Option;
    int optionIndex = -1; // Option: the index in the option definitions
    int byteIndex = -1;   // Bytes: the byte's index in the configuration
    QString name;         // the option's N; "Configuration identifier"; "Byte n"
    bool hidden = false;  // Option: not shown in the tree of the edited configuration
    QString from;         // the module's display text; empty when the module's is unknown
    QString to;           // the new display text

    // "CAN2 bitrate: 250 kbit/s -> 1000 kbit/s", "Diagnostics (hidden): ...",
    // "Byte 3 (no option): 10 -> 11"; an unknown module value reads "?".
    QString text() const;
};

// The changes from module to edited, in option order after the identifier,
// the uncovered bytes last. module empty or of another length than edited
// (the module's configuration is not known): every option is listed, with an
// empty from. Empty when the two are equal.
QList<ConfigurationChange> ConfigurationChanges(const DeviceInfo &info, const QByteArray &module,
                                                const QByteArray &edited);

// The question a write asks before it sends: a heading and one line per
// change.
QString ChangeListText(const QList<ConfigurationChange> &changes);

// Marks, in tree, every option node whose value in edited differs from the
// module's: italic, with the module's display text as its tooltip; the other
// option nodes lose both. module empty or of another length: no marks.
void MarkChangedOptions(OptionTree &tree, const DeviceInfo &info, const QByteArray &module,
                        const QByteArray &edited);

// "The module holds: " and the display text, the tooltip of a marked option.
QString ModuleValueToolTip(const QString &display);

} // namespace modcfg
