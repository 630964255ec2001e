// Times the option model on generated modules of N options with 8 items each:
// parsing the option definitions, building the option tree from scratch and
// refreshing it in place after one edit. Parsing is compared with xmllint on
// the same file, run side by side. The growth of a refresh is measured on
// larger modules than the rest (2 000 and 16 000 options): a refresh of 500
// options takes a fraction of a millisecond, which the timer's and the
// system's noise decide. The sizes take turns over several rounds, the least
// time of each counts. Prints figures, ratios and PASS/FAIL.

#include "deviceinfo.h"
#include "generatedmodule.h"
#include "inmemoryoptiontree.h"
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
#include <memory>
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

// A module of `options` options in `copies` separate modules of that size,
// timed one after the other; the time per module is reported: a small module
// repeated on its own would be timed from the processor's second-level cache
// and a large one from memory, and the comparison between the sizes would
// measure the cache instead of the code. Ten copies of the small module put
// as much data in play, and make each timed run as long, as one large
// module.
class SizeFixture
{
public:
    enum Measured { RefreshOnly, Everything };

    SizeFixture(int options, int copies, Measured measured, const QString &xmllint,
                const QTemporaryDir &dir)
        : m_measured(measured)
        , m_infos(copies)
        , m_trees(copies)
    {
        const QString document = GenerateModule(options);
        m_figures.bytes = document.size();
        for (DeviceInfo &info : m_infos) {
            info.InfoFile = document;
            if (!ParseOptionDefinitions(info) || info.Predefs.Items.size() < 2) {
                std::fprintf(stderr, "generated document does not parse\n");
                m_valid = false;
            }
        }
        if (measured == Everything && !xmllint.isEmpty()) {
            m_xmlPath = dir.filePath(QStringLiteral("module-%1.xml").arg(options));
            QFile file(m_xmlPath);
            if (file.open(QIODevice::WriteOnly) && file.write(document.toLatin1()) > 0)
                m_xmllint = xmllint;
        }
    }

    bool isValid() const { return m_valid; }
    const Figures &figures() const { return m_figures; }

    // One round: each figure timed anew, the least times kept.
    void timeRound()
    {
        const double copies = double(m_infos.size());
        if (m_measured == Everything) {
            keepLeast(m_figures.parse,
                      Best(7, [&] {
                          for (DeviceInfo &info : m_infos) {
                              if (!ParseOptionDefinitions(info))
                                  std::fprintf(stderr, "generated document does not parse\n");
                          }
                      }) / copies);

            // A full build is what happens when the identifier leads to
            // another predefined configuration: the tree is cleared and built
            // anew. Each timed build goes to another identifier than the
            // tree's.
            buildAll(1);
            int run = 0;
            keepLeast(m_figures.build, Best(20, [&] {
                                           buildAll(run % 2);
                                           ++run;
                                       }) / copies);
            m_figures.nodes = m_trees[0].size();
        }

        std::vector<QByteArray> configurations(m_infos.size());
        for (std::size_t m = 0; m < m_infos.size(); ++m) {
            configurations[m] = m_infos[m].Predefs.Items[0].Data;
            (void)BuildOptionTree(configurations[m], m_infos[m], m_trees[m]);
        }
        keepLeast(m_figures.refresh,
                  Best(50, [&] {
                      for (std::size_t m = 0; m < m_infos.size(); ++m) {
                          bench::EditOneOption(configurations[m], m_infos[m], m_edit);
                          (void)BuildOptionTree(configurations[m], m_infos[m], m_trees[m]);
                      }
                      ++m_edit;
                  }) / copies);

        if (!m_xmllint.isEmpty()) {
            keepLeast(m_figures.xmllint, Best(5, [&] {
                          QProcess process;
                          process.start(m_xmllint, {QStringLiteral("--noout"), m_xmlPath});
                          process.waitForFinished(60000);
                      }));
        }
    }

private:
    static void keepLeast(double &figure, double ms)
    {
        figure = figure > 0 ? std::min(figure, ms) : ms;
    }

    void buildAll(int predefined)
    {
        for (std::size_t m = 0; m < m_infos.size(); ++m) {
            if (!BuildOptionTree(m_infos[m].Predefs.Items[predefined].Data, m_infos[m], m_trees[m]))
                std::fprintf(stderr, "no tree\n");
        }
    }

    Measured m_measured;
    bool m_valid = true;
    int m_edit = 0;
    std::vector<DeviceInfo> m_infos;
    std::vector<InMemoryOptionTree> m_trees;
    QString m_xmllint;
    QString m_xmlPath;
    Figures m_figures;
};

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
    // Ten copies of the 500-option module, eight of the 2000-option one: as
    // much data in play and as long a timed run as one of the larger. The
    // growth of a refresh is measured on the larger pair, where each run
    // takes milliseconds.
    std::vector<std::unique_ptr<SizeFixture>> fixtures;
    fixtures.push_back(
        std::make_unique<SizeFixture>(500, 10, SizeFixture::Everything, xmllint, dir));
    fixtures.push_back(
        std::make_unique<SizeFixture>(5000, 1, SizeFixture::Everything, xmllint, dir));
    fixtures.push_back(
        std::make_unique<SizeFixture>(2000, 8, SizeFixture::RefreshOnly, xmllint, dir));
    fixtures.push_back(
        std::make_unique<SizeFixture>(16000, 1, SizeFixture::RefreshOnly, xmllint, dir));
    bool valid = true;
    for (const auto &fixture : fixtures)
        valid &= fixture->isValid();
    // The sizes take turns, round after round, and the least time of all
    // rounds counts: a stretch in which the machine is busy elsewhere then
    // slows one round of every size rather than every run of one size.
    constexpr int Rounds = 4;
    for (int round = 0; valid && round < Rounds; ++round) {
        for (const auto &fixture : fixtures)
            fixture->timeRound();
    }
    const Figures &small = fixtures[0]->figures();
    const Figures &large = fixtures[1]->figures();
    const double refreshSmall = fixtures[2]->figures().refresh;
    const double refreshLarge = fixtures[3]->figures().refresh;

    std::printf("option model, %d items per option (best of several runs, ms)\n", ItemsPerOption);
    std::printf("  %8s %10s %8s %9s %9s %9s %9s\n", "options", "chars", "nodes", "parse", "build",
                "refresh", "xmllint");
    for (const auto &[n, f] : {std::pair{500, small}, std::pair{5000, large}})
        std::printf("  %8d %10lld %8lld %9.3f %9.3f %9.3f %9.3f\n", n, (long long)f.bytes,
                    (long long)f.nodes, f.parse, f.build, f.refresh, f.xmllint);
    std::printf("  refresh, 2000 options: %.3f ms; 16000 options: %.3f ms\n", refreshSmall,
                refreshLarge);

    bool pass = valid;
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
