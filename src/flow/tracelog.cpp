#include "tracelog.h"

#include "filewrite.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <cstring>

namespace modcfg {

namespace {

TraceLog *s_active = nullptr;
QtMessageHandler s_previous = nullptr;
// QT_LOGGING_RULES set: the trace messages are shown as well, as asked.
bool s_rulesSet = false;

bool IsTraceCategory(const char *category)
{
    // 7 is the length of "modcfg.", so the comparison covers the prefix only.
    return category && std::strncmp(category, "modcfg.", 7) == 0;
}

void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool trace = IsTraceCategory(context.category);
    if (trace && s_active)
        s_active->add(QString::fromLatin1(context.category), message);
    // Warnings and worse are passed on even when traced, so they still show without
    // QT_LOGGING_RULES.
    if (!trace || s_rulesSet || type >= QtWarningMsg) {
        if (s_previous)
            s_previous(type, context, message);
    }
}

} // namespace

TraceLog::TraceLog(bool keep, Sink sink, qsizetype maxLines, qsizetype maxChars)
    : m_keep(keep)
    , m_sink(std::move(sink))
    , m_maxLines(qMax<qsizetype>(1, maxLines))
    , m_maxChars(qMax<qsizetype>(0, maxChars))
{
    // A second handler would take the first for the previous one and hand
    // every message on to itself without end: a second trace stays
    // inactive, in every build.
    if (s_active) {
        qWarning("A trace log is active already; this one keeps nothing");
        return;
    }
    m_active = true;
    s_active = this;
    s_rulesSet = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    s_previous = qInstallMessageHandler(Handle);
}

TraceLog::~TraceLog()
{
    if (!m_active)
        return;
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
    m_lines.append(line);
    m_chars += line.size();
    // A long answer makes a long line: the budget in characters bounds the
    // memory as the count of lines cannot.
    while (m_lines.size() > m_maxLines || (m_lines.size() > 1 && m_chars > m_maxChars)) {
        // The size is subtracted while the line still exists. With maxChars 10, lines of 6 and 7
        // characters make 13, so the first goes and 7 remain.
        m_chars -= m_lines.constFirst().size();
        m_lines.removeFirst();
        ++m_dropped;
    }
}

bool TraceLog::save(const QString &path, QString *error) const
{
    QByteArray text;
    if (m_dropped > 0)
        text += QStringLiteral("(%1 earlier lines were dropped)\n").arg(m_dropped).toUtf8();
    for (const QString &line : lines()) {
        text += line.toUtf8();
        text += '\n';
    }
    QString reason;
    if (!WriteWholeFile(path, text, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

} // namespace modcfg
