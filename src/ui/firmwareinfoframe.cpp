#include "firmwareinfoframe.h"

#include "configurator.h"
#include "displaybox.h"

#include <QFormLayout>

namespace modcfg {

FirmwareInfoFrame::FirmwareInfoFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Firmware info"), parent)
    , m_txtFWName(makeDisplayLine(QStringLiteral("txtFWName"), this))
    , m_txtFWVer(makeDisplayLine(QStringLiteral("txtFWVer"), this))
    , m_txtHWVer(makeDisplayLine(QStringLiteral("txtHWVer"), this))
    , m_txtAppInfo(makeDisplayText(QStringLiteral("txtAppInfo"), this))
{
    setObjectName(QStringLiteral("fraFirmwareInfo"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name"), m_txtFWName);
    form->addRow(QStringLiteral("Software Version"), m_txtFWVer);
    form->addRow(QStringLiteral("Hardware Version"), m_txtHWVer);
    form->addRow(QStringLiteral("Full Info"), m_txtAppInfo);
}

void FirmwareInfoFrame::refresh(const Configurator &c)
{
    syncText(m_txtFWName, c.txtFWName());
    syncText(m_txtFWVer, c.txtFWVer());
    syncText(m_txtHWVer, c.txtHWVer());
    syncText(m_txtAppInfo, c.txtAppInfo());
}

} // namespace modcfg
