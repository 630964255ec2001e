#pragma once

// What the command line needs to read and change a module as the window
// would: the chosen port, an option tree and value editors without a window,
// and the editing flows over them.

#include "configwrite.h"
#include "fixedportchooser.h"
#include "inmemoryoptiontree.h"
#include "moduleconfiguration.h"
#include "optiontreeeditor.h"
#include "predefinedconfigurations.h"
#include "readout.h"
#include "scriptedvalueeditors.h"

namespace modcfg {

struct ReadSession
{
    // The references must outlive the session.
    ReadSession(const QString &portName, SerialPort &port, Messages &messages, StatusLine &status,
                FlowGuard &guard)
        : chooser(portName)
        , editors(messages)
        , configuration(tree, messages, guard)
        , predefined(configuration, guard)
        , readout(port, chooser, messages, status, configuration, guard)
        , treeEditor(configuration, editors, status, guard)
        , write(port, chooser, messages, status, configuration, guard)
    {
    }

    FixedPortChooser chooser;
    InMemoryOptionTree tree;
    ScriptedValueEditors editors;
    ModuleConfiguration configuration;
    PredefinedConfigurations predefined;
    Readout readout;
    OptionTreeEditor treeEditor;
    ConfigWrite write;
};

} // namespace modcfg
