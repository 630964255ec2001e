#pragma once

// What became of one edit of an option: done, or why not. The tree editor's
// typed operations return it; the window shows its text on the status line,
// the command line prints it and refuses the command, and the tests switch
// on its kind. Nobody reads a verdict from the tree's colours or texts.

#include <QString>

namespace modcfg {

struct EditVerdict
{
    enum class Kind {
        Done,       // the option holds the value now (or held it already)
        Locked,     // the predefined configuration lockedBy keeps the option at preset
        DoesNotFit, // the option cannot hold any value: bits beyond the configuration,
                    // a type the codec does not know, an INT of more than 32 bits
        WrongValue, // the option cannot hold this value; rule says why
        NotShown,   // the option is not part of the tree the edited configuration shows
    };

    Kind kind = Kind::Done;
    QString option;   // the option's N
    QString value;    // the value asked for, as given
    QString lockedBy; // Locked: the name of the predefined configuration
    QString preset;   // Locked: the value text the option is kept at
    QString rule;     // DoesNotFit, WrongValue, NotShown: the reason in words

    bool isDone() const { return kind == Kind::Done; }

    // One line for the technician: "Mode: locked by the predefined
    // configuration Locked", "Delay: \"5\" is a wrong value: it must lie
    // between 0000001E and 00000E10", "Ratio: does not fit: its type
    // \"FLOAT\" is not known". Empty for Done.
    QString text() const;
};

} // namespace modcfg
