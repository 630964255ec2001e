#pragma once

// A boot loader played on a ScriptedSerialPort: every command written with
// CR is echoed and answered in one read (echo CR LF answer CR LF "> "), and
// the commands are recorded. Commands without an answer get nothing back, as
// from a module that stays silent; a command listed in failOn makes the next
// read fail, as when the module is unplugged. A SETAPPCFG answered "OK"
// becomes the answer to GETAPPCFG, as a module keeps what it accepted,
// unless keepsWrites is false. readSize cuts a reply into reads of that
// many bytes.

#include "portchooser.h"
#include "scriptedserialport.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace modcfg::test {

class FakeModule
{
public:
    explicit FakeModule(ScriptedSerialPort &port)
        : m_port(port)
    {
        m_port.setSleeps(false);
        m_port.setResponder([this](const QByteArray &written) { return respond(written); });
    }

    QHash<QString, QString> answers;
    QSet<QString> failOn;
    QStringList commands;
    bool keepsWrites = true;
    // The most bytes one read brings (0: a reply comes in one read).
    qsizetype readSize = 0;

    // Identity answers, the document and the configuration of a module.
    void setModule(const QString &infoFile, const QString &appCfg)
    {
        answers = {{"GETSN", " SN-0042\r\n"},
                   {"GETVER", "1.0"},
                   {"GETNAME", "\tTCU"},
                   {"GETPDATE", "2024-03-15"},
                   {"GETVIN", "WVIN0001"},
                   {"GETAPPNAME", "APP"},
                   {"GETAPPVER", "2.1"},
                   {"GETHWVER", "HW 3"},
                   {"GETAPPCFG", appCfg},
                   {"GETINFOFILE", infoFile},
                   {"GETAPPINFO", " line 1\r\nline 2 "}};
    }

private:
    QList<QByteArray> respond(const QByteArray &written)
    {
        if (!written.endsWith('\r'))
            return {};
        const QString command = QString::fromLatin1(written.chopped(1));
        commands << command;
        const QString word = command.section(QLatin1Char(' '), 0, 0);
        if (failOn.contains(word)) {
            m_port.pushReadFailure();
            return {};
        }
        const auto it = answers.find(word);
        if (it == answers.end())
            return {};
        const QByteArray reply = written + "\n" + it->toLatin1() + "\r\n> ";
        if (word == QLatin1String("SETAPPCFG") && it->trimmed() == QLatin1String("OK") &&
            keepsWrites)
            answers.insert(QStringLiteral("GETAPPCFG"), command.section(QLatin1Char(' '), 1));
        if (readSize <= 0)
            return {reply};
        QList<QByteArray> reads;
        for (qsizetype at = 0; at < reply.size(); at += readSize)
            reads << reply.mid(at, readSize);
        return reads;
    }

    ScriptedSerialPort &m_port;
};

// A port selection that answers with a fixed text and counts its uses.
class FixedPortChooser : public PortChooser
{
public:
    explicit FixedPortChooser(QString text = QStringLiteral("COM7"))
        : port(std::move(text))
    {
    }
    QString choosePort() override
    {
        ++uses;
        return port;
    }
    QString port;
    int uses = 0;
};

} // namespace modcfg::test
