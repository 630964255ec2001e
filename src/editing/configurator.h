#pragma once

// The main window's working state and its flows, without a widget: reading a
// module (identity, option definitions, configuration), the predefined
// configurations, the option tree's behaviour and the configuration write.
// The window frmDeviceCofigurator and modcfg-cli only show this object and
// forward the technician's actions to it.

#include <QObject>
#include <QString>
#include <QStringList>

#include "binvalueeditor.h"
#include "deviceinfo.h"
#include "intvalueeditor.h"
#include "optiontree.h"
#include "strvalueeditor.h"

namespace modcfg {

class Messages;
class PortChooser;
class SerialPort;
class StatusLine;
class ValueEditors;

class Configurator : public QObject
{
    Q_OBJECT
public:
    // The seams are borrowed and must outlive the object. devicePort is the
    // device port: closed except while readInfo() or writeConfig() runs.
    // tree is tvOptions (the widget adapter or an in-memory tree). The object
    // must not be destroyed while isBusy(): stop the flow and wait for idle().
    // Tree events and setEditedConfiguration() are ignored while a flow runs.
    Configurator(SerialPort &devicePort, PortChooser &ports, Messages &messages, StatusLine &status,
                 OptionTree &tree, ValueEditors &editors, QObject *parent = nullptr);
    ~Configurator() override;

    // The one device model of the window.
    const DeviceInfo &deviceInfo() const { return m_info; }

    // Identity boxes (display only), as the last readout set them.
    QString txtSN() const { return m_txtSN; }
    QString txtPDate() const { return m_txtPDate; }
    QString txtPVer() const { return m_txtPVer; }
    QString txtPName() const { return m_txtPName; }
    QString txtVIN() const { return m_txtVIN; }
    QString txtFWName() const { return m_txtFWName; }
    QString txtFWVer() const { return m_txtFWVer; }
    QString txtHWVer() const { return m_txtHWVer; }
    QString txtAppInfo() const { return m_txtAppInfo; }
    QString txtAppConfig() const { return m_txtAppConfig; }

    // cmbConfigList: one entry per predefined configuration (names, in order),
    // the chosen index (-1 for none) and whether it takes input.
    QStringList configList() const { return m_configList; }
    int configListIndex() const { return m_configListIndex; }
    bool isConfigListEnabled() const { return m_configListEnabled; }

    // Buttons and the whole window.
    bool isSelPredefCfgEnabled() const { return m_selPredefCfgEnabled; } // "Select"
    bool isWriteConfigEnabled() const { return m_writeConfigEnabled; }   // "Write"
    bool isRdDevInfoEnabled() const { return m_rdDevInfoEnabled; }       // "Read info"
    bool isFWUpdateEnabled() const { return m_fwUpdateEnabled; }         // "Update"
    // False while a write runs: no control of the window may react.
    bool isWindowEnabled() const { return m_windowEnabled; }

    // "Short configuration info" at start.
    QString lblShortInfoCfgName() const { return m_lblShortInfoCfgName; }
    QString txtConfigInfo() const { return m_txtConfigInfo; }

    // The write box: the edited configuration as upper-case hex text. Giving
    // it a different text runs the change handling (sets the changed flag and
    // rebuilds the tree from deviceInfo().EditedCfg, "Something wrong" when
    // that fails); giving it the text it has does nothing. The handling never
    // reads the text back: whoever changes it has changed EditedCfg first.
    QString txtCfgEdited() const { return m_txtCfgEdited; }
    void setTxtCfgEdited(const QString &text);
    // The box's DataChanged flag.
    bool isCfgEditedDataChanged() const { return m_cfgEditedDataChanged; }
    void setCfgEditedDataChanged(bool changed);

    // Makes configuration the edited configuration and shows it in the write
    // box (for the command line; the window edits through the tree and the
    // predefined configurations). Does nothing while a flow runs.
    void setEditedConfiguration(const QByteArray &configuration);

    // The tree's pending-check flag: set by a check toggle, cleared by the
    // next mouse release or double-click.
    bool isCheckPending() const { return m_checkPending; }

    // The three value editors; they live as long as this object.
    IntValueEditor &intEditor() { return m_intEditor; }
    BinValueEditor &binEditor() { return m_binEditor; }
    StrValueEditor &strEditor() { return m_strEditor; }

    // "Read info": choose the port, open it at "300, N, 8, 1", send the eleven
    // identity and configuration commands, then load the option definitions,
    // the predefined configurations and the tree. Messages: "CommPort Error",
    // the parser's reason, "Module do not support info file feature",
    // "Module has wrong configuration", "Something wrong". Ignored while a
    // flow runs.
    void readInfo();
    // "Write": choose the port, send "SETAPPCFG " and the write box's hex.
    // Messages: "Cant find device in boot mode", "COMPort Error",
    // "Error! Config was not set" CR LF "Wrong data context!",
    // "Error! Config was not set !", "Config written successfully!".
    // Ignored while a flow runs.
    void writeConfig();

    // cmbConfigList: the technician chose entry index (Show choice), or typed
    // into the list's text line (index -1: only the index changes).
    void setConfigListIndex(int index);
    // Chooses entry index by code and shows its name and info text; an index
    // outside the list shows the empty info text and "Short info".
    void showChoice(int index);
    // The list lost the focus: shows the chosen entry's info text again.
    void showInfo();
    // "Select": the chosen predefined configuration becomes the edited one.
    void applyChoice();

    // tvOptions events. node is the node whose check box the technician
    // toggled (the view has already changed its checked state).
    void checkToggled(OptionTree::Node node);
    void mouseReleased();
    void doubleClicked();

    // True while a readout, a write or a tree edit (an editor is open) runs.
    bool isBusy() const { return m_busy; }
    // Ends the running flow at its next step boundary (after the current
    // command exchange, wait, port selection or editor returns): remaining
    // commands and messages are skipped, the port is closed and the buttons
    // restored; idle() follows. Does nothing when no flow runs.
    void requestStop();

signals:
    // Any of the properties above changed.
    void changed();
    // A flow (readout, write, tree edit) has ended. Delivered through the
    // event loop once the flow's call has returned, so a receiver may close
    // the window and destroy this object.
    void idle();

private:
    class FlowScope;
    struct OptionContext;

    void loadConfiguration(DeviceInfo record);
    void cfgEditedChanged();
    void runReadInfo();
    void runWrite();
    bool optionContext(OptionTree::Node configNode, const QString &key,
                       OptionContext &context) const;
    void integerEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void binaryEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    qsizetype fillLength(qsizetype length) const;
    void stringEdit(OptionTree::Node node, const CfgOption &option, const QString &tag);
    void applyValue(const QString &value, OptionTree::Node optionNode, const CfgOption &option);
    bool openDevicePort(const QString &portText);
    bool stopping() const { return m_stopRequested; }
    void show(const QString &text);
    void reportOpenFailure(const QString &text);
    void notify();

    SerialPort &m_port;
    PortChooser &m_ports;
    Messages &m_messages;
    StatusLine &m_status;
    OptionTree &m_tree;
    ValueEditors &m_editors;

    DeviceInfo m_info;
    IntValueEditor m_intEditor;
    BinValueEditor m_binEditor;
    StrValueEditor m_strEditor;

    QString m_txtSN;
    QString m_txtPDate;
    QString m_txtPVer;
    QString m_txtPName;
    QString m_txtVIN;
    QString m_txtFWName;
    QString m_txtFWVer;
    QString m_txtHWVer;
    QString m_txtAppInfo;
    QString m_txtAppConfig;

    QStringList m_configList;
    int m_configListIndex = -1;
    bool m_configListEnabled = false;
    bool m_selPredefCfgEnabled = false;
    bool m_writeConfigEnabled = false;
    bool m_rdDevInfoEnabled = true;
    bool m_fwUpdateEnabled = false;
    bool m_windowEnabled = true;
    QString m_lblShortInfoCfgName;
    QString m_txtConfigInfo;
    QString m_txtCfgEdited;
    bool m_cfgEditedDataChanged = false;
    bool m_checkPending = false;

    bool m_busy = false;
    bool m_stopRequested = false;
};

} // namespace modcfg
