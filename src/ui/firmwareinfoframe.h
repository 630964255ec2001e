#pragma once

// The main window's "Firmware info" group: the application's name and
// versions and the module's full information text.

#include <QGroupBox>

class QLineEdit;
class QPlainTextEdit;

namespace modcfg {

struct DeviceInfo;

class FirmwareInfoFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit FirmwareInfoFrame(QWidget *parent = nullptr);

    // Shows the answers of the last readout.
    void refresh(const DeviceInfo &answers);

    QLineEdit *txtFWName() const { return m_txtFWName; }
    QLineEdit *txtFWVer() const { return m_txtFWVer; }
    QLineEdit *txtHWVer() const { return m_txtHWVer; }
    QPlainTextEdit *txtAppInfo() const { return m_txtAppInfo; }

private:
    QLineEdit *m_txtFWName;
    QLineEdit *m_txtFWVer;
    QLineEdit *m_txtHWVer;
    QPlainTextEdit *m_txtAppInfo;
};

} // namespace modcfg
