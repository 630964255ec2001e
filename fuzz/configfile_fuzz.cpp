// Configuration files (the JSON of "Open configuration..." and `write
// --from`), opened on the sample module.
//
// Input: the file's bytes.

#include "fuzzcheck.h"
#include "samplemodule.h"

#include "configurationfile.h"
#include "functions.h"
#include "optioncodec.h"
#include "optiontreebuilder.h"
#include "optiontreeeditor.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

SampleModule *module;
QTemporaryDir *folder;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), path);
    FUZZ_CHECK(file.write(content) == content.size(), path);
}

// The file's "configuration"/"hex" as the program reads it, cleaned.
QString hexOf(const QByteArray &content)
{
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    return CleanHex(root.value(QStringLiteral("configuration"))
                        .toObject()
                        .value(QStringLiteral("hex"))
                        .toString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    module = new SampleModule;
    folder = new QTemporaryDir;
    FUZZ_CHECK(folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SampleModule &m = *module;
    m.reset();
    const QByteArray content = bytes(data, size);
    const QString path = folder->filePath(QStringLiteral("in.json"));
    writeFile(path, content);

    ConfigurationFile &files = m.read.file;
    const DeviceInfo &info = m.read.configuration.deviceInfo();
    const FlowResult opened = files.open(path);
    FUZZ_CHECK(opened.outcome == Outcome::Done || opened.outcome == Outcome::FileRefused,
               OutcomeName(opened.outcome));
    FUZZ_CHECK(m.read.configuration.isLoaded());
    if (opened.outcome == Outcome::FileRefused) {
        // One message says why, and nothing changed.
        FUZZ_CHECK(m.messages.count == 1 && !opened.message.isEmpty(),
                   QString::number(m.messages.count));
        FUZZ_CHECK(info.EditedCfg == m.moduleConfiguration, opened.message);
        return 0;
    }

    // The configuration taken is of the module's length, with an identifier
    // of one of its predefined configurations, shown in the write box and
    // the tree. A warning is the only message (a question about broken
    // rules is answered OK).
    FUZZ_CHECK(info.EditedCfg.size() == info.Options.Length);
    FUZZ_CHECK(FindPredefCfg(info, ConfigurationIdentifier(info.EditedCfg)) >= 0);
    FUZZ_CHECK(m.read.configuration.txtCfgEdited() == StrToHex(info.EditedCfg));
    FUZZ_CHECK(!m.read.tree.roots().isEmpty());
    FUZZ_CHECK(m.messages.count == (opened.detail.isEmpty() ? 0 : 1),
               QString::number(m.messages.count));

    // It is the file's hex with the named values in it: each option the file
    // names holds its value (giving it again changes nothing; options of one
    // name are taken in the order of the definitions), and every bit of no
    // named option is the hex's.
    const QByteArray hex = HexToStr(hexOf(content));
    FUZZ_CHECK(hex.size() == info.EditedCfg.size());
    const qsizetype count = std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    QList<bool> named(count, false);
    QList<bool> covered(hex.size() * 8, false);
    const QJsonArray entries =
        QJsonDocument::fromJson(content).object().value(QStringLiteral("options")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        qsizetype n = 0;
        while (n < count && (named.at(n) || info.Options.Items.at(n).N != name))
            ++n;
        FUZZ_CHECK(n < count, name);
        named[n] = true;
        const CfgOption &option = info.Options.Items.at(n);
        QByteArray again = info.EditedCfg;
        const EditVerdict verdict = m.read.treeEditor.holdValueIn(
            again, int(n), entry.value(QStringLiteral("value")).toString());
        FUZZ_CHECK(verdict.isDone() && again == info.EditedCfg, name + u' ' + verdict.text());
        for (qint64 bit = option.S; bit < qint64(option.S) + option.L && bit < covered.size();
             ++bit)
            covered[bit] = true;
    }
    for (qsizetype bit = 0; bit < covered.size(); ++bit) {
        const auto bitOf = [bit](const QByteArray &bytes) {
            return (quint8(bytes.at(bit / 8)) >> (bit % 8)) & 1;
        };
        FUZZ_CHECK(covered.at(bit) || bitOf(info.EditedCfg) == bitOf(hex),
                   QStringLiteral("bit %1").arg(bit));
    }

    // Saved again and opened on the module as read, it gives the same
    // configuration, without a warning: it was saved with these definitions.
    const QByteArray taken = info.EditedCfg;
    const QString again = folder->filePath(QStringLiteral("again.json"));
    FUZZ_CHECK(files.save(again).isDone(), m.messages.last);
    m.reset();
    const FlowResult reopened = files.open(again);
    FUZZ_CHECK(reopened.isDone() && reopened.detail.isEmpty(),
               OutcomeName(reopened.outcome) + u' ' + reopened.message);
    FUZZ_CHECK(info.EditedCfg == taken);
    return 0;
}
