// Times the option tree as the main window shows it (the in-memory tree with
// the item model and tree view over it) against the in-memory tree alone,
// side by side in one run, for generated modules of 2 000, 8 000 and 16 000
// options with 8 items each: building the tree anew (another identifier),
// refreshing it in place after one edit, and refreshing it in place when
// every value changed. The view is shown (offscreen unless a platform is
// set); its layout and painting count as part of each run. The sizes take
// turns over several rounds, the least time of each counts. Prints the
// figures, the growth for 4 and 8 times the options (near 4 and 8 when the
// time grows linearly), the view / in-memory ratios and PASS/FAIL.

#include "generatedmodule.h"
#include "inmemoryoptiontree.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"
#include "optiontreemodel.h"
#include "optiontreeview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace modcfg;

namespace {

constexpr std::array<int, 3> Sizes{2000, 8000, 16000};

enum Operation { Build, Refresh, Rewrite, OperationCount };
const char *const OperationNames[OperationCount] = {"build", "refresh", "rewrite"};

struct Figures
{
    double memory[OperationCount] = {};
    double view[OperationCount] = {};
    qsizetype nodes = 0;
};

// Lets the views lay out and paint what the last run changed.
void settle(const std::vector<std::unique_ptr<OptionTreeView>> &views)
{
    QApplication::processEvents();
    for (const auto &view : views)
        (void)view->indexAt(QPoint(1, 1)); // runs a layout still pending
    QApplication::processEvents();
}

// Every node in pre-order with the properties a refresh sets.
void dump(const OptionTree &tree, OptionTree::Node node, QStringList &lines)
{
    for (; node != OptionTree::NoNode; node = tree.nextSibling(node)) {
        lines << tree.key(node) + u'|' + tree.text(node) + u'|' + tree.tag(node) + u'|' +
                     QString::number(tree.isChecked(node)) + QString::number(tree.isBold(node)) +
                     QString::number(int(tree.foreColour(node)));
        dump(tree, tree.firstChild(node), lines);
    }
}

// What the view shows, in the form of dump(): every row in pre-order.
QStringList shownLines(const OptionTreeView &view, const QModelIndex &parent)
{
    QStringList lines;
    const QAbstractItemModel *model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        const OptionTree::Node node = view.nodeAt(index);
        lines << index.data(OptionTreeModel::KeyRole).toString() + u'|' + index.data().toString() +
                     u'|' + index.data(OptionTreeModel::TagRole).toString() + u'|' +
                     QString::number(index.data(Qt::CheckStateRole).toInt() == Qt::Checked) +
                     QString::number(font.bold()) +
                     QString::number(int(view.optionModel()->tree().foreColour(node)));
        lines << shownLines(view, index);
    }
    return lines;
}

// The least time of `repetitions` runs of `run`, in milliseconds, or of as
// many as fit into two seconds (one at least).
double best(int repetitions, const std::function<void()> &run)
{
    double least = std::numeric_limits<double>::max();
    double total = 0;
    for (int r = 0; r < repetitions && total < 2000; ++r) {
        QElapsedTimer timer;
        timer.start();
        run();
        const double ms = timer.nsecsElapsed() / 1e6;
        least = std::min(least, ms);
        total += ms;
    }
    return least;
}

// A module of `options` options, in `copies` separate modules and trees
// of that size, timed one after the other; the time per module is reported:
// a small tree repeated on its own would be timed from the processor's cache
// and a large one from memory, and the growth would measure the cache
// instead of the code. For the shown trees a run includes the layout and
// painting of their views.
class SizeFixture
{
public:
    SizeFixture(int options, int copies)
        : m_options(options)
        , m_copies(copies)
        , m_infos(copies)
        , m_memoryTrees(copies)
        , m_shownTrees(copies)
    {
        const QString document = bench::GenerateModule(options);
        for (DeviceInfo &info : m_infos) {
            info.InfoFile = document;
            if (!ParseOptionDefinitions(info) || info.Predefs.Items.size() < 2) {
                std::fprintf(stderr, "generated document does not parse\n");
                m_valid = false;
                return;
            }
        }
        for (int m = 0; m < copies; ++m) {
            m_memory.push_back(&m_memoryTrees[m]);
            m_models.push_back(std::make_unique<OptionTreeModel>(m_shownTrees[m]));
            m_views.push_back(std::make_unique<OptionTreeView>());
            m_views.back()->setOptionModel(m_models.back().get());
            m_views.back()->resize(500, 700);
            m_views.back()->show();
            m_shown.push_back(&m_shownTrees[m]);
        }
        settle(m_views);
        // Two configurations with different identifiers: each build clears
        // the tree and builds it anew.
        const QByteArray first = m_infos[0].Predefs.Items[0].Data;
        const QByteArray second = m_infos[0].Predefs.Items[1].Data;
        m_firsts.assign(copies, first);
        m_seconds.assign(copies, second);
        // The second one's values under the first one's identifier: a
        // refresh in place that changes every option.
        m_rewrittens.assign(copies, first.left(4) + second.mid(4));
    }

    bool isValid() const { return m_valid; }

    // One round: each operation timed on both trees, the least times kept.
    void timeRound(int repetitions)
    {
        timeOn(m_memory, m_figures.memory, repetitions, [] {});
        timeOn(m_shown, m_figures.view, repetitions, [this] { settle(m_views); });
    }

    // The least times of all rounds, and whether both trees show the same.
    Figures figures(bool &same) const
    {
        Figures f = m_figures;
        f.nodes = m_memoryTrees[0].size();
        // Both trees end on the same configuration and must show it alike.
        QStringList memoryLines;
        dump(m_memoryTrees[0], m_memoryTrees[0].roots().value(0, OptionTree::NoNode), memoryLines);
        const QStringList viewLines = shownLines(*m_views[0], QModelIndex());
        if (memoryLines != viewLines || memoryLines.size() != f.nodes) {
            std::fprintf(stderr, "the trees differ for %d options\n", m_options);
            same = false;
        }
        return f;
    }

private:
    void buildAll(const std::vector<OptionTree *> &trees,
                  const std::vector<QByteArray> &configurations, const std::function<void()> &after)
    {
        for (int m = 0; m < m_copies; ++m)
            (void)BuildOptionTree(configurations[m], m_infos[m], *trees[m]);
        after();
    }

    void keepLeast(double &figure, double ms)
    {
        const double perModule = ms / m_copies;
        figure = figure > 0 ? std::min(figure, perModule) : perModule;
    }

    void timeOn(const std::vector<OptionTree *> &trees, double *figures, int repetitions,
                const std::function<void()> &after)
    {
        // Every timed build goes to another identifier than the tree's, so
        // none of them is a refresh in place.
        buildAll(trees, m_seconds, after);
        int run = 0;
        keepLeast(figures[Build], best(repetitions, [&] {
                      buildAll(trees, run++ % 2 ? m_seconds : m_firsts, after);
                  }));

        std::vector<QByteArray> configurations = m_firsts;
        buildAll(trees, configurations, after);
        keepLeast(figures[Refresh], best(repetitions, [&] {
                      for (int m = 0; m < m_copies; ++m) {
                          bench::EditOneOption(configurations[m], m_infos[m], m_edit);
                      }
                      buildAll(trees, configurations, after);
                      ++m_edit;
                  }));

        buildAll(trees, m_firsts, after);
        run = 0;
        keepLeast(figures[Rewrite], best(repetitions, [&] {
                      buildAll(trees, run++ % 2 ? m_firsts : m_rewrittens, after);
                  }));
    }

    int m_options;
    int m_copies;
    bool m_valid = true;
    int m_edit = 0;
    std::vector<DeviceInfo> m_infos;
    std::vector<InMemoryOptionTree> m_memoryTrees, m_shownTrees;
    std::vector<std::unique_ptr<OptionTreeModel>> m_models;
    std::vector<std::unique_ptr<OptionTreeView>> m_views; // go before their models
    std::vector<OptionTree *> m_memory, m_shown;
    std::vector<QByteArray> m_firsts, m_seconds, m_rewrittens;
    Figures m_figures;
};

bool report(const char *what, double ratio, double target)
{
    const bool pass = ratio <= target;
    std::printf("  %-44s %7.2f  (target <= %.0f)  %s\n", what, ratio, target,
                pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool same = true;
    std::vector<std::unique_ptr<SizeFixture>> fixtures;
    for (int options : Sizes) {
        fixtures.push_back(std::make_unique<SizeFixture>(options, Sizes.back() / options));
        same &= fixtures.back()->isValid();
    }
    // The sizes take turns, round after round, and the least time of all
    // rounds counts: a stretch in which the machine is busy elsewhere then
    // slows one round of every size rather than every run of one size.
    constexpr int Rounds = 4;
    for (int round = 0; same && round < Rounds; ++round) {
        for (const auto &fixture : fixtures)
            fixture->timeRound(5);
    }
    std::array<Figures, Sizes.size()> figures;
    for (std::size_t s = 0; same && s < Sizes.size(); ++s)
        figures[s] = fixtures[s]->figures(same);

    std::printf("option tree, %d items per option: in memory against the window's tree view "
                "(best of several runs, ms)\n",
                bench::ItemsPerOption);
    std::printf("  %8s %8s", "options", "nodes");
    for (const char *name : OperationNames)
        std::printf("   %8s %8s %7s", name, "view", "v / m");
    std::printf("\n");
    for (std::size_t s = 0; s < Sizes.size(); ++s) {
        const Figures &f = figures[s];
        std::printf("  %8d %8lld", Sizes[s], (long long)f.nodes);
        for (int op = 0; op < OperationCount; ++op)
            std::printf("   %8.2f %8.2f %7.2f", f.memory[op], f.view[op],
                        f.view[op] / f.memory[op]);
        std::printf("\n");
    }

    std::printf("growth (time for more options / time for %d options)\n", Sizes[0]);
    std::printf("  %-22s %10s %10s %10s %10s\n", "", "memory 4x", "view 4x", "memory 8x",
                "view 8x");
    for (int op = 0; op < OperationCount; ++op) {
        std::printf("  %-22s", OperationNames[op]);
        for (std::size_t s : {1, 2})
            std::printf(" %10.2f %10.2f", figures[s].memory[op] / figures[0].memory[op],
                        figures[s].view[op] / figures[0].view[op]);
        std::printf("\n");
    }

    bool pass = same;
    const Figures &small = figures[0];
    const Figures &large = figures[2];
    // Linear with some room for the caches. The view reads the in-memory
    // tree itself: what it adds, its layout and painting, may cost as much
    // as the tree once more, never more.
    char what[64];
    for (int op = 0; op < OperationCount; ++op) {
        std::snprintf(what, sizeof what, "view %s, 16000 / 2000 options", OperationNames[op]);
        pass &= report(what, large.view[op] / small.view[op], 10);
    }
    for (int op = 0; op < OperationCount; ++op) {
        std::snprintf(what, sizeof what, "view / memory %s, 16000 options", OperationNames[op]);
        pass &= report(what, large.view[op] / large.memory[op], 2);
    }
    std::printf("%s\n", pass ? "all targets met" : "some targets missed");
    return pass ? 0 : 1;
}
