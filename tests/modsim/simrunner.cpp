/*
 * Runs the simulator as a child process with its own runtime and state directories and follows
 * what it prints. Standard output collects in m_buffer, from which waitForLine() takes whole
 * lines; start() uses this through waitForReady() to learn that the child is up, and stop() adds
 * the last output.
 */
#include "simrunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMap>

#include <csignal>

SimRunner::SimRunner()
    : m_runtimeDir(m_runtime.path())
    , m_stateDir(m_state.path())
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimRunner::~SimRunner()
{
    stop();
}

bool SimRunner::start(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    m_process.setProcessEnvironment(env);
    // A ready line left from an earlier run would otherwise be taken for the new one.
    m_buffer.clear();
    m_process.start(QStringLiteral(MODSIM_PATH),
                    arguments + QStringList{QStringLiteral("--state"), m_stateDir});
    if (!m_process.waitForStarted(10000))
        return false;
    const std::optional<Ready> ready = waitForReady(20000);
    if (!ready)
        return false;
    m_first = *ready;
    return true;
}

int SimRunner::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // SIGTERM lets the child end by itself; after five seconds it is killed and the result is -1,
    // as for a crash.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // Keep what it printed on the way out for later waitForLine calls.
    m_buffer.append(m_process.readAllStandardOutput());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void SimRunner::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::optional<QString> SimRunner::waitForLine(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        qsizetype end;
        // Lines without the prefix are dropped for good, so callers must wait for lines in the
        // order they are printed.
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            if (line.startsWith(prefix))
                return line;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        if (m_process.state() == QProcess::NotRunning) {
            m_buffer.append(m_process.readAllStandardOutput());
            // The child has ended and no more can come: go round again only for a complete line,
            // and ignore an unfinished one.
            if (m_buffer.indexOf('\n') < 0)
                return std::nullopt;
            continue;
        }
        m_process.waitForReadyRead(
            static_cast<int>(std::min<qint64>(200, deadline.remainingTime() + 1)));
        m_buffer.append(m_process.readAllStandardOutput());
    }
}

std::optional<SimRunner::Ready> SimRunner::waitForReady(int timeoutMs)
{
    const std::optional<QString> line = waitForLine(QStringLiteral("ready "), timeoutMs);
    if (!line)
        return std::nullopt;
    const QStringList parts = line->split(u' ');
    // The word ready plus three fields; a space inside a field would give five parts and no
    // result.
    if (parts.size() != 4)
        return std::nullopt;
    return Ready{parts[1], parts[2], parts[3]};
}

QMap<QString, QString> SimRunner::registration(const QString &portName) const
{
    QMap<QString, QString> entries;
    QFile file(portsDir() + u'/' + portName + QStringLiteral(".port"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first equals sign, so a=b=c gives key a and value b=c. Lines without a key
        // are skipped.
        if (eq > 0)
            entries.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return entries;
}
