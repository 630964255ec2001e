/*
 * Runs a simulator program as a child process and turns its standard output into a list of lines
 * that a test can wait on. readAvailable() moves what the pipe holds into m_lines, takeLine()
 * searches that list from m_next on, and waitForLine() repeats the two until a match, the end of
 * the process or the deadline. The waits for ready, gone and command lines are that loop with a
 * prefix and some parsing, so they share m_next and a wait for one kind passes over the others.
 */
#include "modsimprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace modcfg {

QString ModsimProcess::runtimeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/modcfg-rt-XXXXXX"));
        // QTemporaryDir creates the folder with mode 0700, which the runtime
        // folder needs; QStandardPaths reads XDG_RUNTIME_DIR on every call.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    }
    return dir->path();
}

QString ModsimProcess::defaultProgram()
{
    return qEnvironmentVariable("MODSIM_PATH");
}

ModsimProcess::ModsimProcess(const QString &program)
    : m_program(program)
{
    // Sets XDG_RUNTIME_DIR for the test process now, so that code under test that looks for ports
    // before start() already uses the private folder.
    runtimeDir();
}

ModsimProcess::~ModsimProcess()
{
    stop();
}

// timeoutMs is applied twice, to the launch and then to the ready line, so a call can take up to
// about double that. When no ready line comes, a process that still runs is left to stop() or the
// destructor.
bool ModsimProcess::start(const QStringList &arguments, int timeoutMs)
{
    if (m_program.isEmpty()) {
        m_error = QStringLiteral("No simulator program given (MODSIM_PATH)");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    // A test process that is killed runs no destructor; the simulator must
    // not outlive it and keep ctest waiting on its output.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QIODevice::ReadOnly);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("Cannot start %1: %2").arg(m_program, m_process.errorString());
        return false;
    }
    const std::optional<Ready> ready = waitForReady({}, timeoutMs);
    if (!ready) {
        // waitForLine() has set an error if the simulator ended; a plain timeout sets none, so the
        // text is made here.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 gave no ready line; output: %2")
                          .arg(m_program, m_lines.join(QLatin1Char('|')));
        return false;
    }
    m_firstReady = *ready;
    return true;
}

void ModsimProcess::readAvailable()
{
    // The simulator prints a command before it answers it, so whatever the
    // program under test has seen answered is in the pipe already, whether
    // or not the event loop has delivered it yet.
    while (m_process.waitForReadyRead(0)) {
    }
    m_partial += m_process.readAllStandardOutput();
    // Only whole lines are moved; a tail such as "ready app CO" stays in m_partial until the rest
    // arrives. Splitting the bytes before decoding also keeps a UTF-8 character that spans two
    // reads intact.
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
        QByteArray line = m_partial.left(end);
        m_partial.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines << QString::fromUtf8(line);
    }
}

std::optional<QString> ModsimProcess::takeLine(const QString &prefix)
{
    for (int i = m_next; i < m_lines.size(); ++i) {
        if (m_lines.at(i).startsWith(prefix)) {
            // Skipped lines are given up too: with "command A", "gone COM201", "command B", a wait
            // for "gone " sets m_next to 2 and the next wait for a command finds B. Without a
            // match m_next stays, so another prefix can still find those lines.
            m_next = i + 1;
            return m_lines.at(i);
        }
    }
    return std::nullopt;
}

std::optional<QString> ModsimProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readAvailable();
        if (std::optional<QString> line = takeLine(prefix))
            return line;
        // Checked after the search, so that lines printed just before the end are still handed
        // out.
        if (m_process.state() == QProcess::NotRunning) {
            m_error =
                QStringLiteral("The simulator ended (exit code %1)").arg(m_process.exitCode());
            return std::nullopt;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

std::optional<ModsimProcess::Ready> ModsimProcess::waitForReady(const QString &mode, int timeoutMs)
{
    const QString prefix =
        mode.isEmpty() ? QStringLiteral("ready ") : QStringLiteral("ready ") + mode + u' ';
    const std::optional<QString> line = waitForLine(prefix, timeoutMs);
    if (!line)
        return std::nullopt;
    const QStringList parts = line->split(u' ');
    // "ready app COM201 /dev/pts/7" gives four parts. The device is joined again from the fourth
    // on, which keeps any spaces in it. A shorter line gives nothing, though it has been taken.
    if (parts.size() < 4)
        return std::nullopt;
    return Ready{parts.at(1), parts.at(2), parts.mid(3).join(u' ')};
}

std::optional<QString> ModsimProcess::waitForGone(int timeoutMs)
{
    const std::optional<QString> line = waitForLine(QStringLiteral("gone "), timeoutMs);
    if (!line)
        return std::nullopt;
    return line->mid(5);
}

std::optional<QString> ModsimProcess::waitForCommand(int timeoutMs)
{
    const std::optional<QString> line = waitForLine(QStringLiteral("command "), timeoutMs);
    if (!line)
        return std::nullopt;
    return line->mid(8);
}

QStringList ModsimProcess::lines()
{
    readAvailable();
    return m_lines;
}

QStringList ModsimProcess::commands()
{
    // Works on the whole list and leaves m_next alone, so commands already taken by
    // waitForCommand() appear again.
    QStringList result;
    for (const QString &line : lines()) {
        if (line.startsWith(QLatin1String("command ")))
            result << line.mid(8);
    }
    return result;
}

bool ModsimProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 ModsimProcess::pid() const
{
    return m_process.processId();
}

void ModsimProcess::stop()
{
    // processId() is 0 without a process, and kill() with 0 would signal the test's own process
    // group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Collects what the simulator printed while it was ending, so lines() and commands() include
    // it afterwards.
    readAvailable();
}

} // namespace modcfg
