#pragma once

// The main window's right column: the filter box and expand all / collapse
// all above the option tree tvOptions, the legend of its colours and marks
// and, below them, the write box txtCfgEdited with the configuration a write
// would send.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace modcfg {

class ModuleConfiguration;
class OptionTreeView;

class OptionsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget *parent = nullptr);

    void refresh(const ModuleConfiguration &configuration);

    OptionTreeView *tvOptions() const { return m_tvOptions; }
    QPlainTextEdit *txtCfgEdited() const { return m_txtCfgEdited; }
    QLabel *lblColourLegend() const { return m_lblColourLegend; }
    // The filter text: options and items whose name contains it.
    QLineEdit *txtFilter() const { return m_txtFilter; }
    QToolButton *cmdExpandAll() const { return m_cmdExpandAll; }
    QToolButton *cmdCollapseAll() const { return m_cmdCollapseAll; }

private:
    QLineEdit *m_txtFilter;
    QToolButton *m_cmdExpandAll;
    QToolButton *m_cmdCollapseAll;
    OptionTreeView *m_tvOptions;
    QPlainTextEdit *m_txtCfgEdited;
    QLabel *m_lblColourLegend;
};

} // namespace modcfg
