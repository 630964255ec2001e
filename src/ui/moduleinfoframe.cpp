#include "moduleinfoframe.h"

#include "configurator.h"
#include "displaybox.h"

#include <QFormLayout>

namespace modcfg {

ModuleInfoFrame::ModuleInfoFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Module info"), parent)
    , m_txtSN(makeDisplayLine(QStringLiteral("txtSN"), this))
    , m_txtPDate(makeDisplayLine(QStringLiteral("txtPDate"), this))
    , m_txtPVer(makeDisplayLine(QStringLiteral("txtPVer"), this))
    , m_txtPName(makeDisplayLine(QStringLiteral("txtPName"), this))
    , m_txtVIN(makeDisplayLine(QStringLiteral("txtVIN"), this))
{
    setObjectName(QStringLiteral("fraModuleInfo"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Serial Number"), m_txtSN);
    form->addRow(QStringLiteral("Product Date"), m_txtPDate);
    form->addRow(QStringLiteral("Version"), m_txtPVer);
    form->addRow(QStringLiteral("Name"), m_txtPName);
    form->addRow(QStringLiteral("VIN"), m_txtVIN);
}

void ModuleInfoFrame::refresh(const Configurator &c)
{
    syncText(m_txtSN, c.txtSN());
    syncText(m_txtPDate, c.txtPDate());
    syncText(m_txtPVer, c.txtPVer());
    syncText(m_txtPName, c.txtPName());
    syncText(m_txtVIN, c.txtVIN());
}

} // namespace modcfg
