#pragma once

// The port selection window "USB Device selection": the modules running
// their application and those in boot mode, "Enter Boot" and "Leave Boot",
// "Scan", "Select" and "Cancel". A view over PortListModel; the switching
// sequences run in BootSwitcher on the window's own serial port.
//
// Enter presses "Select" and Escape "Cancel"; no other button is pressed by
// a key without its focus and the space bar.
//
// Created once (its creation runs the first scan) and only hidden
// afterwards. choosePort() rescans, shows it modally and returns txtSelPort:
// the chosen boot-mode port after Select, the empty text after Cancel or a
// close of the frame.
//
// While a switching sequence runs, the buttons are locked; a Cancel or a
// close of the frame in that time is carried out when the sequence has
// ended, so the closing rescan cannot bring a port back that was cancelled.

#include <QDialog>

#include <memory>

#include "outcome.h"
#include "portchooser.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace modcfg {

class BootSwitcher;
class PortEnumerator;
class PortListModel;
class PortTable;
class QtMessages;
class SerialPort;
class StatusBarLine;

class frmPortControl : public QDialog, public PortChooser
{
    Q_OBJECT
public:
    // The machine's and the simulators' ports, entered in table, and a
    // system serial port of the window's own; table must outlive the window.
    explicit frmPortControl(PortTable &table, QWidget *parent = nullptr);
    frmPortControl(std::unique_ptr<PortEnumerator> enumerator, std::unique_ptr<SerialPort> port,
                   QWidget *parent = nullptr);
    ~frmPortControl() override;

    // Rescans, shows the window modally and returns txtSelPort when it is
    // hidden.
    QString choosePort() override;

    PortListModel &model() const { return *m_model; }
    // True while "Enter Boot" or "Leave Boot" runs.
    bool isSwitching() const { return m_switching; }

    QComboBox *cmbUSBDevList() const { return m_cmbUSBDevList; }
    QComboBox *cmbUSBBootList() const { return m_cmbUSBBootList; }
    QPushButton *cmdSwitchToBoot() const { return m_cmdSwitchToBoot; }
    QPushButton *cmdSwitchToDev() const { return m_cmdSwitchToDev; }
    QLineEdit *txtSelPort() const { return m_txtSelPort; }
    QPushButton *cmdSelect() const { return m_cmdSelect; }
    QPushButton *cmdScan() const { return m_cmdScan; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    StatusBarLine *statusBar() const { return m_statusBar; }

public slots:
    // Cancel and the frame's close button.
    void reject() override;

private:
    void buildControls();
    void refresh();
    void runSwitch(FlowResult (BootSwitcher::*sequence)());

    std::unique_ptr<PortEnumerator> m_enumerator;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<QtMessages> m_messages;
    std::unique_ptr<PortListModel> m_model;
    std::unique_ptr<BootSwitcher> m_switcher;
    bool m_switching = false;
    bool m_cancelPending = false;

    QComboBox *m_cmbUSBDevList = nullptr;
    QComboBox *m_cmbUSBBootList = nullptr;
    QPushButton *m_cmdSwitchToBoot = nullptr;
    QPushButton *m_cmdSwitchToDev = nullptr;
    QLineEdit *m_txtSelPort = nullptr;
    QPushButton *m_cmdSelect = nullptr;
    QPushButton *m_cmdScan = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    StatusBarLine *m_statusBar = nullptr;
};

} // namespace modcfg
