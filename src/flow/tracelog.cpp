#include "tracelog.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cstring>

namespace modcfg {

namespace {

TraceLog *s_active = nullptr;
QtMessageHandler s_previous = nullptr;

bool IsTraceCategory(const char *category)
{
    return category && std::strncmp(category, "modcfg.", 7) == 0;
}

void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool trace = IsTraceCategory(context.category);
    if (trace && s_active)
        s_active->add(QString::fromLatin1(context.category), message);
    if (!trace || !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || type >= QtWarningMsg) {
        if (s_previous)
            s_previous(type, context, message);
    }
}

} // namespace

TraceLog::TraceLog(bool keep, Sink sink, qsizetype maxLines)
    : m_keep(keep)
    , m_sink(std::move(sink))
    , m_maxLines(qMax<qsizetype>(1, maxLines))
{
    Q_ASSERT(!s_active);
    s_active = this;
    s_previous = qInstallMessageHandler(Handle);
}

TraceLog::~TraceLog()
{
    qInstallMessageHandler(s_previous);
    s_previous = nullptr;
    s_active = nullptr;
}

void TraceLog::enableCategories()
{
    QLoggingCategory::setFilterRules(QStringLiteral("modcfg.*.debug=true"));
}

void TraceLog::add(const QString &category, const QString &message)
{
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                         QLatin1Char(' ') + category + QStringLiteral(": ") + message;
    if (m_sink)
        m_sink(line);
    if (!m_keep)
        return;
    if (m_lines.size() < m_maxLines) {
        m_lines.append(line);
        return;
    }
    m_lines[m_first] = line;
    m_first = (m_first + 1) % m_maxLines;
    ++m_dropped;
}

QStringList TraceLog::lines() const
{
    return m_lines.mid(m_first) + m_lines.mid(0, m_first);
}

bool TraceLog::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (m_dropped > 0)
        file.write(QStringLiteral("(%1 earlier lines were dropped)\n").arg(m_dropped).toUtf8());
    for (const QString &line : lines()) {
        file.write(line.toUtf8());
        file.write("\n");
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace modcfg
