#pragma once

// The main window's right column: the option tree tvOptions with the legend
// of its colours and, below them, the write box txtCfgEdited with the
// configuration a write would send.

#include <QWidget>

class QLabel;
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
    QLabel *lblColourLegend() const { return m_lblColourLegend; }

private:
    OptionTreeWidget *m_tvOptions;
    QPlainTextEdit *m_txtCfgEdited;
    QLabel *m_lblColourLegend;
};

} // namespace modcfg
