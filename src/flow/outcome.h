#pragma once

// How a flow ended. Every flow (readout, configuration write, predefined
// selection, boot switching, firmware update, recording) returns a
// FlowResult: the code says what happened, the message is the text the
// technician was shown for it (empty when nothing was shown). Callers switch
// on the code, never on the text: a message may be reworded without changing
// what a caller (the command line's exit status, a test) makes of it.

#include <QString>

namespace modcfg {

enum class Outcome {
    Done,               // the flow did what it was asked
    Cancelled,          // the technician cancelled (no port chosen, a question answered Cancel)
    Stopped,            // requestStop() ended the flow at a step boundary
    Busy,               // another flow was running; nothing was done
    NoPort,             // no usable port was chosen ("Cant find device in boot mode")
    PortError,          // the port did not open ("CommPort Error", "COMPort Error")
    DeviceGone,         // the module went away while its port was open
    NoAnswer,           // the module left a command unanswered ("No answer")
    DefinitionsRefused, // "Module do not support info file feature"
    WrongConfiguration, // "Module has wrong configuration"
    TreeFailed,         // "Something wrong": the tree could not be built
    NothingChosen,      // Select without a chosen predefined configuration
    EmptyConfiguration, // "Error! Config was not set" / "Wrong data context!"
    ConfigRefused,      // the module refused the configuration ("Error! Config was not set !")
    NoFile,             // "Binary file does not exist!"
    FileUnreadable,     // "Error when reading binary file!"
    TransferFailed,     // "Download was completed with Errors"
    NotRecorded,        // recording stopped at a check (identifier, "OK", "Error!")
    RecordNotStored,    // "Record could not be stored in ..."
    RecordUnconfirmed,  // the record database did not confirm the record; it may hold it
    SettingsUnusable,   // the settings file cannot be written; nothing was sent
    NoChanges,          // the write had nothing to change in the module; nothing was sent
    Declined,           // the technician answered Cancel to a question of the flow
    WrongModule,        // the module chosen for a write is not the module that was read
    VerifyFailed,       // the module accepted a write but holds something else
    FileRefused,        // a configuration file cannot be read or does not fit the module
    FileNotSaved,       // a configuration file could not be written
    ValueRefused,       // a value given for the configuration was refused; nothing was sent
    Interrupted,        // a signal (Ctrl-C, SIGTERM) ended the command at its next step
    OutputFailed,       // the results could not be written where they were to go
    UsageError,         // the command itself was wrong; nothing was done
};

struct FlowResult
{
    Outcome outcome = Outcome::Done;
    // The text the technician was shown for the outcome (a message box, or
    // the status line where no box is shown), empty when none was.
    QString message;
    // Why, in words a technician can act on, where the message does not say
    // it (the reason a port did not open, the device that went away).
    QString detail;

    bool isDone() const { return outcome == Outcome::Done; }
};

// The code's name as written above ("NoAnswer"), for traces and reports.
QString OutcomeName(Outcome outcome);

} // namespace modcfg
