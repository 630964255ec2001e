/*
 * Gathers a command's results as JSON fields and renders them once the exit status is known. The
 * setters overwrite entries in one shared object, object() adds the status to a copy of it, and
 * text() prints that copy.
 */
#include "jsonreport.h"

#include <QJsonDocument>

namespace modcfg {

JsonReport::JsonReport(const QString &command)
{
    m_fields.insert(QStringLiteral("command"), command);
    // Starting at null keeps these keys in the document even when the command ends before it has a
    // port or a result.
    m_fields.insert(QStringLiteral("port"), QJsonValue::Null);
    m_fields.insert(QStringLiteral("outcome"), QJsonValue::Null);
    m_fields.insert(QStringLiteral("message"), QJsonValue::Null);
    m_fields.insert(QStringLiteral("detail"), QJsonValue::Null);
}

void JsonReport::setPort(const QString &name)
{
    m_fields.insert(QStringLiteral("port"), name);
}

void JsonReport::setResult(const FlowResult &result)
{
    m_fields.insert(QStringLiteral("outcome"), OutcomeName(result.outcome));
    m_fields.insert(QStringLiteral("message"), result.message);
    m_fields.insert(QStringLiteral("detail"), result.detail);
}

void JsonReport::insert(const QString &key, const QJsonValue &value)
{
    m_fields.insert(key, value);
}

QJsonObject JsonReport::object(ExitStatus status) const
{
    QJsonObject document = m_fields;
    // Inserted last, so these replace any field of the command's own with the same name.
    document.insert(QStringLiteral("status"), int(status));
    document.insert(QStringLiteral("statusName"), ExitStatusName(status));
    return document;
}

QString JsonReport::text(ExitStatus status) const
{
    return QString::fromUtf8(QJsonDocument(object(status)).toJson(QJsonDocument::Indented));
}

QJsonValue JsonReport::textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace modcfg
