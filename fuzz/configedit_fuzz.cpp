// modcfg-cli's configuration edits (--hex, --predef, --set) on the sample
// module, through the editing flows as the command line drives them.
//
// Input: one edit a line, applied in order until one is refused, as the
// command line does: "hex HEX", "predef NAME", or NAME=VALUE for --set.
// The module is read once; every input starts again from its configuration.

#include "fuzzcheck.h"
#include "recordingstatusline.h"
#include "samplemodule.h"

#include "configedit.h"
#include "flowguard.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "messages.h"
#include "optioncodec.h"
#include "optiontreebuilder.h"
#include "readsession.h"
#include "scriptedserialport.h"
#include "statusline.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <tuple>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

// The sample module behind a scripted port, read once.
using Session = SampleModule;

Session *session;

using NodeState = std::tuple<QString, QString, QString, bool, bool, int>;

void snapshot(const OptionTree &tree, OptionTree::Node node, QList<NodeState> &out)
{
    out.append({tree.key(node), tree.text(node), tree.tag(node), tree.isChecked(node),
                tree.isBold(node), int(tree.foreColour(node))});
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

// The tree shown after an edit against a fresh build. An edit hands the
// option node the value as typed ("D" for 0000000D), and a value the codec
// refused stays in it with "Wrong Value" until the next refresh of the tree;
// the edited configuration is what counts, so both compare by the value they
// stand for. Nothing when they agree, else the first difference.
QString treeDifference(const QList<NodeState> &shownTree, const QList<NodeState> &built,
                       const DeviceInfo &info)
{
    auto describe = [](const NodeState &n) {
        return QStringLiteral("%1 %2 tag %3 checked %4 bold %5 colour %6")
            .arg(std::get<0>(n), shown(std::get<1>(n)), std::get<2>(n))
            .arg(std::get<3>(n))
            .arg(std::get<4>(n))
            .arg(std::get<5>(n));
    };
    if (shownTree.size() != built.size())
        return QStringLiteral("%1 nodes shown, %2 built").arg(shownTree.size()).arg(built.size());
    for (qsizetype i = 0; i < shownTree.size(); ++i) {
        NodeState a = shownTree[i];
        NodeState b = built[i];
        const QString &key = std::get<0>(a);
        const int index = int(HexToLong(key.mid(6, 8)));
        if (key.startsWith(QLatin1String("OPTION")) && !key.contains(QLatin1String("_VALUE")) &&
            index >= 0 && index < info.Options.Items.size()) {
            const CfgOption &option = info.Options.Items.at(index);
            if (std::get<1>(a) == option.N + u':' + WrongValue) {
                std::get<1>(a) = std::get<1>(b);
                std::get<2>(a) = std::get<2>(b);
            } else if (option.T == QLatin1String("INT") && IsHexString(std::get<2>(a)) &&
                       std::get<2>(a).size() < 8) {
                std::get<2>(a) = std::get<2>(a).toUpper().rightJustified(8, u'0');
            }
        }
        if (a != b)
            return QStringLiteral("shown: ") + describe(shownTree[i]) +
                   QStringLiteral("; built: ") + describe(b);
    }
    return QString();
}

// Bytes outside option's bits are equal in both.
bool sameOutside(const QByteArray &a, const QByteArray &b, const CfgOption &option)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype byte = 0; byte < a.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            const qint64 at = 8 * qint64(byte) + bit;
            const bool own = at >= option.S && at < qint64(option.S) + option.L;
            if (!own && ((uchar(a[byte]) ^ uchar(b[byte])) >> bit & 1))
                return false;
        }
    }
    return true;
}

const CfgOption *optionNamed(const DeviceInfo &info, const QString &name)
{
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const CfgOption &option : info.Options.Items)
            if (option.N.compare(name, sensitivity) == 0)
                return &option;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    session = new Session;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = latin1(data, size);
    Session &s = *session;
    s.reset();
    // A fresh queue for each input, so that an entry one input left behind
    // never reaches the next.
    s.read.editors.clear();
    ConfigEdit edit(s.read);
    const InMemoryOptionTree &tree = s.read.tree;
    const DeviceInfo &info = s.read.configuration.deviceInfo();
    const qsizetype length = info.Options.Length;

    for (const QString &line : input.split(u'\n')) {
        const QByteArray before = info.EditedCfg;
        QString error;
        bool applied = false;
        if (line.startsWith(QLatin1String("hex "))) {
            const QString hex = line.mid(4);
            applied = edit.applyHex(hex, error);
            const QString cleaned = CleanHex(hex);
            if (applied)
                FUZZ_CHECK(info.EditedCfg == HexToStr(cleaned) && !tree.roots().isEmpty());
            else if (cleaned.size() != 2 * length)
                FUZZ_CHECK(info.EditedCfg == before, shown(line));
        } else if (line.startsWith(QLatin1String("predef "))) {
            applied = edit.applyPredef(line.mid(7), error);
            if (applied)
                FUZZ_CHECK(info.EditedCfg ==
                           info.Predefs.Items.at(s.read.predefined.configListIndex()).Data);
            else
                FUZZ_CHECK(info.EditedCfg == before, shown(line));
        } else if (line.indexOf(u'=') > 0) {
            applied = edit.applySet(line, error);
            const CfgOption *option = optionNamed(info, line.left(line.indexOf(u'=')).trimmed());
            if (applied) {
                FUZZ_CHECK(option != nullptr, shown(line));
                FUZZ_CHECK(sameOutside(before, info.EditedCfg, *option),
                           shown(line) + QStringLiteral(" changed other options"));
                // A locked option takes nothing but its preset.
                const int predef = int(HexToLong(tree.tag(tree.roots().first())));
                const qint32 index = qint32(option - info.Options.Items.constData());
                const PredefCfg &preset = info.Predefs.Items.at(predef);
                if (TestBit(preset.D, index, 1))
                    FUZZ_CHECK(ReadOptionValue(info.EditedCfg, *option) ==
                                   ReadOptionValue(preset.Data, *option),
                               shown(line) + QStringLiteral(" changed a locked option"));
            } else {
                FUZZ_CHECK(info.EditedCfg == before,
                           shown(line) + QStringLiteral(" was refused (") + error +
                               QStringLiteral(") but changed the configuration"));
            }
        } else {
            continue;
        }
        FUZZ_CHECK(applied == error.isEmpty(), shown(line) + u' ' + error);
        FUZZ_CHECK(info.EditedCfg.size() == length);
        FUZZ_CHECK(s.read.configuration.txtCfgEdited() == StrToHex(info.EditedCfg));

        // The tree shows the edited configuration as a fresh build would.
        InMemoryOptionTree fresh;
        if (BuildOptionTree(info.EditedCfg, info, fresh)) {
            const QString difference = treeDifference(snapshot(tree), snapshot(fresh), info);
            FUZZ_CHECK(difference.isEmpty(), shown(line) + u' ' + difference);
        }
        if (!applied)
            break;
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
