/*
 * Builds the program's description as HTML and shows it in a message box that blocks until it is
 * closed.
 */
#include "aboutbox.h"

#include <QMessageBox>

namespace modcfg {

QString AboutText()
{
    // MODCFG_VERSION must be a macro for a string literal, since QStringLiteral takes it at
    // compile time.
    return QStringLiteral("<h3>modcfg %1</h3>"
                          "<p>Service tool for vehicle modules on USB serial ports: read, "
                          "configure and flash them.</p>"
                          "<p>Copyright &copy; The modcfg developers. Distributed under the "
                          "MIT License.</p>")
        .arg(QStringLiteral(MODCFG_VERSION));
}

void ShowAboutBox(QWidget *parent)
{
    QMessageBox::about(parent, QStringLiteral("About modcfg"), AboutText());
}

} // namespace modcfg
