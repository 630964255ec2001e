#pragma once

// The flow objects of one editing session, built in one place for the main
// window, the command line and the tests: the module's configuration, the
// predefined configurations, the readout, the tree editor, the write and
// configuration files, wired to the seams the caller brings.

#include "configurationfile.h"
#include "configwrite.h"
#include "moduleconfiguration.h"
#include "optiontreeeditor.h"
#include "predefinedconfigurations.h"
#include "readout.h"

namespace modcfg {

class FlowGuard;
class Messages;
class OptionTree;
class PortChooser;
class SerialPort;
class StatusLine;
class ValueEditors;

struct EditingFlows
{
    // The seams are borrowed and must outlive the flows. port is the device
    // port of the readout and the write, ports chooses the module for them.
    EditingFlows(SerialPort &port, PortChooser &ports, Messages &messages, StatusLine &status,
                 OptionTree &tree, ValueEditors &editors, FlowGuard &guard)
        : configuration(tree, messages, guard)
        , predefined(configuration, guard)
        , readout(port, ports, messages, status, configuration, guard)
        , treeEditor(configuration, editors, status, guard)
        , write(port, ports, messages, status, configuration, guard)
        , file(configuration, treeEditor, messages, status, guard)
    {
    }
    EditingFlows(const EditingFlows &) = delete;
    EditingFlows &operator=(const EditingFlows &) = delete;

    ModuleConfiguration configuration;
    PredefinedConfigurations predefined;
    Readout readout;
    OptionTreeEditor treeEditor;
    ConfigWrite write;
    ConfigurationFile file;
};

} // namespace modcfg
