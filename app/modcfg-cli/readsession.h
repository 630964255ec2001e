#pragma once

// What the command line needs to read and change a module as the window
// would: the chosen port, an option tree and value editors without a window,
// and the editing flows over them.

#include "editingflows.h"
#include "fixedportchooser.h"
#include "inmemoryoptiontree.h"
#include "scriptedvalueeditors.h"

namespace modcfg {

// The seams come first: the flows are built on them.
struct ReadSessionSeams
{
    ReadSessionSeams(const QString &portName, Messages &messages)
        : chooser(portName)
        , editors(messages)
    {
    }

    FixedPortChooser chooser;
    InMemoryOptionTree tree;
    ScriptedValueEditors editors;
};

struct ReadSession : ReadSessionSeams, EditingFlows
{
    // The references must outlive the session.
    ReadSession(const QString &portName, SerialPort &port, Messages &messages, StatusLine &status,
                FlowGuard &guard)
        : ReadSessionSeams(portName, messages)
        , EditingFlows(port, chooser, messages, status, tree, editors, guard)
    {
    }
};

} // namespace modcfg
