#pragma once

// The main window's right column: the option tree tvOptions and, below it,
// the write box txtCfgEdited with the configuration a write would send.

#include <QWidget>

class QPlainTextEdit;

namespace modcfg {

class ModuleConfiguration;
class OptionTreeWidget;

class OptionsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget *parent = nullptr);

    void refresh(const ModuleConfiguration &configuration);

    OptionTreeWidget *tvOptions() const { return m_tvOptions; }
    QPlainTextEdit *txtCfgEdited() const { return m_txtCfgEdited; }

private:
    OptionTreeWidget *m_tvOptions;
    QPlainTextEdit *m_txtCfgEdited;
};

} // namespace modcfg
