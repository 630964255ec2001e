// Long answers: how often a GETINFOFILE answer of 100 KB, 441 KB and 4 MB,
// sent by a simulated module without a pause, comes back whole, and how long
// one takes. Each size is asked for several times on one open port, as the
// readout asks for it, each time on a quiet line.

#include "porttable.h"
#include "recordingstatusline.h"
#include "statusline.h"
#include "systemserialport.h"
#include "terminal.h"
#include "wait.h"

#include "modsimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace modcfg;

namespace {

// Printable lines of 64 characters, CR LF between them: no prompt inside.
QByteArray Document(qsizetype size)
{
    QByteArray text;
    text.reserve(size);
    for (qsizetype i = 0; text.size() < size; ++i) {
        const qsizetype line = qMin<qsizetype>(64, size - text.size());
        for (qsizetype c = 0; c < line; ++c)
            text.append(char('A' + (i + c) % 26));
        if (text.size() + 2 < size)
            text.append("\r\n");
    }
    text.truncate(size);
    return text;
}

struct Figures
{
    int whole = 0;
    int tries = 0;
    double slowestMs = 0;
};

bool Measure(const QTemporaryDir &dir, qsizetype size, int tries, int round, Figures &figures)
{
    const QByteArray document = Document(size);
    const QString path = dir.filePath(QStringLiteral("info-%1.xml").arg(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return false;
    file.close();

    ModsimProcess sim;
    const QString port = QStringLiteral("COM%1").arg(240 + round);
    if (!sim.start({"--mode", "boot", "--boot-port", port, "--app-port",
                    QStringLiteral("COM%1").arg(250 + round), "--serial",
                    QStringLiteral("LONG%1").arg(round), "--raw-info", path})) {
        std::fprintf(stderr, "bench_longanswer: %s\n", qPrintable(sim.errorText()));
        return false;
    }
    PortTable table;
    SystemSerialPort serial(table);
    if (!serial.setPortNumber(port.mid(3).toInt()) ||
        !serial.setSettings(QStringLiteral("300, N, 8, 1")) || !serial.open())
        return false;
    Wait(500);
    Terminal terminal;
    LastTextStatusLine status;
    const QString expected = QString::fromLatin1(document);
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> answer =
            terminal.SendCommand(QStringLiteral("GETINFOFILE"), serial, status);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        ++figures.tries;
        if (answer && *answer == expected) {
            ++figures.whole;
            figures.slowestMs = qMax(figures.slowestMs, ms);
        }
        // What is left of an answer given up is taken away, so that each try
        // starts on a quiet line.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) {
            QByteArray rest;
            if (!serial.read(rest))
                return false;
            if (!rest.isEmpty())
                quiet.restart();
            serial.waitForData(20);
        }
    }
    serial.close();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ModsimProcess::runtimeDir();
    QTemporaryDir dir;
    struct Size
    {
        const char *label;
        qsizetype bytes;
        int tries;
    };
    const Size sizes[] = {
        {"100 KB", 100 * 1024, 23},
        {"441 KB", 441 * 1024, 10},
        {"4 MB", 4 * 1024 * 1024, 5},
    };
    bool all = true;
    int round = 0;
    for (const Size &size : sizes) {
        Figures figures;
        if (!Measure(dir, size.bytes, size.tries, round++, figures)) {
            std::fprintf(stderr, "bench_longanswer: the simulated module did not start\n");
            return 1;
        }
        std::printf("GETINFOFILE answer of %s: %d of %d whole; slowest whole one %.0f ms\n",
                    size.label, figures.whole, figures.tries, figures.slowestMs);
        all = all && figures.whole == figures.tries;
    }
    std::printf("%s (every answer whole)\n", all ? "PASS" : "FAIL");
    return all ? 0 : 1;
}
