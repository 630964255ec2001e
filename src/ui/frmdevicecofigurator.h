#pragma once

// The main window "Device Info": the module's identity, its configuration as
// a tree and the predefined configurations, with "Read info", "Update" and
// "Write". It shows a Configurator and forwards the technician's actions to
// it; the flows themselves live there.
//
// Loading the window creates the port selection window hidden (its creation
// scans the ports). The value editors are created on their first opening.
// Closing the window closes the others in the order frmFileCtrl,
// frmFirmwareFlasher, frmIntValEdit, frmBinValEdit, frmStrValEdit,
// frmPortControl; one never opened is not opened for that.
//
// A close while a readout, a write or a tree edit waits for the module is
// put off: the flow is asked to stop at its next step (an open port window or
// value editor is cancelled), it closes the port, and the window closes as
// soon as the flow reports that it is idle.
//
// The window keeps the platform's own frame: the caption drags it, the
// frame's buttons minimise, maximise and close it.

#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "portchooser.h"

class QAction;
class QMenu;
class QPushButton;

namespace modcfg {

class Configurator;
class DialogValueEditors;
class FirmwareInfoFrame;
class ModuleConfigFrame;
class ModuleInfoFrame;
class OptionsPanel;
class QtMessages;
class SerialPort;
class StatusBarLine;
class WidgetOptionTree;
class frmPortControl;

class frmDeviceCofigurator : public QMainWindow, private PortChooser
{
    Q_OBJECT
public:
    // By default the device port is a system serial port and the port window
    // uses the machine's and the simulators' ports.
    explicit frmDeviceCofigurator(QWidget *parent = nullptr);
    // devicePort: the port of the readout and the write. portControl (may be
    // nullptr for the default one) is taken over as the port window.
    frmDeviceCofigurator(std::unique_ptr<SerialPort> devicePort, frmPortControl *portControl,
                         QWidget *parent = nullptr);
    ~frmDeviceCofigurator() override;

    Configurator &configurator() const { return *m_configurator; }
    // What the firmware flasher shares with the readout and the write: the
    // device port, the port selection (rescan, modal port window, txtSelPort)
    // and the message boxes.
    SerialPort &devicePort() const { return *m_devicePort; }
    PortChooser &portChooser() { return *this; }
    QtMessages &messages() const { return *m_messageBoxes; }
    WidgetOptionTree &optionTree() const { return *m_tree; }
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
    QMenu *mnuTools() const { return m_mnuTools; }
    QAction *mnuEditor() const { return m_mnuEditor; }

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
    QMenu *m_mnuTools = nullptr;
    QAction *m_mnuEditor = nullptr;

    std::unique_ptr<QtMessages> m_messageBoxes;
    std::unique_ptr<SerialPort> m_devicePort;
    std::unique_ptr<WidgetOptionTree> m_tree;
    std::unique_ptr<DialogValueEditors> m_editors;
    QPointer<frmPortControl> m_portControl;
    std::unique_ptr<Configurator> m_configurator;
    bool m_closePending = false;
    bool m_unloaded = false;
};

} // namespace modcfg
