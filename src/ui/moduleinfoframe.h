#pragma once

// The main window's "Module info" group: the module's identity as the last
// readout gave it.

#include <QGroupBox>

class QLineEdit;

namespace modcfg {

struct DeviceInfo;

class ModuleInfoFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ModuleInfoFrame(QWidget *parent = nullptr);

    // Shows the answers of the last readout.
    void refresh(const DeviceInfo &answers);

    QLineEdit *txtSN() const { return m_txtSN; }
    QLineEdit *txtPDate() const { return m_txtPDate; }
    QLineEdit *txtPVer() const { return m_txtPVer; }
    QLineEdit *txtPName() const { return m_txtPName; }
    QLineEdit *txtVIN() const { return m_txtVIN; }

private:
    QLineEdit *m_txtSN;
    QLineEdit *m_txtPDate;
    QLineEdit *m_txtPVer;
    QLineEdit *m_txtPName;
    QLineEdit *m_txtVIN;
};

} // namespace modcfg
