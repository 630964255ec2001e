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

#include <QCoreApplication>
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

    // The configuration taken is the file's hex: of the module's length, with
    // an identifier of one of its predefined configurations, shown in the
    // write box and the tree. A warning is the only message.
    FUZZ_CHECK(StrToHex(info.EditedCfg) == hexOf(content), StrToHex(info.EditedCfg));
    FUZZ_CHECK(info.EditedCfg.size() == info.Options.Length);
    FUZZ_CHECK(FindPredefCfg(info, ConfigurationIdentifier(info.EditedCfg)) >= 0);
    FUZZ_CHECK(m.read.configuration.txtCfgEdited() == StrToHex(info.EditedCfg));
    FUZZ_CHECK(!m.read.tree.roots().isEmpty());
    FUZZ_CHECK(m.messages.count == (opened.detail.isEmpty() ? 0 : 1),
               QString::number(m.messages.count));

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
