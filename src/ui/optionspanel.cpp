#include "optionspanel.h"

#include "displaybox.h"
#include "moduleconfiguration.h"
#include "optiontreewidget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace modcfg {

OptionsPanel::OptionsPanel(QWidget *parent)
    : QWidget(parent)
    , m_tvOptions(new OptionTreeWidget(this))
    , m_txtCfgEdited(makeDisplayText(QStringLiteral("txtCfgEdited"), this))
    , m_lblColourLegend(new QLabel(this))
{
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
                              QStringLiteral("value of the predefined configuration"))}
            .join(QStringLiteral(" &nbsp; ")));
    m_txtCfgEdited->setMaximumHeight(m_txtCfgEdited->fontMetrics().lineSpacing() * 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
