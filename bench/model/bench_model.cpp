// Times the option model on generated modules of N options with 8 items each:
// parsing the option definitions, building the option tree from scratch and
// refreshing it in place after one edit. Parsing is compared with xmllint on
// the same file, run side by side. The growth of a refresh is measured on
// larger modules than the rest (2 000 and 16 000 options): a refresh of 500
// options takes a fraction of a millisecond, which the timer's and the
// system's noise decide. Prints figures, ratios and PASS/FAIL.

#include "deviceinfo.h"
#include "generatedmodule.h"
#include "inmemoryoptiontree.h"
#include "optioncodec.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace modcfg;
using modcfg::bench::GenerateModule;
using modcfg::bench::ItemsPerOption;

namespace {

// The least time of `repetitions` runs, in milliseconds.
double Best(int repetitions, const std::function<void()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Figures
{
    double parse = 0;
    double build = 0;
    double refresh = 0;
    double xmllint = -1;
    qsizetype bytes = 0;
    qsizetype nodes = 0;
};

// Times a module of `options` options. Each timed run works on `copies`
// separate modules of that size one after the other, and the time per module
// is reported: a small module repeated on its own would be timed from the
// processor's second-level cache and a large one from memory, and the
// comparison between the sizes would measure the cache instead of the code.
// Ten copies of the small module put as much data in play, and make each
// timed run as long, as one large module.
// The time of a refresh in place after one edit, per module, for trees
// built from infos (one module each, of `options` options).
double RefreshTime(int options, const std::vector<DeviceInfo> &infos,
                   std::vector<InMemoryOptionTree> &trees, int repetitions)
{
    const std::size_t copies = infos.size();
    std::vector<QByteArray> configurations(copies);
    for (std::size_t m = 0; m < copies; ++m) {
        configurations[m] = infos[m].Predefs.Items[0].Data;
        (void)BuildOptionTree(configurations[m], infos[m], trees[m]);
    }
    int edit = 0;
    return Best(repetitions,
                [&] {
                    for (std::size_t m = 0; m < copies; ++m) {
                        const CfgOption &option = infos[m].Options.Items[(edit * 997) % options];
                        QString value =
                            (edit % 2) ? QStringLiteral("00000003") : QStringLiteral("05");
                        if (option.T == QLatin1String("INT"))
                            value = QStringLiteral("0000000") + QString::number(edit % 8);
                        WriteOptionValue(configurations[m], option, value);
                        (void)BuildOptionTree(configurations[m], infos[m], trees[m]);
                    }
                    ++edit;
                }) /
           double(copies);
}

// The refresh time per module of `copies` modules of `options` options.
double RefreshTime(int options, int copies)
{
    const QString document = GenerateModule(options);
    std::vector<DeviceInfo> infos(copies);
    for (DeviceInfo &info : infos) {
        info.InfoFile = document;
        if (!ParseOptionDefinitions(info))
            std::fprintf(stderr, "generated document does not parse\n");
    }
    std::vector<InMemoryOptionTree> trees(copies);
    return RefreshTime(options, infos, trees, 50);
}

Figures Measure(int options, int copies, const QString &xmllint, const QTemporaryDir &dir)
{
    Figures f;
    const QString document = GenerateModule(options);
    f.bytes = document.size();
    const int repetitions = 20;

    std::vector<DeviceInfo> infos(copies);
    for (DeviceInfo &info : infos)
        info.InfoFile = document;
    f.parse = Best(repetitions,
                   [&] {
                       for (DeviceInfo &info : infos) {
                           if (!ParseOptionDefinitions(info))
                               std::fprintf(stderr, "generated document does not parse\n");
                       }
                   }) /
              copies;

    // A full build is what happens when the identifier leads to another
    // predefined configuration: the tree is cleared and built anew.
    std::vector<InMemoryOptionTree> trees(copies);
    int run = 0;
    f.build = Best(repetitions,
                   [&] {
                       for (int m = 0; m < copies; ++m) {
                           const QByteArray &data = infos[m].Predefs.Items[run % 2].Data;
                           if (!BuildOptionTree(data, infos[m], trees[m]))
                               std::fprintf(stderr, "no tree\n");
                       }
                       ++run;
                   }) /
              copies;
    f.nodes = trees[0].size();

    f.refresh = RefreshTime(options, infos, trees, 50);

    if (!xmllint.isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("module-%1.xml").arg(options));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(document.toLatin1());
            file.close();
            f.xmllint = Best(20, [&] {
                QProcess process;
                process.start(xmllint, {QStringLiteral("--noout"), path});
                process.waitForFinished(60000);
            });
        }
    }
    return f;
}

bool Report(const char *what, double ratio, double target)
{
    const bool pass = ratio <= target;
    std::printf("  %-44s %7.3f  (target <= %.2f)  %s\n", what, ratio, target,
                pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main()
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QTemporaryDir dir;
    const Figures small = Measure(500, 10, xmllint, dir);
    const Figures large = Measure(5000, 1, xmllint, dir);
    // Eight copies of the smaller module, as in Measure(): as much data in
    // play and as long a timed run as one of the larger; each run takes
    // milliseconds.
    const double refreshSmall = RefreshTime(2000, 8);
    const double refreshLarge = RefreshTime(16000, 1);

    std::printf("option model, %d items per option (best of several runs, ms)\n", ItemsPerOption);
    std::printf("  %8s %10s %8s %9s %9s %9s %9s\n", "options", "chars", "nodes", "parse", "build",
                "refresh", "xmllint");
    for (const auto &[n, f] : {std::pair{500, small}, std::pair{5000, large}})
        std::printf("  %8d %10lld %8lld %9.3f %9.3f %9.3f %9.3f\n", n, (long long)f.bytes,
                    (long long)f.nodes, f.parse, f.build, f.refresh, f.xmllint);
    std::printf("  refresh, 2000 options: %.3f ms; 16000 options: %.3f ms\n", refreshSmall,
                refreshLarge);

    bool pass = true;
    pass &= Report("refresh / build, 500 options", small.refresh / small.build, 0.25);
    pass &= Report("refresh / build, 5000 options", large.refresh / large.build, 0.25);
    pass &= Report("parse 5000 / parse 500", large.parse / small.parse, 12);
    pass &= Report("build 5000 / build 500", large.build / small.build, 12);
    // Eight times the options, linear with some room for the caches.
    pass &= Report("refresh 16000 / refresh 2000", refreshLarge / refreshSmall, 10);
    if (large.xmllint > 0) {
        pass &= Report("parse / xmllint --noout, 5000 options", large.parse / large.xmllint, 3);
    } else {
        std::printf("  parse / xmllint: xmllint not found, not measured  FAIL\n");
        pass = false;
    }
    std::printf("%s\n", pass ? "all targets met" : "some targets missed");
    return pass ? 0 : 1;
}
