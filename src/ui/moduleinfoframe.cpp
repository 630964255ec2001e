/*
 * Lays out five labelled display lines for a module's identity and, on each refresh(), copies the
 * matching fields of a DeviceInfo into them.
 */
#include "moduleinfoframe.h"

#include "deviceinfo.h"
#include "displaybox.h"

#include <QFormLayout>

namespace modcfg {

// The lines get this frame as their parent, so it owns and deletes them; they get their first
// answers from refresh().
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

// Takes all five fields from one DeviceInfo, so the lines describe the same module; nothing of the
// previous readout is kept.
void ModuleInfoFrame::refresh(const DeviceInfo &answers)
{
    syncText(m_txtSN, answers.SN);
    syncText(m_txtPDate, answers.PDate);
    syncText(m_txtPVer, answers.Ver);
    syncText(m_txtPName, answers.Name);
    syncText(m_txtVIN, answers.VIN);
}

} // namespace modcfg
