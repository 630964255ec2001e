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
{
    m_tvOptions->setObjectName(QStringLiteral("tvOptions"));
    m_txtCfgEdited->setMaximumHeight(m_txtCfgEdited->fontMetrics().lineSpacing() * 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tvOptions, 1);
    layout->addWidget(new QLabel(QStringLiteral("Configuration Data for write"), this));
    layout->addWidget(m_txtCfgEdited);
}

void OptionsPanel::refresh(const ModuleConfiguration &configuration)
{
    syncText(m_txtCfgEdited, configuration.txtCfgEdited());
}

} // namespace modcfg
