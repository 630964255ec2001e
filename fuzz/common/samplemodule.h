#pragma once

// The bundled sample module read once through the editing flows, as the
// command line reads a module: each command echoed and answered at once on a
// scripted port. MODCFG_DATA_DIR names the folder of the sample's files.

#include "fuzzcheck.h"
#include "recordingstatusline.h"

#include "flowguard.h"
#include "messages.h"
#include "readsession.h"
#include "scriptedserialport.h"

#include <QFile>
#include <QHash>

namespace modcfg::fuzz {

// Keeps the last text shown; every question is answered OK.
class LastMessage : public Messages
{
public:
    void show(const QString &text) override
    {
        last = text;
        ++count;
    }
    bool askOkCancel(const QString &text, DefaultButton) override
    {
        last = text;
        return true;
    }
    void clear()
    {
        last.clear();
        count = 0;
    }
    QString last;
    int count = 0;
};

inline QByteArray sampleFile(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QLatin1String(name));
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), file.fileName());
    return file.readAll();
}

struct SampleModule
{
    ScriptedSerialPort port;
    LastMessage messages;
    LastTextStatusLine status;
    FlowGuard guard;
    ReadSession read{QStringLiteral("COM7"), port, messages, status, guard};
    QByteArray moduleConfiguration;

    SampleModule()
    {
        const QHash<QString, QByteArray> answers = {
            {QStringLiteral("GETSN"), "SN-0042"},
            {QStringLiteral("GETAPPCFG"), sampleFile("sample-module.cfg").trimmed()},
            {QStringLiteral("GETINFOFILE"), sampleFile("sample-module.xml")},
        };
        port.setSleeps(false);
        port.setResponder([answers](const QByteArray &written) -> QList<QByteArray> {
            if (!written.endsWith('\r'))
                return {};
            const QString command = QString::fromLatin1(written.chopped(1));
            return {written + '\n' + answers.value(command, "-") + "\r\n> "};
        });
        (void)read.readout.readInfo();
        FUZZ_CHECK(read.configuration.isLoaded(), messages.last);
        moduleConfiguration = read.configuration.deviceInfo().EditedCfg;
        port.clearRecord();
    }

    // Back to the configuration as read, the tree built afresh.
    void reset()
    {
        (void)read.configuration.setEditedConfiguration(QByteArray());
        read.predefined.showChoice(int(read.predefined.configList().size()) - 1);
        (void)read.predefined.applyChoice();
        FUZZ_CHECK(read.configuration.deviceInfo().EditedCfg == moduleConfiguration);
        messages.clear();
    }
};

} // namespace modcfg::fuzz
