#pragma once

// What a write would change in a module: the edited configuration against
// the one the module holds, option by option in the texts the tree shows,
// hidden options included, plus the identifier and, as bytes, every change
// that no option's value text shows (bits of no option, of an option of a
// type the codec does not know, beyond the 32 bits of an INT). Two
// configurations that differ in any byte never give an empty list. The same
// comparison marks the options of the tree that differ from the module.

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
        Bytes,      // a run of bytes whose changed bits no option's value shows
    };
    Kind kind = Kind::Option;
    int optionIndex = -1; // Option: the index in the option definitions
    int byteIndex = -1;   // Bytes: the index of the run's first byte in the configuration
    int byteCount = 0;    // Bytes: how many bytes the run has
    // The option's N; "Configuration identifier"; "bytes n-m" ("byte n" for
    // one), followed by the options whose bits there no value text shows
    // ("(Ratio)") or "(no option)".
    QString name;
    bool hidden = false; // Option: not shown in the tree of the edited configuration
    QString from;        // the module's display text; empty when the module's is unknown
    QString to;          // the new display text
    // An INT that shows its number (no item's name): the numbers in decimal,
    // else empty.
    QString fromDecimal;
    QString toDecimal;

    // "CAN2 bitrate: 250 kbit/s -> 1000 kbit/s", "Sleep delay: 00000384 s
    // (900) -> 00000600 s (1536)", "Diagnostics (hidden): ...", "bytes 5-6
    // (no option): 1000 -> 1101"; an unknown module value reads "?". Control
    // characters are written out ("\r", "\x00"), so that one change is one
    // line.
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
// option nodes lose both. module empty or of another length: no marks. An INT
// option that shows its number has it in decimal as the first line of its
// tooltip ("00000600 s (1536)"), marked or not.
void MarkChangedOptions(OptionTree &tree, const DeviceInfo &info, const QByteArray &module,
                        const QByteArray &edited);

// The number of an INT option in decimal ("900") when display is its value
// text (value, "00000384") and unit, no item's name; else empty.
QString DecimalOf(const CfgOption &option, const QString &value, const QString &display);
// display with that number beside it: "00000384 s (900)".
QString WithDecimal(const CfgOption &option, const QString &value, const QString &display);

// "The module holds: " and the display text, the tooltip of a marked option.
QString ModuleValueToolTip(const QString &display);

} // namespace modcfg
