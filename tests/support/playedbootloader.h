#pragma once

#include "scriptedserialport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace modcfg {

// A boot loader that takes the image and answers the identification, played
// on the scripted port; onCommand sees each command before it is answered.
class PlayedBootLoader
{
public:
    explicit PlayedBootLoader(ScriptedSerialPort &port)
        : m_port(port)
    {
        m_port.setResponder([this](const QByteArray &written) { return respond(written); });
    }
    std::function<void(const QString &)> onCommand;
    // Sees every write before it is answered.
    std::function<void(const QByteArray &)> onWrite;

private:
    QList<QByteArray> respond(const QByteArray &written)
    {
        if (onWrite)
            onWrite(written);
        if (written == QByteArrayLiteral("\rBOOT\r"))
            return {"", "", "C"}; // the two flushes, then the start byte
        if (written.startsWith('\x02') || written == "\x04")
            return {"\x06"};
        if (!written.endsWith('\r'))
            return {};
        const QString command = QString::fromLatin1(written.chopped(1));
        if (onCommand)
            onCommand(command);
        const QHash<QString, QByteArray> answers = {
            {"GETSN", "SN-1"},
            {"GETVER", "1.0"},
            {"GETNAME", "TCU"},
            {"GETPDATE", "2025"},
            {"GETUID", "00112233AABBCCDD"},
        };
        const QByteArray answer =
            command.startsWith(QLatin1String("CLROTP ")) ? "OK" : answers.value(command);
        return {written + "\n" + answer + "\r\n> "};
    }

    ScriptedSerialPort &m_port;
};

} // namespace modcfg
