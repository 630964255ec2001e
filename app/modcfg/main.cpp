// The window program: the main window "Device Info" on the machine's and the
// simulators' ports.

#include "frmdevicecofigurator.h"
#include "porttable.h"
#include "screenshotrun.h"
#include "standardstreams.h"
#include "tracelog.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

int main(int argc, char **argv)
{
    modcfg::ProtectStandardStreams();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("modcfg"));
    QApplication::setApplicationVersion(QStringLiteral(MODCFG_VERSION));
    // The desktop entry org.example.modcfg.desktop (its name is the
    // AppStream id): a desktop matches the window to it (its icon, its name
    // in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.modcfg"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for vehicle modules on USB serial ports."));
    parser.addHelpOption();
    // -V as in modcfg-cli (where -v is verbose); -v as Qt has it.
    parser.addOption(
        QCommandLineOption({QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Displays version information.")));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Reads the first module in boot mode (asking a running one to enter its "
                       "boot loader first), saves a PNG picture of the window to <file> and "
                       "quits. Exit status 0 when the picture was saved."),
        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    // The session's trace is kept from the start, so that "Save trace..."
    // holds every exchange with the modules.
    modcfg::TraceLog trace(true);
    modcfg::TraceLog::enableCategories();

    // Modules keep their port numbers from run to run, as the command line's do.
    modcfg::PortTable ports(
        std::make_unique<modcfg::PortNumberStore>(modcfg::PortNumberStore::defaultPath()));
    modcfg::frmDeviceCofigurator window(ports);
    window.setTraceLog(&trace);
    window.show();
    if (parser.isSet(screenshot)) {
        auto *run = new modcfg::ScreenshotRun(window, parser.value(screenshot), &app);
        run->start();
    }
    return app.exec();
}
