#pragma once

// The main window's "Module configuration" group: the predefined
// configurations with their Select button and short info, and the
// configuration as read from the module. It forwards the technician's
// choices to the Configurator and shows its state.

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace modcfg {

class Configurator;

class ModuleConfigFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ModuleConfigFrame(QWidget *parent = nullptr);

    // Forwards list choices, typing, focus loss and Select to configurator,
    // which must outlive the frame's use.
    void bind(Configurator &configurator);
    void refresh(const Configurator &configurator);

    QComboBox *cmbConfigList() const { return m_cmbConfigList; }
    QPushButton *cmdSelPredefCfg() const { return m_cmdSelPredefCfg; }
    QLabel *lblShortInfoCfgName() const { return m_lblShortInfoCfgName; }
    QLineEdit *txtConfigInfo() const { return m_txtConfigInfo; }
    QPlainTextEdit *txtAppConfig() const { return m_txtAppConfig; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Configurator *m_configurator = nullptr;
    QComboBox *m_cmbConfigList;
    QPushButton *m_cmdSelPredefCfg;
    QLabel *m_lblShortInfoCfgName;
    QLineEdit *m_txtConfigInfo;
    QPlainTextEdit *m_txtAppConfig;
};

} // namespace modcfg
