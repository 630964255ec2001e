// modsim: plays one module over a pseudo-terminal (see --help).

#include "modulestate.h"
#include "signalwatcher.h"
#include "simoptions.h"
#include "simulator.h"

#include <QCoreApplication>

#include <cstdio>

// Sets the simulator up in a fixed order and then runs the event loop. The options are parsed
// first, the module state is loaded from them, and the simulator works on that state by reference.
// A termination signal and a fatal error both shut the simulator down before the loop ends, with
// status 0 for the signal and 1 for the error.
int main(int argc, char *argv[])
{
    // Before Qt starts any thread, so that every thread has them blocked
    // and only the signalfd sees them.
    modsim::SignalWatcher::blockSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCFG_VERSION));

    modsim::SimOptions options;
    QString error;
    if (!modsim::parseOptions(QCoreApplication::arguments(), options, &error)) {
        std::fprintf(stderr, "modsim: %s (see --help)\n", qPrintable(error));
        // Status 2 means a bad command line; later failures give 1.
        return 2;
    }
    modsim::ModuleState state(options);
    if (!state.load(&error)) {
        std::fprintf(stderr, "modsim: %s\n", qPrintable(error));
        return 1;
    }

    modsim::SignalWatcher watcher;
    if (!watcher.isValid()) {
        std::fprintf(stderr, "modsim: cannot watch for signals\n");
        return 1;
    }
    modsim::Simulator simulator(state);
    QObject::connect(&watcher, &modsim::SignalWatcher::terminationRequested, &app, [&](int) {
        simulator.shutdown();
        app.quit();
    });
    // Connected before start(), so that an early error is reported too. The lambdas refer to
    // locals of main(), which live until exec() has returned.
    QObject::connect(&simulator, &modsim::Simulator::fatalError, &app, [&](const QString &text) {
        std::fprintf(stderr, "modsim: %s\n", qPrintable(text));
        simulator.shutdown();
        app.exit(1);
    });
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "modsim: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
