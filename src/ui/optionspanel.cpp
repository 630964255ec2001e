#include "optionspanel.h"

#include "displaybox.h"
#include "moduleconfiguration.h"
#include "optiontreeview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace modcfg {

OptionsPanel::OptionsPanel(QWidget *parent)
    : QWidget(parent)
    , m_txtFilter(new QLineEdit(this))
    , m_cmdExpandAll(new QToolButton(this))
    , m_cmdCollapseAll(new QToolButton(this))
    , m_tvOptions(new OptionTreeView(this))
    , m_txtCfgEdited(makeDisplayText(QStringLiteral("txtCfgEdited"), this))
    , m_lblColourLegend(new QLabel(this))
{
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    m_txtFilter->setPlaceholderText(QStringLiteral("Find option or item"));
    m_txtFilter->setClearButtonEnabled(true);
    m_txtFilter->setToolTip(
        QStringLiteral("Shows only the options and items whose names contain this text"));
    m_cmdExpandAll->setObjectName(QStringLiteral("cmdExpandAll"));
    m_cmdExpandAll->setText(QStringLiteral("Expand all"));
    m_cmdCollapseAll->setObjectName(QStringLiteral("cmdCollapseAll"));
    m_cmdCollapseAll->setText(QStringLiteral("Collapse all"));
    m_tvOptions->setObjectName(QStringLiteral("tvOptions"));
    // What the node colours of the tree mean (each coloured node tells it in
    // its tooltip as well).
    m_lblColourLegend->setObjectName(QStringLiteral("lblColourLegend"));
    m_lblColourLegend->setTextFormat(Qt::RichText);
    m_lblColourLegend->setWordWrap(true);
    // Each entry stays on one line; the label wraps between them.
    const QString entry = QStringLiteral(
        "<span style=\"white-space:nowrap\"><span style=\"color:%1\">%2</span>: %3</span>");
    m_lblColourLegend->setText(
        QStringList{entry.arg(QColor(Qt::red).name(), QStringLiteral("Red"),
                              QStringLiteral("locked by the predefined configuration")),
                    entry.arg(palette().color(QPalette::Disabled, QPalette::Text).name(),
                              QStringLiteral("Grey"), QStringLiteral("locked, cannot be chosen")),
                    entry.arg(QColor(Qt::blue).name(), QStringLiteral("Blue"),
                              QStringLiteral("value of the predefined configuration")),
                    QStringLiteral("<span style=\"white-space:nowrap\"><i>Italic</i>: not yet "
                                   "written, the tooltip shows the module's value</span>")}
            .join(QStringLiteral(" &nbsp; ")));
    m_txtCfgEdited->setMaximumHeight(m_txtCfgEdited->fontMetrics().lineSpacing() * 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *find = new QHBoxLayout;
    find->addWidget(m_txtFilter, 1);
    find->addWidget(m_cmdExpandAll);
    find->addWidget(m_cmdCollapseAll);
    layout->addLayout(find);
    layout->addWidget(m_tvOptions, 1);
    layout->addWidget(m_lblColourLegend);
    layout->addWidget(new QLabel(QStringLiteral("Configuration Data for write"), this));
    layout->addWidget(m_txtCfgEdited);
}

void OptionsPanel::refresh(const ModuleConfiguration &configuration)
{
    syncText(m_txtCfgEdited, configuration.txtCfgEdited());
}

} // namespace modcfg
