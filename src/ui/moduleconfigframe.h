#pragma once

// The main window's "Module configuration" group: the predefined
// configurations with their Select button and short info, and the
// configuration as read from the module. It forwards the technician's
// choices to the PredefinedConfigurations and shows their state.

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace modcfg {

class PredefinedConfigurations;
class StatusLine;
struct DeviceInfo;

class ModuleConfigFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ModuleConfigFrame(QWidget *parent = nullptr);

    // Forwards list choices, typing, focus loss and Select to predefined;
    // status (the main window's status line) is told why "Select" did
    // nothing: no entry of the list is chosen (a name partly typed).
    // Both must outlive the frame.
    void bind(PredefinedConfigurations &predefined, StatusLine &status);
    // Shows the list's state and the configuration the last readout got.
    // enabled: whether the list and Select may take input now (no flow runs).
    void refresh(const PredefinedConfigurations &predefined, const DeviceInfo &answers,
                 bool enabled);

    QComboBox *cmbConfigList() const { return m_cmbConfigList; }
    QPushButton *cmdSelPredefCfg() const { return m_cmdSelPredefCfg; }
    QLabel *lblShortInfoCfgName() const { return m_lblShortInfoCfgName; }
    QLineEdit *txtConfigInfo() const { return m_txtConfigInfo; }
    QPlainTextEdit *txtAppConfig() const { return m_txtAppConfig; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PredefinedConfigurations *m_predefined = nullptr;
    QComboBox *m_cmbConfigList;
    QPushButton *m_cmdSelPredefCfg;
    QLabel *m_lblShortInfoCfgName;
    QLineEdit *m_txtConfigInfo;
    QPlainTextEdit *m_txtAppConfig;
};

} // namespace modcfg
