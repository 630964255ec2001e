// The option definitions document a module answers to GETINFOFILE, the tree
// built from it and the option value codec.
//
// Input: the document; optionally a NUL byte and after it a configuration
// (the bytes a module answers to GETAPPCFG, as bytes). The tree is built for
// every predefined configuration's data and for that configuration.

#include "fuzzcheck.h"

#include "functions.h"
#include "inmemoryoptiontree.h"
#include "optioncodec.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"

#include <QList>

#include <tuple>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

// Everything a node shows, in tree order.
using NodeState = std::tuple<QString, QString, QString, bool, bool, int, bool, int>;

void snapshot(const OptionTree &tree, OptionTree::Node node, QList<NodeState> &out)
{
    out.append({tree.key(node), tree.text(node), tree.tag(node), tree.isChecked(node),
                tree.isBold(node), int(tree.foreColour(node)), tree.isExpanded(node),
                tree.childCount(node)});
    for (OptionTree::Node child = tree.firstChild(node); child != OptionTree::NoNode;
         child = tree.nextSibling(child))
        snapshot(tree, child, out);
}

QList<NodeState> snapshot(const InMemoryOptionTree &tree)
{
    QList<NodeState> out;
    for (OptionTree::Node root : tree.roots())
        snapshot(tree, root, out);
    return out;
}

// Links and keys agree: every node is found under its key, its children name
// it as their parent and are as many as it counts.
void checkLinks(const InMemoryOptionTree &tree)
{
    int reached = 0;
    QList<OptionTree::Node> pending = tree.roots();
    while (!pending.isEmpty()) {
        const OptionTree::Node node = pending.takeLast();
        ++reached;
        FUZZ_CHECK(tree.find(tree.key(node)) == node, tree.key(node));
        int children = 0;
        for (OptionTree::Node child = tree.firstChild(node); child != OptionTree::NoNode;
             child = tree.nextSibling(child)) {
            FUZZ_CHECK(tree.parent(child) == node);
            ++children;
            pending.append(child);
            FUZZ_CHECK(children <= tree.size());
        }
        FUZZ_CHECK(children == tree.childCount(node));
    }
    FUZZ_CHECK(reached == tree.size());
}

// Writing back what was read changes nothing and shows the same text;
// writing an item's value touches the option's own bits only.
void checkCodec(const QByteArray &configuration, const CfgOption &option)
{
    QString display;
    const QString value = ReadOptionValue(configuration, option, display);
    if (display == WrongValue) {
        FUZZ_CHECK(value.isEmpty());
        QByteArray copy = configuration;
        QString text = value;
        FUZZ_CHECK(WriteOptionValue(copy, option, text) == WrongValue && copy == configuration);
        return;
    }
    QByteArray copy = configuration;
    QString text = value;
    const QString written = WriteOptionValue(copy, option, text);
    if (written != WrongValue) {
        FUZZ_CHECK(copy == configuration, option.N + QStringLiteral(": ") + shown(value));
        FUZZ_CHECK(written == display,
                   option.N + QStringLiteral(": ") + written + QStringLiteral(" / ") + display);
    }

    for (const CfgOptionItem &item : option.Items) {
        QByteArray changed = configuration;
        QString itemValue = item.V;
        if (WriteOptionValue(changed, option, itemValue) == WrongValue) {
            FUZZ_CHECK(changed == configuration);
            continue;
        }
        FUZZ_CHECK(changed.size() == configuration.size());
        for (qsizetype byte = 0; byte < configuration.size(); ++byte) {
            uchar own = 0; // the option's bits in this byte
            for (int bit = 0; bit < 8; ++bit) {
                const qint64 at = 8 * qint64(byte) + bit;
                if (at >= option.S && at < qint64(option.S) + option.L)
                    own |= uchar(1u << bit);
            }
            FUZZ_CHECK(((uchar(configuration[byte]) ^ uchar(changed[byte])) & ~own) == 0,
                       option.N + QStringLiteral(": byte %1").arg(byte));
        }
    }
}

void checkTree(const QByteArray &configuration, const DeviceInfo &info, const QByteArray &other)
{
    InMemoryOptionTree fresh;
    const bool built = BuildOptionTree(configuration, info, fresh);
    const int predef = FindPredefCfg(info, LongToHex(BytesToLong(configuration.left(4))));
    FUZZ_CHECK(built == (predef >= 0));
    if (!built) {
        FUZZ_CHECK(fresh.size() == 0);
        return;
    }
    checkLinks(fresh);
    FUZZ_CHECK(fresh.roots().size() == 1);
    const OptionTree::Node root = fresh.roots().first();
    FUZZ_CHECK(fresh.text(root) == info.Predefs.Items.at(predef).N);
    FUZZ_CHECK(fresh.childCount(root) <= info.Options.Items.size());
    const QList<NodeState> expected = snapshot(fresh);

    // Refreshing a tree that shows another configuration (of this or another
    // predefined configuration) ends where a fresh build does.
    InMemoryOptionTree refreshed;
    (void)BuildOptionTree(other, info, refreshed);
    (void)BuildOptionTree(configuration, info, refreshed);
    checkLinks(refreshed);
    FUZZ_CHECK(snapshot(refreshed) == expected);
    (void)BuildOptionTree(configuration, info, refreshed);
    FUZZ_CHECK(snapshot(refreshed) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = bytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    DeviceInfo info;
    info.InfoFile = QString::fromLatin1(nul < 0 ? input : input.left(nul));
    const QByteArray moduleConfiguration = nul < 0 ? QByteArray() : input.mid(nul + 1);

    QString reason;
    const bool ok = ParseOptionDefinitions(info, &reason);
    FUZZ_CHECK(info.Options.Count <= info.Options.Items.size());
    FUZZ_CHECK(info.Predefs.Count <= info.Predefs.Items.size());
    if (!ok) {
        for (const CfgOption &option : info.Options.Items)
            checkCodec(moduleConfiguration, option);
        return 0;
    }
    FUZZ_CHECK(reason.isEmpty(), reason);
    FUZZ_CHECK(info.Options.Length >= 5 && info.Predefs.Count >= 1);
    for (const PredefCfg &predef : info.Predefs.Items)
        FUZZ_CHECK(predef.Data.size() == info.Options.Length, predef.N);

    // The module's configuration as the readout takes it: of the length the
    // document gives.
    QByteArray module = moduleConfiguration.left(info.Options.Length);
    module.append(QByteArray(info.Options.Length - module.size(), '\0'));

    QList<QByteArray> configurations{module};
    for (const PredefCfg &predef : info.Predefs.Items)
        configurations.append(predef.Data);
    for (qsizetype i = 0; i < configurations.size() && i < 6; ++i) {
        for (const CfgOption &option : info.Options.Items)
            checkCodec(configurations.at(i), option);
        checkTree(configurations.at(i), info, configurations.at((i + 1) % configurations.size()));
    }
    return 0;
}
