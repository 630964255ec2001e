#pragma once

// The main window "Device Info": the module's identity, its configuration as
// a tree and the predefined configurations, with "Read info", "Update" and
// "Write". It shows the flows (readout, predefined configurations, tree
// editing, write, firmware update) and forwards the technician's actions to
// them; the flows themselves live outside the window. One guard covers them
// all: while one runs, every control that could start another flow or
// change what the running one works on is disabled.
//
// Loading the window creates the port selection window hidden (its creation
// scans the ports). The value editors are created on their first opening.
// Closing the window closes the others in the order frmFileCtrl,
// frmFirmwareFlasher, frmIntValEdit, frmBinValEdit, frmStrValEdit,
// frmPortControl; one never opened is not opened for that.
//
// The tree marks the options not yet written (italic, the module's value as
// tooltip) and offers their reverts in a context menu; the box above it
// filters the options. The File menu saves the edited configuration to a
// file and opens one. A close with unwritten changes asks first.
//
// A close while a readout, a write or a tree edit waits for the module is
// put off: the flow is asked to stop at its next step (an open port window or
// value editor is cancelled), it closes the port, and the window closes as
// soon as the flow reports that it is idle.
//
// Menus have mnemonics; Ctrl+O opens a configuration, Ctrl+S saves it,
// Ctrl+Q quits (closing the window) and F5 is "Read info".
//
// The window keeps the platform's own frame: the caption drags it, the
// frame's buttons minimise, maximise and close it.

#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <memory>

#include "optiontree.h"
#include "outcome.h"
#include "portchooser.h"

class QAction;
class QMenu;
class QPushButton;

namespace modcfg {

class ConfigWrite;
class ConfigurationFile;
struct EditingFlows;
class DialogValueEditors;
class FlowGuard;
class ModuleConfiguration;
class OptionTreeEditor;
class PortTable;
class PredefinedConfigurations;
class Readout;
class TraceLog;
class FirmwareInfoFrame;
class ModuleConfigFrame;
class ModuleInfoFrame;
class OptionsPanel;
class QtMessages;
class SerialPort;
class StatusBarLine;
class InMemoryOptionTree;
class OptionTreeModel;
class frmPortControl;

class frmDeviceCofigurator : public QMainWindow, private PortChooser
{
    Q_OBJECT
public:
    // The device port is a system serial port and the port window uses the
    // machine's and the simulators' ports, all entered in table, which must
    // outlive the window.
    explicit frmDeviceCofigurator(PortTable &table, QWidget *parent = nullptr);
    // devicePort (may be nullptr for a system serial port on table): the
    // port of the readout and the write. portControl (may be nullptr for
    // the default one) is taken over as the port window.
    frmDeviceCofigurator(PortTable &table, std::unique_ptr<SerialPort> devicePort,
                         frmPortControl *portControl, QWidget *parent = nullptr);
    ~frmDeviceCofigurator() override;

    // The trace that "Save trace..." writes; the entry is disabled without
    // one. trace must outlive the window.
    void setTraceLog(TraceLog *trace);
    // Writes the trace to path; a failure is shown in a message box. What
    // "Save trace..." does once the technician has chosen the file.
    bool saveTraceTo(const QString &path);
    // What "Save configuration..." and "Open configuration..." do once the
    // technician has chosen the file; refusals are shown in message boxes.
    FlowResult saveConfigurationTo(const QString &path);
    FlowResult openConfigurationFrom(const QString &path);
    // The context menu of an option (or value) node of the tree: "Revert to
    // module value" and "Revert to preset", each enabled when it would change
    // the option. The caller shows it and owns it.
    std::unique_ptr<QMenu> optionMenu(OptionTree::Node node);

    // The window's flows and the state they share.
    FlowGuard &guard() const { return *m_guard; }
    ModuleConfiguration &configuration() const { return *m_configuration; }
    OptionTreeEditor &treeEditor() const { return *m_treeEditor; }
    // What the firmware flasher shares with the readout and the write: the
    // device port, the port selection (rescan, modal port window, txtSelPort)
    // and the message boxes.
    SerialPort &devicePort() const { return *m_devicePort; }
    PortChooser &portChooser() { return *this; }
    QtMessages &messages() const { return *m_messageBoxes; }
    // The option tree the flows work on; the view shows it through its model.
    InMemoryOptionTree &optionTree() const { return *m_tree; }
    StatusBarLine *statusLine() const { return m_statusBar; }
    // nullptr once discarded by the window's close.
    frmPortControl *portControl() const;
    DialogValueEditors &valueEditors() const { return *m_editors; }

    ModuleInfoFrame *moduleInfo() const { return m_moduleInfo; }
    FirmwareInfoFrame *firmwareInfo() const { return m_firmwareInfo; }
    ModuleConfigFrame *moduleConfig() const { return m_moduleConfig; }
    OptionsPanel *options() const { return m_options; }
    QPushButton *cmdRdDevInfo() const { return m_cmdRdDevInfo; }
    QPushButton *cmdFWUpdate() const { return m_cmdFWUpdate; }
    QPushButton *cmdWriteConfig() const { return m_cmdWriteConfig; }
    QMenu *mnuFile() const { return m_mnuFile; }
    QAction *mnuOpenConfig() const { return m_mnuOpenConfig; }
    QAction *mnuSaveConfig() const { return m_mnuSaveConfig; }
    QAction *mnuQuit() const { return m_mnuQuit; }
    QMenu *mnuTools() const { return m_mnuTools; }
    QAction *mnuEditor() const { return m_mnuEditor; }
    QAction *mnuSaveTrace() const { return m_mnuSaveTrace; }

signals:
    // The window has closed and discarded the other windows.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString choosePort() override;
    void buildWindow();
    void refresh();
    void openFirmwareFlasher();
    void saveTrace();
    void flowBusyChanged(bool busy);
    void saveConfiguration();
    void openConfiguration();
    void showOptionMenu(const QPoint &position);
    void applyFilter(bool expand);
    void flowIdle();
    void unload();

    StatusBarLine *m_statusBar = nullptr;
    ModuleInfoFrame *m_moduleInfo = nullptr;
    FirmwareInfoFrame *m_firmwareInfo = nullptr;
    ModuleConfigFrame *m_moduleConfig = nullptr;
    OptionsPanel *m_options = nullptr;
    QPushButton *m_cmdRdDevInfo = nullptr;
    QPushButton *m_cmdFWUpdate = nullptr;
    QPushButton *m_cmdWriteConfig = nullptr;
    QMenu *m_mnuFile = nullptr;
    QAction *m_mnuOpenConfig = nullptr;
    QAction *m_mnuSaveConfig = nullptr;
    QAction *m_mnuQuit = nullptr;
    QAction *m_readInfoKey = nullptr; // F5
    QMenu *m_mnuTools = nullptr;
    QAction *m_mnuEditor = nullptr;
    QAction *m_mnuSaveTrace = nullptr;
    TraceLog *m_trace = nullptr;

    PortTable &m_portTable;
    std::unique_ptr<QtMessages> m_messageBoxes;
    std::unique_ptr<SerialPort> m_devicePort;
    std::unique_ptr<InMemoryOptionTree> m_tree;
    std::unique_ptr<OptionTreeModel> m_treeModel; // goes before the tree
    std::unique_ptr<DialogValueEditors> m_editors;
    QPointer<frmPortControl> m_portControl;
    QPointer<QWidget> m_focusBeforeFlow;
    std::unique_ptr<FlowGuard> m_guard;
    // The session's flows, and each of them by name (owned by m_flows).
    std::unique_ptr<EditingFlows> m_flows;
    ModuleConfiguration *m_configuration = nullptr;
    PredefinedConfigurations *m_predefined = nullptr;
    Readout *m_readout = nullptr;
    OptionTreeEditor *m_treeEditor = nullptr;
    ConfigWrite *m_write = nullptr;
    ConfigurationFile *m_file = nullptr;
    // The configuration node the filter was last applied to: a new one (a
    // tree built afresh) gets its matching options expanded again.
    OptionTree::Node m_filteredRoot = OptionTree::NoNode;
    // The nodes whose rows the filter hides, as the view was told: a
    // keystroke changes only the rows that are to change.
    QSet<OptionTree::Node> m_hiddenRows;
    // A module was read: its tree is shown from the top once it is built.
    bool m_scrollToTop = false;
    bool m_closePending = false;
    bool m_unloaded = false;
};

} // namespace modcfg
