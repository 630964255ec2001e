#pragma once

// The JSON document a command of modcfg-cli prints with --json: one object
// on standard output, whatever the command's end, with the fields every
// command has (the command, its port, how its flow ended, the exit status)
// and the command's own (the README has the schema of each command).
// Messages stay on standard error.

#include "exitstatus.h"
#include "outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace modcfg {

class JsonReport
{
public:
    // command: "list", "flash", ...
    explicit JsonReport(const QString &command);

    // The name of the port the command works on ("COM202"); null until set.
    void setPort(const QString &name);
    // How the command's flow ended: "outcome" (the code's name, "Done"),
    // "message" (the text shown, "" when none) and "detail"; null until set.
    // The last flow's result counts.
    void setResult(const FlowResult &result);
    // A field of the command's own; replaces one of that name.
    void insert(const QString &key, const QJsonValue &value);

    // The document: the fields above, "status" (the exit status) and
    // "statusName" ("no port").
    QJsonObject object(ExitStatus status) const;
    // The document as indented UTF-8 text ending with a line break.
    QString text(ExitStatus status) const;

    // text, or null when it is empty.
    static QJsonValue textOrNull(const QString &text);

private:
    QJsonObject m_fields;
};

} // namespace modcfg
