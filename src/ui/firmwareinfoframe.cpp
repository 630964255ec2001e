/*
 * Lays out four read-only boxes in a form and copies the readout's answers into them; a box whose
 * text is unchanged is left alone, which keeps its cursor and selection.
 */
#include "firmwareinfoframe.h"

#include "deviceinfo.h"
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
    // The main window looks for a QFormLayout here to line up the labels with the module info
    // group; it would skip a layout of another type.
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name"), m_txtFWName);
    form->addRow(QStringLiteral("Software Version"), m_txtFWVer);
    form->addRow(QStringLiteral("Hardware Version"), m_txtHWVer);
    form->addRow(QStringLiteral("Full Info"), m_txtAppInfo);
}

void FirmwareInfoFrame::refresh(const DeviceInfo &answers)
{
    syncText(m_txtFWName, answers.AppName);
    syncText(m_txtFWVer, answers.AppVer);
    syncText(m_txtHWVer, answers.HWVer);
    syncText(m_txtAppInfo, answers.AppInfo);
}

} // namespace modcfg
